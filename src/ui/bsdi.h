#pragma once
// The base form of the library's dialogs: placement, keys, process history and size memory.

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

class QAbstractButton;

namespace rendo::ui {

// What the base form keeps in the company database; the data module answers it.
class FormRecordStore {
public:
    virtual ~FormRecordStore() = default;
    // Process history: opening and closing of a dialog (state "エラー終了" until it closes normally).
    virtual void RecordOpen(const QString& jobName) = 0;
    virtual void RecordClose(const QString& jobName) = 0;
    // Size memory; nullopt when no row is kept for the form yet.
    virtual std::optional<QRect> GetFormSize(const QString& formName) = 0;
    virtual void InsertFormSize(const QString& formName, const QRect& place, const QSize& defaultSize) = 0;
    virtual void PutFormSize(const QString& formName, const QRect& place) = 0;
};

// Whether a remembered place shows enough of its caption on one of the screens.
bool OnSomeScreen(const QRect& place);

class TBSDI : public QDialog {
    Q_OBJECT
public:
    enum Placement { BesideMain = 1, CentreOnMain = 2, CentreOnScreen = 3 };

    explicit TBSDI(QWidget* mainForm, QWidget* parent = nullptr);

    // Switches the descendants set before showing.
    int PlacementKind = CentreOnScreen;
    bool DialogBorder = true;  // fixed-size dialog frame
    bool ProcRireki = false;
    bool SizeMemory = false;
    bool MenuLaunched = false;
    QString MenuName;
    QAbstractButton* ExecuteButton = nullptr;
    FormRecordStore* Store = nullptr;
    std::function<int(int code, const QString& text)> MenuQueryProc;
    // Frame, caption and menu heights for the placement beside the main form.
    int FrameHeight = 4, CaptionHeight = 23, MenuHeight = 19;

    // Runs the form modally, placed by PlacementKind once it has its size.
    int ShowModal();
    QPoint PlacedPosition() const;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* mainForm_;
    bool shownOnce_ = false;
    bool placeOnShow_ = false;
};

}  // namespace rendo::ui
