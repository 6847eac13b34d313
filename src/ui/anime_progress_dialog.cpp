#include "ui/anime_progress_dialog.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include "ui/caption_strip.h"

namespace rendo::ui {

// Plays a frame strip, or paints a spinner when no strip is given.
class AnimationWidget : public QWidget {
public:
    AnimationWidget(QWidget* parent, const QString& file, bool painted) : QWidget(parent), painted_(painted) {
        setObjectName(QStringLiteral("Animate"));
        if (!file.isEmpty()) {
            QImage strip(file);
            if (!strip.isNull() && strip.height() > 0) {
                const int side = strip.height();
                for (int x = 0; x + side <= strip.width(); x += side) frames_.push_back(strip.copy(x, 0, side, side));
            }
        }
        timer_.setInterval(80);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            ++frame_;
            update();
        });
    }
    bool HasAnimation() const { return !frames_.isEmpty() || painted_; }
    void Start() {
        if (HasAnimation()) timer_.start();
    }
    void Stop() { timer_.stop(); }
    bool Active() const { return timer_.isActive(); }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!HasAnimation()) return;
        QPainter p(this);
        if (!frames_.isEmpty()) {
            p.drawImage(rect(), frames_.at(frame_ % frames_.size()));
            return;
        }
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF c = QRectF(rect()).center();
        for (int i = 0; i < 8; ++i) {
            const int age = (i - frame_ % 8 + 8) % 8;
            p.save();
            p.translate(c);
            p.rotate(45.0 * i);
            p.setBrush(QColor(0, 90, 170, 255 - age * 28));
            p.setPen(Qt::NoPen);
            p.drawEllipse(QPointF(0, -11), 3.5, 3.5);
            p.restore();
        }
    }

private:
    QList<QImage> frames_;
    QTimer timer_;
    int frame_ = 0;
    bool painted_;
};

// The dialog window: Esc and the window manager's close act as the cancel button, or not at all.
// It draws its own border and caption (see CaptionStrip).
class ProgressWindow : public QDialog {
public:
    explicit ProgressWindow(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint) {}
    QPushButton* cancel = nullptr;

    void reject() override {
        if (cancel != nullptr && cancel->isVisible()) cancel->click();
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        reject();
    }
    void paintEvent(QPaintEvent* event) override {
        QDialog::paintEvent(event);
        PaintOwnFrame(*this);
    }
};

TxAnimeProgressDialog::TxAnimeProgressDialog(QObject* parent) : QObject(parent) {}

TxAnimeProgressDialog::~TxAnimeProgressDialog() { Hide(); }

void TxAnimeProgressDialog::SetCaption(const QString& caption) {
    caption_ = caption;
    if (dialog_) dialog_->setWindowTitle(caption);
    if (dialog_ && captionLabel_ != nullptr) captionLabel_->setText(caption);
}

void TxAnimeProgressDialog::SetInfoLabel(const QString& info) {
    info_ = info;
    if (dialog_ && label_ != nullptr) {
        label_->setText(info);
        label_->repaint();
        QThread::msleep(1);
    }
}

bool TxAnimeProgressDialog::AnimeActive() const { return anime_ != nullptr && anime_->Active(); }

void TxAnimeProgressDialog::SetAnimeActive(bool active) {
    if (anime_ == nullptr) return;
    if (active)
        anime_->Start();
    else
        anime_->Stop();
}

