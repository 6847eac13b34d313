#pragma once
// The library's message box: a kind with its icon, up to ten coloured lines (optionally links),
// a configurable button set and an optional agree box.

#include <QDialog>
#include <QString>
#include <array>
#include <cstdint>

class QCheckBox;
class QLabel;
class QPushButton;

namespace rendo::ui {

struct TMessage2CaptionRec {
    QString Text;
    std::uint32_t Color = 0;  // 0x00BBGGRR
    QString Link;
};

struct TMessage2InfoRec {
    std::int32_t MsgNo = 0;
    std::uint8_t Kind = 0;  // 0 warning, 1 error, 2 information, 3 confirmation
    std::uint16_t Buttons = 0;
    QString Caption;
    std::array<TMessage2CaptionRec, 10> Lines{};
    std::int32_t AgreeMode = 0;  // 1: the first button works only while agreed
    std::int32_t DefaultResult = 0;  // modal result of the button that has the focus first; 0: the first
    QString AgreeText;
    std::uint8_t AgreeResult = 0;
};

// Link address that stands for the product's option page.
inline const QString kUrlOptionMarker = QStringLiteral("[_URL_Opt_]");

struct MessageButtonDef {
    const char* caption;
    int modalResult;
};
// Index = button bit.
extern const std::array<MessageButtonDef, 11> kMessageButtons;

void PrepareMessage2(std::uint8_t kind, TMessage2InfoRec& rec);

struct MessageBox2Env {
    QWidget* owner = nullptr;
    QString optionUrl;  // replaces kUrlOptionMarker
};

class TMessageBox2 : public QDialog {
    Q_OBJECT
public:
    TMessageBox2(const TMessage2InfoRec& rec, const MessageBox2Env& env);

    const TMessage2InfoRec& Record() const { return rec_; }
    QList<QPushButton*> ShownButtons() const { return shown_; }
    QLabel* LineLabel(int i) const { return lines_.at(std::size_t(i)); }
    QCheckBox* AgreeBox() const { return agree_; }
    // The button Enter presses when no button has the focus.
    QPushButton* DefaultButton() const;
    // What Ctrl+C puts on the clipboard.
    QString CopyText() const;
    void OpenLink(int line);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TMessage2InfoRec rec_;
    MessageBox2Env env_;
    std::array<QLabel*, 10> lines_{};
    QList<QPushButton*> shown_;
    QCheckBox* agree_ = nullptr;
};

// Shows the box modally; stores the agree result in rec and returns the modal result.
int ShowMessage2(TMessage2InfoRec& rec, const MessageBox2Env& env = {});

}  // namespace rendo::ui
