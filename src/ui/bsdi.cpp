#include "ui/bsdi.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QScreen>
#include <algorithm>

#include "ui/system_fonts.h"

namespace rendo::ui {

TBSDI::TBSDI(QWidget* mainForm, QWidget* parent) : QDialog(parent ? parent : mainForm), mainForm_(mainForm) {
    if (const auto* owner = dynamic_cast<const SystemFontsOwner*>(mainForm)) {
        if (const TSystemFonts* fonts = owner->SystemFonts()) setFont(fonts->Font2);
    }
}

QPoint TBSDI::PlacedPosition() const {
    QScreen* screen = mainForm_ != nullptr ? mainForm_->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    QPoint pos;
    const QSize size = frameGeometry().size();
    if (PlacementKind == BesideMain && mainForm_ != nullptr) {
        const QPoint m = mainForm_->frameGeometry().topLeft();
        pos = m + QPoint(FrameHeight, FrameHeight + CaptionHeight + MenuHeight);
    } else if (PlacementKind == CentreOnMain && mainForm_ != nullptr) {
        pos = mainForm_->frameGeometry().center() - QPoint(size.width() / 2, size.height() / 2);
    } else {
        pos = area.center() - QPoint(size.width() / 2, size.height() / 2);
    }
    pos.setX(std::min(pos.x(), area.right() - size.width()));
    pos.setY(std::min(pos.y(), area.bottom() - size.height()));
    pos.setX(std::max(pos.x(), area.left()));
    pos.setY(std::max(pos.y(), area.top()));
    if (DialogBorder) pos = QPoint(std::max(pos.x(), 0), std::max(pos.y(), 0));
    return pos;
}

int TBSDI::ShowModal() {
    // Placed when shown: only then has the layout given the form its size.
    placeOnShow_ = true;
    return exec();
}

bool OnSomeScreen(const QRect& place) {
    // Enough of the caption on a screen to take hold of the window.
    const QRect caption(place.topLeft(), QSize(std::min(place.width(), 100), 20));
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect part = screen->availableGeometry().intersected(caption);
        if (part.width() >= std::min(caption.width(), 40) && part.height() >= 10) return true;
    }
    return false;
}

void TBSDI::showEvent(QShowEvent* event) {
    // A dialog frame is not resized (unless its size is remembered): said to the window manager
    // before the window is mapped, so that it draws no resize strip under the dialog.
    if (DialogBorder && !SizeMemory) {
        if (layout() != nullptr) {
            layout()->setSizeConstraint(QLayout::SetFixedSize);
            layout()->activate();  // now, not at the next event: the window is mapped before that
        } else
            setFixedSize(size());
    }
    QDialog::showEvent(event);
    if (placeOnShow_) {
        placeOnShow_ = false;
        move(PlacedPosition());
    }
    // Input that queued up while the form was being built is not meant for it.
    QCoreApplication::removePostedEvents(this, QEvent::MouseButtonPress);
    QCoreApplication::removePostedEvents(this, QEvent::KeyPress);
    if (MenuLaunched && MenuQueryProc) {
        if (MenuQueryProc(10, QString()) > 0) MenuLaunched = false;
        if (MenuLaunched) {
            MenuQueryProc(11, MenuName);
            MenuQueryProc(4, QString());
        }
    }
    QApplication::restoreOverrideCursor();
    if (shownOnce_) return;
    shownOnce_ = true;
    if (Store == nullptr) return;
    if (ProcRireki) Store->RecordOpen(windowTitle());
    if (SizeMemory) {
        const QString name = objectName();
        if (auto place = Store->GetFormSize(name)) {
            // A place off every screen (a monitor since removed) keeps only its size.
            if (OnSomeScreen(*place)) {
                setGeometry(*place);
            } else {
                resize(place->size());
                move(PlacedPosition());
            }
        } else {
            const QRect def(0, 0, 1012, 648);
            resize(def.size());
            move(PlacedPosition());
            Store->InsertFormSize(name, def, def.size());
        }
    }
}

void TBSDI::done(int result) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (Store != nullptr) {
        if (SizeMemory) Store->PutFormSize(objectName(), geometry());
        if (ProcRireki) Store->RecordClose(windowTitle());
    }
    QApplication::restoreOverrideCursor();
    QDialog::done(result);
}

void TBSDI::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Escape) {
            if (DialogBorder) reject();
            return;
        }
        if (event->key() == Qt::Key_F12) {
            if (!DialogBorder)
                reject();
            else if (ExecuteButton != nullptr && ExecuteButton->isVisible() && ExecuteButton->isEnabled())
                ExecuteButton->click();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

}  // namespace rendo::ui
