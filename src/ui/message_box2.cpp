/*
 * Builds a frameless, always-on-top modal message box from a TMessage2InfoRec. It holds an icon
 * chosen by kind, ten stacked line labels, an optional agree checkbox and at most three buttons
 * picked from the Buttons bit mask. The constructor does all layout by hand: lines set the height
 * and the widest text, the width is at least 500 logical pixels scaled for DPI, and the buttons
 * are centred in a band below. showEvent sets the focus and keeps the box on one screen.
 * keyPressEvent maps Escape, Enter and Copy, and the event filter opens links clicked on line
 * labels. ShowMessage2 runs the box and writes the agree state back into the caller's record.
 */
#include "ui/message_box2.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QUrl>
#include <algorithm>

#include "ui/caption_strip.h"

namespace rendo::ui {

// The index is the bit number in TMessage2InfoRec::Buttons, and the second value is what done()
// returns. For example, bit 2 is OK with result 1 and bit 3 is the cancel button with result 2.
const std::array<MessageButtonDef, 11> kMessageButtons = {{
    {"はい(&Y)", 6},
    {"いいえ(&N)", 7},
    {"OK(&O)", 1},
    {"ｷｬﾝｾﾙ(&C)", 2},
    {"中断(&A)", 3},
    {"再試行(&R)", 4},
    {"無視(&I)", 5},
    {"すべて(&A)", 8},
    {"すべていいえ", 9},
    {"すべてはい", 10},
    {"ヘルプ(&H)", 0},
}};

namespace {
// Indexed by Kind 0 to 3, in the order the record's Kind field lists.
const char* const kKindCaptions[] = {"警告", "エラー", "情報", "確認"};
constexpr int kLineLeft = 60;
constexpr int kLineTop = 16;
constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 26;
// Height of the band reserved for buttons; a 26-pixel button sits (50 - 26) / 2 = 12 pixels below
// the content.
constexpr int kButtonPanel = 50;

// Unpacks 0x00BBGGRR with red in the low byte, so 0x000000FF gives pure red and 0x0000FF00 gives
// pure green.
QColor FromColorRef(std::uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }
}  // namespace

// Resets the whole record first, so lines, agree text and default result from earlier use are
// cleared. Kind 3 gets bits 2 and 3 (OK and cancel), and every other kind gets OK alone. Kinds of
// 4 or more keep an empty caption.
void PrepareMessage2(std::uint8_t kind, TMessage2InfoRec& rec) {
    rec = TMessage2InfoRec{};
    rec.MsgNo = 0;
    rec.Kind = kind;
    rec.Buttons = kind == 3 ? std::uint16_t((1u << 2) | (1u << 3)) : std::uint16_t(1u << 2);
    if (kind < 4) rec.Caption = QString::fromUtf8(kKindCaptions[kind]);
}

TMessageBox2::TMessageBox2(const TMessage2InfoRec& rec, const MessageBox2Env& env)
    : QDialog(env.owner, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      rec_(rec),
      env_(env) {
    setObjectName(QStringLiteral("MessageBox2"));
    setWindowTitle(rec_.Caption);
    setModal(true);
    // Framed by itself (see CaptionStrip): the caption strip on top, the box's content below it.
    auto* caption = new CaptionStrip(rec_.Caption, this);
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));

    QStyle::StandardPixmap icon = QStyle::SP_MessageBoxWarning;
    switch (rec_.Kind) {
        case 1: icon = QStyle::SP_MessageBoxCritical; break;
        case 2: icon = QStyle::SP_MessageBoxInformation; break;
        case 3: icon = QStyle::SP_MessageBoxQuestion; break;
        default: break;
    }
    auto* iconLabel = new QLabel(client);
    iconLabel->setObjectName(QStringLiteral("Image1"));
    iconLabel->setPixmap(style()->standardIcon(icon).pixmap(32, 32));
    iconLabel->setGeometry(16, kLineTop, 32, 32);

