#pragma once
// A page stack with wizard navigation: next/back buttons, header and info labels per page.

#include <QStackedWidget>
#include <QStringList>
#include <functional>

class QAbstractButton;
class QLabel;

namespace rendo::ui {

class TxWizard : public QStackedWidget {
    Q_OBJECT
public:
    explicit TxWizard(QWidget* parent = nullptr);

    // Adds a page; its objectName is the page caption by which code finds it.
    QWidget* AddPage(const QString& caption);
    QWidget* FindPage(const QString& caption) const;
    // Removes and deletes the page; false when there is none of that caption.
    bool RemovePage(const QString& caption);
    QStringList PageCaptions() const;
    QString ActivePageCaption() const;
    void SetActivePage(const QString& caption);

    void SetNextButton(QAbstractButton* button);
    void SetBackButton(QAbstractButton* button);
    QAbstractButton* NextButton() const { return next_; }
    QAbstractButton* BackButton() const { return back_; }

    QString NextButtonCap = QStringLiteral("次へ(&N) >");
    QString NextButtonFinCap = QStringLiteral("完了(&F)");
    QString BackButtonCap = QStringLiteral("< 戻る(&B)");
    QLabel* LblHeader = nullptr;
    QLabel* LblInfo = nullptr;
    QStringList HeaderCaption;
    QStringList InfoCaption;

    std::function<void()> OnBackClick;
    std::function<void(bool finalState, bool& allowChange)> OnNextClicking;
    std::function<void(bool finalState)> OnNextClick;
    std::function<void()> OnPageChanged;

    void Next();
    void Back();

private:
    void ShowPageIndex(int index);

    QAbstractButton* next_ = nullptr;
    QAbstractButton* back_ = nullptr;
};

}  // namespace rendo::ui
