#pragma once
// A bar of sixteen period cells (twelve months and four adjustment periods) with mouse selection.

#include <QColor>
#include <QDate>
#include <QFrame>
#include <array>
#include <functional>

namespace rendo::ui {

class TxKikanPanel16 : public QFrame {
    Q_OBJECT
public:
    static constexpr int CellCount = 16;
    static constexpr int CellSize = 18;

    explicit TxKikanPanel16(QWidget* parent = nullptr);

    // Cell of a date in the fiscal year that starts on fiscalStart.
    static int CellOfDate(const QDate& fiscalStart, const QDate& date);
    // Month (1-12) of the fiscal year that a cell stands for; cells 3, 7, 11 and 15 adjust.
    static int MonthNumberOfCell(int cell);
    static bool IsAdjustmentCell(int cell) { return cell % 4 == 3; }

    // firstPeriod: the data's first period cell; earlier cells are not usable.
    void LoadPeriods(const QDate& fiscalStart, const QDate& fiscalEnd, int firstPeriod);

    int Stno() const { return stno_; }
    int Edno() const { return edno_; }
    void SetStno(int value);
    void SetEdno(int value);
    bool KikanMove() const { return kikanMove_; }
    void SetKikanMove(bool value);
    int GetLastNo() const { return lastNo_; }
    int LastNo() const { return lastNo_; }
    bool CellUsable(int cell) const;
    bool CellVisible(int cell) const { return cell >= 0 && cell <= lastNo_; }
    QString CellText(int cell) const { return texts_.at(std::size_t(cell)); }
    QRect CellRect(int cell) const;

    QColor BackColor = QColor(0, 0, 128);
    QColor FontColor = Qt::white;
    QColor DisabelColor = QColor(192, 192, 192);
    bool KakuteiMode = false;
    int KakuteiMNo = 0;
    QColor KakuteiBackColor = QColor(255, 255, 192);
    QColor KakuteiFontColor = Qt::black;
    int KESSAN = 0;
    bool KBDMOUSE = true;

    // Raised after the selection has been set by a click.
    std::function<void()> OnMouseUp;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int CellAt(const QPoint& pos) const;
    bool Selected(int cell) const;

    std::array<QString, CellCount> texts_{};
    int stno_ = 0;
    int edno_ = 15;
    int lastNo_ = 15;
    int firstUsable_ = 0;
    bool kikanMove_ = true;
    bool dragging_ = false;
    int anchor_ = 0;
    int end_ = 0;
};

}  // namespace rendo::ui