    // Never below 1, so on screens under 96 DPI the minimum width stays 500.
    const double scale = std::max(1.0, logicalDpiX() / 96.0);
    int right = 0;
    int bottom = kLineTop + 32;
    int y = kLineTop;
    const int lineHeight = fontMetrics().height() + 4;
    // Every slot gets a label, even an empty one, so lines_ indices match rec_.Lines. Empty lines
    // still move y down but do not widen the box or extend its bottom.
    for (int i = 0; i < 10; ++i) {
        TMessage2CaptionRec& line = rec_.Lines[std::size_t(i)];
        // Only the box's own copy of the record is rewritten; the caller's rec keeps the marker.
        if (line.Link == kUrlOptionMarker) line.Link = env_.optionUrl;
        auto* label = new QLabel(line.Text, client);
        label->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        label->setTextFormat(Qt::PlainText);
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, line.Link.isEmpty() ? FromColorRef(line.Color) : QColor(Qt::blue));
        label->setPalette(pal);
        if (!line.Link.isEmpty()) {
            QFont f = label->font();
            f.setUnderline(true);
            label->setFont(f);
            label->setCursor(Qt::PointingHandCursor);
            // Only link labels are watched, so eventFilter reacts to releases on those alone.
            label->installEventFilter(this);
        }
        // A line may hold line breaks of its own (an engine's message): it is as tall as its text.
        const QSize text = label->fontMetrics().size(0, line.Text);
        const int textWidth = text.width();
        const int height = std::max(lineHeight, text.height() + 4);
        label->setGeometry(kLineLeft, y, textWidth + 4, height);
        lines_[std::size_t(i)] = label;
        if (!line.Text.isEmpty()) {
            right = std::max(right, kLineLeft + textWidth);
            bottom = std::max(bottom, y + height);
        }
        y += height;
    }
    // With scale 1, text reaching x 420 gives 500 + 30 = 530; text reaching x 600 gives 600 + 30 =
    // 630.
    const int width = std::max(int(500 * scale), right) + int(30 * scale);

    int agreeHeight = 0;
    if (!rec_.AgreeText.isEmpty()) {
        agree_ = new QCheckBox(rec_.AgreeText, client);
        agree_->setObjectName(QStringLiteral("AgreeCheck"));
        agree_->setGeometry(kLineLeft, bottom + 8, width - kLineLeft - 10, agree_->sizeHint().height());
        agreeHeight = agree_->sizeHint().height() + 8;
    }

    // Bits are taken in table order and the scan stops at three buttons. For example, bits 0, 1, 3
    // and 4 show Yes, No and Cancel only, and bits above 10 are never read.
    for (std::size_t bit = 0; bit < kMessageButtons.size() && shown_.size() < 3; ++bit) {
        if ((rec_.Buttons & (1u << bit)) == 0) continue;
        auto* button = new QPushButton(QString::fromUtf8(kMessageButtons[bit].caption), client);
        button->setObjectName(QStringLiteral("Button%1").arg(bit));
        button->setAutoDefault(false);
        const int result = kMessageButtons[bit].modalResult;
        connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
        // DefaultButton finds the default by this property.
        button->setProperty("modalResult", result);
        shown_.push_back(button);
    }
    // With bottom 80 and no agree box, the buttons start at 80 + 12 = 92.
    const int buttonTop = bottom + agreeHeight + (kButtonPanel - kButtonHeight) / 2;
    const int centre = width / 2;
    // With no bit set, no button is placed; Enter then does nothing and Escape still closes with
    // 2.
    if (shown_.size() == 1) {
        shown_[0]->setGeometry(centre - kButtonWidth / 2, buttonTop, kButtonWidth, kButtonHeight);
    } else if (shown_.size() == 2) {
        shown_[0]->setGeometry(centre - 5 - kButtonWidth, buttonTop, kButtonWidth, kButtonHeight);
        shown_[1]->setGeometry(centre + 5, buttonTop, kButtonWidth, kButtonHeight);
    } else if (shown_.size() == 3) {
        // Three buttons with two 10-pixel gaps span 290 pixels, so the row starts 145 left of
        // centre.
        const int left = centre - (3 * kButtonWidth + 20) / 2;
        for (int i = 0; i < 3; ++i)
            shown_[i]->setGeometry(left + i * (kButtonWidth + 10), buttonTop, kButtonWidth, kButtonHeight);
    }
    // The first button follows the checkbox both ways: on when checked, off again when unchecked.
    if (agree_ != nullptr && rec_.AgreeMode == 1 && !shown_.isEmpty()) {
        shown_[0]->setEnabled(false);
        connect(agree_, &QCheckBox::toggled, shown_[0], &QPushButton::setEnabled);
    }
    // The caption strip and content start at 1,1 and the fixed size adds 2, leaving a one-pixel
    // border on every side for PaintOwnFrame.
    const int height = bottom + agreeHeight + kButtonPanel;
    const int captionHeight = caption->StripHeight();
    caption->setGeometry(1, 1, width, captionHeight);
    client->setGeometry(1, 1 + captionHeight, width, height);
    setFixedSize(width + 2, height + captionHeight + 2);
}

