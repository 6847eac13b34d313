/*
 * Draws a strip of 16 period cells, with an extra cell after every third month, and keeps a
 * selected range of cells. LoadPeriods relabels the cells from the fiscal start, sets the usable
 * range from firstUsable_ to lastNo_ and resets the selection. The selection is held in stno_ and
 * edno_ and changed by the setters or by a mouse drag. With kikanMove_ false a press selects a
 * single cell; with it true, dragging selects a range. Releasing the left button commits the drag,
 * repaints and then calls OnMouseUp.
 */
#include "ui/kikan_panel16.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace rendo::ui {

namespace {
// Cells 3, 7, 11 and 15 repeat the month before them; CellOfDate never maps a month offset to
// cells 3, 7 or 11.
constexpr int kMonthOfCell[TxKikanPanel16::CellCount] = {1, 2, 3, 3, 4, 5, 6, 6, 7, 8, 9, 9, 10, 11, 12, 12};
}

TxKikanPanel16::TxKikanPanel16(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::StyledPanel);
    setMouseTracking(false);
    // Until LoadPeriods runs, the cells show these table month numbers.
    for (int i = 0; i < CellCount; ++i) texts_[std::size_t(i)] = QString::number(kMonthOfCell[i]);
}

// Leaves a 4-pixel margin on each side of the row of cells.
QSize TxKikanPanel16::sizeHint() const { return {4 + CellCount * CellSize + 4, 4 + CellSize + 4}; }

int TxKikanPanel16::MonthNumberOfCell(int cell) { return cell >= 0 && cell < CellCount ? kMonthOfCell[cell] : 0; }

// m is the number of months from the fiscal start, and adding m / 3 skips one extra cell after
// every third month. For example, an April start with a December date gives m = 8 and cell 10. Any
// offset below 0 or above 14 gives 15.
int TxKikanPanel16::CellOfDate(const QDate& fiscalStart, const QDate& date) {
    const int m = (date.year() - fiscalStart.year()) * 12 + date.month() - fiscalStart.month();
    // Months 12-14 would fall past the last cell: they count as the last one.
    if (m >= 0 && m <= 14) return std::min(m + m / 3, CellCount - 1);
    return 15;
}

void TxKikanPanel16::LoadPeriods(const QDate& fiscalStart, const QDate& fiscalEnd, int firstPeriod) {
    for (int i = 0; i < CellCount; ++i) {
        if (IsAdjustmentCell(i)) {
            texts_[std::size_t(i)] = QStringLiteral("調");
        } else {
            // For example, with an April start, cell 4 (table month 4) shows 7.
            const QDate month = fiscalStart.addMonths(kMonthOfCell[i] - 1);
            texts_[std::size_t(i)] = QString::number(month.month());
        }
    }
    // With an April start and a March end, m = 11 gives cell 14. When the cell after it is an
    // adjustment cell, lastNo_ becomes 15.
    lastNo_ = CellOfDate(fiscalStart, fiscalEnd);
    // The last month's adjustment period belongs to the fiscal year too.
    if (!IsAdjustmentCell(lastNo_) && lastNo_ < CellCount - 1 && IsAdjustmentCell(lastNo_ + 1)) ++lastNo_;
    // firstPeriod is held within 0 to lastNo_. The selection becomes the whole usable range when
    // kikanMove_ is set, and otherwise just the first usable cell.
    firstUsable_ = std::clamp(firstPeriod, 0, lastNo_);
    stno_ = firstUsable_;
    edno_ = kikanMove_ ? lastNo_ : stno_;
    update();
}

bool TxKikanPanel16::CellUsable(int cell) const { return cell >= firstUsable_ && cell <= lastNo_; }

void TxKikanPanel16::SetStno(int value) {
    if (value == stno_) return;
    stno_ = value;
    update();
}

void TxKikanPanel16::SetEdno(int value) {
    // The end is capped at lastNo_, and nothing is repainted when the value is unchanged.
    value = std::min(value, lastNo_);
    if (value == edno_) return;
    edno_ = value;
    update();
}

void TxKikanPanel16::SetKikanMove(bool value) {
    kikanMove_ = value;
    // Turning range selection off collapses the end back onto the start.
    if (!value) SetEdno(stno_);
}

QRect TxKikanPanel16::CellRect(int cell) const { return {4 + cell * CellSize, 4, CellSize, CellSize}; }

int TxKikanPanel16::CellAt(const QPoint& pos) const {
    for (int i = 0; i < CellCount; ++i)
        if (CellRect(i).contains(pos)) return i;
    return -1;
}

bool TxKikanPanel16::Selected(int cell) const {
    // During a drag, the range from anchor_ to end_ is drawn in either order; stno_ and edno_ keep
    // their old values until release.
    if (dragging_) return cell >= std::min(anchor_, end_) && cell <= std::max(anchor_, end_);
    return cell >= stno_ && cell <= edno_;
}

void TxKikanPanel16::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter p(this);
    const QPalette& pal = palette();
    // Only cells up to lastNo_ are painted; those after it stay empty.
    for (int i = 0; i <= lastNo_ && i < CellCount; ++i) {
        QColor back = pal.color(QPalette::Button);
        QColor text = pal.color(QPalette::WindowText);
        const bool selected = Selected(i);
        if (!isEnabled()) {
            back = selected ? QColor(192, 192, 192) : pal.color(QPalette::Button);
            text = Qt::gray;
        } else if (selected) {
            back = BackColor;
            text = FontColor;
        } else if (KakuteiMode && i < KakuteiMNo) {
            back = KakuteiBackColor;
            text = KakuteiFontColor;
        }
        // This runs after the colours are chosen, so a usable-range check turns the text of cells
        // outside the range gray even when they are selected.
        if (isEnabled() && !CellUsable(i)) text = Qt::gray;
        const QRect r = CellRect(i);
        p.fillRect(r.adjusted(0, 0, -1, -1), back);
        p.setPen(pal.color(QPalette::Mid));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(text);
        p.drawText(r, Qt::AlignCenter, texts_[std::size_t(i)]);
    }
}

void TxKikanPanel16::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const int cell = CellAt(event->position().toPoint());
    // A press outside the cells or on an unusable cell starts no drag.
    if (cell < 0 || !CellUsable(cell)) return;
    anchor_ = end_ = cell;
    dragging_ = true;
    update();
}

void TxKikanPanel16::mouseMoveEvent(QMouseEvent* event) {
    // The drag only grows when range selection is on; otherwise it stays on the pressed cell.
    if (!dragging_ || !kikanMove_ || !(event->buttons() & Qt::LeftButton)) return;
    const int cell = CellAt(event->position().toPoint());
    if (cell < 0 || !CellUsable(cell) || cell == end_) return;
    end_ = cell;
    update();
}

void TxKikanPanel16::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (dragging_) {
        dragging_ = false;
        // The committed range is stored in order whichever way the drag went.
        stno_ = std::min(anchor_, end_);
        edno_ = std::max(anchor_, end_);
        // repaint, unlike update, paints at once, so the new selection is already drawn when
        // OnMouseUp runs.
        repaint();
    }
    // OnMouseUp is called on every left release, including one after a press that started no drag.
    if (OnMouseUp) OnMouseUp();
}

}  // namespace rendo::ui