void TxAnimeProgressDialog::BuildDialog(QWidget* owner) {
    // Owned by the owner's window, so that the window manager keeps it above that window.
    auto* window = new ProgressWindow(owner != nullptr ? owner->window() : nullptr);
    dialog_ = window;
    dialog_->setObjectName(QStringLiteral("xAnimeProgressDialog"));
    dialog_->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog_->setWindowTitle(caption_);
    double scale = 1.0;
    if (owner != nullptr) {
        const int dialogHeight = QFontMetrics(dialog_->font()).height();
        if (dialogHeight > 0) scale = double(QFontMetrics(owner->font()).height()) / dialogHeight;
        if (scale < 1.0) scale = 1.0;
    }
    auto s = [scale](int v) { return int(v * scale + 0.5); };

    // The caption strip as a frame would draw it; the client area below it keeps its size.
    auto* strip = new CaptionStrip(caption_, dialog_);
    captionLabel_ = strip;
    const int captionHeight = strip->StripHeight();
    captionLabel_->setGeometry(1, 1, s(380), captionHeight);
    auto* client = new QWidget(dialog_);
    client->setObjectName(QStringLiteral("ClientArea"));
    client->setGeometry(1, 1 + captionHeight, s(380), s(100));
    dialog_->setFixedSize(s(380) + 2, s(100) + captionHeight + 2);

    QString file = aviFile_;
    if (!file.isEmpty() && !QFileInfo::exists(file)) file.clear();  // a missing file is dropped
    anime_ = new AnimationWidget(client, file, CommonAVI != 0);
    label_ = new QLabel(info_, client);
    label_->setObjectName(QStringLiteral("InfoLabel"));
    label_->setWordWrap(true);

    int animeTop = s(16);
    int labelTop = s(24);
    if (CancelBtnShow) {
        cancel_ = new QPushButton(QStringLiteral("キャンセル"), client);
        cancel_->setObjectName(QStringLiteral("CancelButton"));
        cancel_->setGeometry(s(152), s(67), s(75), s(25));
        cancel_->setAutoDefault(false);
        window->cancel = cancel_;
        connect(cancel_, &QPushButton::clicked, this, [this] {
            cancelled_ = true;
            if (OnClose) OnClose();
        });
    } else {
        animeTop = (s(100) - s(32)) / 2;
        labelTop = (s(100) - label_->sizeHint().height()) / 2;
    }
    anime_->setGeometry(s(20), animeTop, s(32), s(32));
    if (LabelPosition == LabelPos::Right)
        label_->setGeometry(s(60), labelTop, s(300), label_->sizeHint().height());
    else
        label_->setGeometry(s(20), animeTop + s(36), s(340), label_->sizeHint().height());
}

void TxAnimeProgressDialog::Show(QWidget* owner) {
    Hide();
    cancelled_ = false;
    parent_ = owner;
    BuildDialog(owner);
    if (owner != nullptr && owner->width() > 0 && owner->height() > 0) {
        const QRect frame = owner->frameGeometry();
        QPoint topLeft = frame.center() - QPoint(dialog_->width() / 2, dialog_->height() / 2);
        if (QScreen* screen = owner->screen()) {
            const QRect area = screen->availableGeometry();
            topLeft.setX(std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() - dialog_->width())));
            topLeft.setY(std::clamp(topLeft.y(), area.top(), std::max(area.top(), area.bottom() - dialog_->height())));
        }
        dialog_->move(topLeft);
    } else {
        dialog_->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        if (QScreen* screen = QGuiApplication::primaryScreen())
            dialog_->move(screen->availableGeometry().center() - dialog_->rect().center());
    }
    // Disabling the owner takes the focus from its widget: noted first, to be given back.
    focusBefore_ = owner != nullptr ? owner->window()->focusWidget() : nullptr;
    if (owner != nullptr) {
        owner->setEnabled(false);
        dialog_->setEnabled(true);  // a window of its own stays usable over its disabled owner
    }
    // Modal: the owner's input, its close box included, waits until the step ends.
    dialog_->setWindowModality(Qt::ApplicationModal);
    dialog_->show();
    anime_->Start();
    PaintNow();
}

void TxAnimeProgressDialog::PaintNow() {
    // The work that follows holds the event loop: the dialog, and whatever a closed dialog
    // uncovered, must be on the screen with their text before it starts.
    QElapsedTimer waited;
    waited.start();
    QWindow* window = dialog_->windowHandle();
    while (window != nullptr && !window->isExposed() && waited.elapsed() < 500) {
        QGuiApplication::sync();
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    }
    QGuiApplication::sync();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (dialog_) dialog_->repaint();
    if (parent_) parent_->window()->repaint();
    QGuiApplication::sync();
}

void TxAnimeProgressDialog::Hide() {
    const bool shown = dialog_ != nullptr;
    // Whether the operator's keys were with the dialog (or a box over it, now gone).
    const QWidget* active = QApplication::activeWindow();
    const bool hadKeys = shown && (active == nullptr || active == dialog_.data());
    if (dialog_ && parent_) parent_->setEnabled(true);
    if (dialog_) {
        dialog_->hide();
        delete dialog_;
    }
    dialog_ = nullptr;
    anime_ = nullptr;
    label_ = nullptr;
    captionLabel_ = nullptr;
    cancel_ = nullptr;
    if (shown && parent_) GiveKeysBack(hadKeys);
    focusBefore_ = nullptr;
}

void TxAnimeProgressDialog::GiveKeysBack(bool activate) {
    QWidget* window = parent_->window();
    if (!window->isVisible()) return;
    // Nothing else takes the keys when the dialog goes: the window it covered must ask for them.
    if (activate) {
        window->raise();
        window->activateWindow();
    }
    QWidget* back = focusBefore_.data();
    if (back != nullptr && back->window() == window && back->isVisible() && back->isEnabled())
        back->setFocus(Qt::OtherFocusReason);
}

}  // namespace rendo::ui