void TMessageBox2::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    PaintOwnFrame(*this);
}

void TMessageBox2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A box that waits for agreement starts on the checkbox, so Enter cannot hit the
    // still-disabled button first.
    if (agree_ != nullptr && rec_.AgreeMode == 1)
        agree_->setFocus();
    else if (QPushButton* button = DefaultButton())
        button->setFocus();
    // Centred on the window it belongs to, else on the screen; whole on that window's screen.
    const QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
    const bool overOwner = owner != nullptr && owner->isVisible();
    QScreen* s = overOwner ? owner->screen() : screen();
    if (s == nullptr) return;
    const QRect area = s->availableGeometry();
    // Aligns the centres, then clamps to the available area. For example, with area x 0 to 1919,
    // width 632 and a wanted x of 1500, x becomes min(1500, 1920 - 632) = 1288.
    QPoint topLeft = (overOwner ? owner->frameGeometry().center() : area.center()) - rect().center();
    topLeft.setX(std::max(area.left(), std::min(topLeft.x(), area.right() + 1 - width())));
    topLeft.setY(std::max(area.top(), std::min(topLeft.y(), area.bottom() + 1 - height())));
    move(topLeft);
}

// Lines end in CRLF, and all ten are written, so empty trailing lines show as blank lines.
QString TMessageBox2::CopyText() const {
    const QString rule = QStringLiteral("---------------------------");
    QString text = rule + "\r\n" + rec_.Caption + "\r\n" + rule + "\r\n";
    for (const auto& line : rec_.Lines) text += line.Text + "\r\n";
    return text;
}

void TMessageBox2::OpenLink(int line) {
    const QString& link = rec_.Lines[std::size_t(line)].Link;
    if (link.isEmpty()) return;
    QDesktopServices::openUrl(QUrl(link));
    QLabel* label = lines_[std::size_t(line)];
    QPalette pal = label->palette();
    // Recoloured purple after opening, marking the link as visited for as long as the box is open.
    pal.setColor(QPalette::WindowText, QColor(128, 0, 128));
    label->setPalette(pal);
}

// After opening the link the event still goes to the base class, so the label keeps its normal
// handling.
bool TMessageBox2::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        for (int i = 0; i < 10; ++i)
            if (watched == lines_[std::size_t(i)]) OpenLink(i);
    }
    return QDialog::eventFilter(watched, event);
}

// DefaultResult 0, or a value no shown button carries, falls back to the first shown button; with
// none shown it returns null.
QPushButton* TMessageBox2::DefaultButton() const {
    for (QPushButton* button : shown_)
        if (rec_.DefaultResult != 0 && button->property("modalResult").toInt() == rec_.DefaultResult) return button;
    return shown_.isEmpty() ? nullptr : shown_[0];
}

void TMessageBox2::keyPressEvent(QKeyEvent* event) {
    // Escape always returns 2, the cancel result, even when no cancel button is shown.
    if (event->key() == Qt::Key_Escape) {
        done(2);
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The focused button, else the default one; a button waiting for the agree box stays off.
        auto* focused = qobject_cast<QPushButton*>(focusWidget());
        QPushButton* target = shown_.contains(focused) ? focused : DefaultButton();
        if (target != nullptr && target->isEnabled()) target->click();
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        QApplication::clipboard()->setText(CopyText());
        return;
    }
    QDialog::keyPressEvent(event);
}

int ShowMessage2(TMessage2InfoRec& rec, const MessageBox2Env& env) {
    TMessageBox2 box(rec, env);
    // The box lives on the stack, so its checkbox is read before it is destroyed; without an agree
    // box AgreeResult is 0.
    const int result = box.exec();
    rec.AgreeResult = box.AgreeBox() != nullptr && box.AgreeBox()->isChecked() ? 1 : 0;
    return result;
}

}  // namespace rendo::ui
