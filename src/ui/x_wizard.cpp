/*
 * TxWizard is a QStackedWidget whose pages are found by their objectName, which AddPage sets to
 * the caption. Buttons handed to SetNextButton and SetBackButton are wired to Next and Back. Next
 * and Back move one page at a time, set the button captions and visibility, and then call
 * ShowPageIndex. ShowPageIndex takes the header and info texts from lists indexed by page position
 * and then fires OnPageChanged. Next first lets OnNextClicking veto the move. On the last page
 * Next stays put and reports finalState true to OnNextClick.
 */
#include "ui/x_wizard.h"

#include <QAbstractButton>
#include <QLabel>

namespace rendo::ui {

TxWizard::TxWizard(QWidget* parent) : QStackedWidget(parent) {}

// The page is parented to the wizard, so the wizard owns it. Captions are not checked for
// duplicates.
QWidget* TxWizard::AddPage(const QString& caption) {
    auto* page = new QWidget(this);
    page->setObjectName(caption);
    addWidget(page);
    return page;
}

// Linear scan by objectName. With duplicate captions the page with the lowest index wins.
QWidget* TxWizard::FindPage(const QString& caption) const {
    for (int i = 0; i < count(); ++i)
        if (widget(i)->objectName() == caption) return widget(i);
    return nullptr;
}

// Deleted because the wizard owns it, so any pointer returned by AddPage or FindPage for this page
// dangles afterwards.
bool TxWizard::RemovePage(const QString& caption) {
    QWidget* page = FindPage(caption);
    if (page == nullptr) return false;
    removeWidget(page);
    delete page;
    return true;
}

QStringList TxWizard::PageCaptions() const {
    QStringList list;
    for (int i = 0; i < count(); ++i) list << widget(i)->objectName();
    return list;
}

QString TxWizard::ActivePageCaption() const { return currentWidget() ? currentWidget()->objectName() : QString(); }

// An unknown caption does nothing. The button captions and visibility are left as they were; only
// the labels and OnPageChanged follow the page.
void TxWizard::SetActivePage(const QString& caption) {
    if (QWidget* page = FindPage(caption)) ShowPageIndex(indexOf(page));
}

// Only the old button's connections to this wizard are dropped. The caption is chosen from the
// current page count: with one page it is the finish caption, so pages should be added first.
void TxWizard::SetNextButton(QAbstractButton* button) {
    if (next_ != nullptr) disconnect(next_, nullptr, this, nullptr);
    next_ = button;
    if (next_ == nullptr) return;
    next_->setText(count() == 1 ? NextButtonFinCap : NextButtonCap);
    connect(next_, &QAbstractButton::clicked, this, [this] { Next(); });
}

void TxWizard::SetBackButton(QAbstractButton* button) {
    if (back_ != nullptr) disconnect(back_, nullptr, this, nullptr);
    back_ = button;
    if (back_ == nullptr) return;
    // Hidden at the start because the first page has no page before it.
    back_->hide();
    back_->setText(BackButtonCap);
    connect(back_, &QAbstractButton::clicked, this, [this] { Back(); });
}

void TxWizard::ShowPageIndex(int index) {
    setCurrentIndex(index);
    // A page without a matching list entry keeps the label's previous text.
    if (LblHeader != nullptr && index < HeaderCaption.size()) LblHeader->setText(HeaderCaption.at(index));
    if (LblInfo != nullptr && index < InfoCaption.size()) LblInfo->setText(InfoCaption.at(index));
    if (OnPageChanged) OnPageChanged();
}

void TxWizard::Next() {
    bool allow = true;
    bool finalState = false;
    // Always asked with finalState false. Clearing allow cancels the move and skips OnNextClick.
    if (OnNextClicking) OnNextClicking(false, allow);
    if (!allow) return;
    const int index = currentIndex();
    // Also true with no pages. Example with 3 pages: at index 2 nothing moves and
    // OnNextClick(true) runs; at index 1 Back is shown, Next gets the finish caption because 2 ==
    // count()-1, and index 2 is shown.
    if (count() <= 1 || index >= count() - 1) {
        finalState = true;
    } else {
        if (back_ != nullptr) back_->show();
        if (next_ != nullptr && index + 1 == count() - 1) next_->setText(NextButtonFinCap);
        ShowPageIndex(index + 1);
    }
    if (OnNextClick) OnNextClick(finalState);
}

void TxWizard::Back() {
    const int index = currentIndex();
    // On the first page this only hides Back, but OnBackClick still runs.
    if (count() <= 1 || index <= 0) {
        if (back_ != nullptr) back_->hide();
    } else {
        // The buttons first: the page change then finds them as the page shows them.
        if (next_ != nullptr) next_->setText(NextButtonCap);
        // Stepping from index 1 lands on the first page, so Back hides.
        if (back_ != nullptr && index - 1 == 0) back_->hide();
        ShowPageIndex(index - 1);
    }
    if (OnBackClick) OnBackClick();
}

}  // namespace rendo::ui
