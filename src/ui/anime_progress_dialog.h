#pragma once
// The progress dialog with an animation, shown over a form during a long step.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QDialog;
class QLabel;
class QPushButton;
class QWidget;

namespace rendo::ui {

class AnimationWidget;

class TxAnimeProgressDialog : public QObject {
    Q_OBJECT
public:
    enum class LabelPos { Right, Bottom };

    explicit TxAnimeProgressDialog(QObject* parent = nullptr);
    ~TxAnimeProgressDialog() override;

    // The owner is disabled while the dialog is shown; Hide gives its window the keys back, to the
    // widget that had them before.
    void Show(QWidget* owner);
    void Hide();

    QDialog* Handle() const { return dialog_; }
    QWidget* ParentHandle() const { return parent_; }
    bool Cancelled() const { return cancelled_; }

    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    QString InfoLabel() const { return info_; }
    void SetInfoLabel(const QString& info);
    // A frame strip: square frames side by side in one image. A missing file means no animation.
    QString AviFile() const { return aviFile_; }
    void SetAviFile(const QString& file) { aviFile_ = file; }
    // Non-zero: the built-in painted animation.
    int CommonAVI = 0;
    LabelPos LabelPosition = LabelPos::Right;
    bool CancelBtnShow = true;
    bool AnimeActive() const;
    void SetAnimeActive(bool active);

    std::function<void()> OnClose;

private:
    void BuildDialog(QWidget* owner);
    void PaintNow();
    void GiveKeysBack(bool activate);

    QPointer<QDialog> dialog_;
    QPointer<QWidget> parent_;
    QPointer<QWidget> focusBefore_;
    QLabel* label_ = nullptr;
    QLabel* captionLabel_ = nullptr;
    AnimationWidget* anime_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QString caption_;
    QString info_;
    QString aviFile_;
    bool cancelled_ = false;
};

}  // namespace rendo::ui
