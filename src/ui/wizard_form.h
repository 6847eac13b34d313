#pragma once
// The wizard form: its pages, the page rules, start-up from the command line, and the hand-over of
// the result to the program that started the tool.

#include <QDialog>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>

#include "acc/records/app_context.h"
#include "ui/system_fonts.h"
#include "ui/wizard_backend.h"
#include "ui/wizard_kind.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QFrame;

namespace rendo::ui {

class TxWizard;
class TxKikanPanel16;
class TxAnimeProgressDialog;

struct CallerArgument {
    std::uint32_t Wnd = 0;
    std::uint32_t Msg = 0;
    std::int32_t WParam = 0;
    QString File;
};

// The n-th (1-based) comma-separated field; a missing field is empty.
QString CallerField(const QString& argument, int n);
// nullopt when a numeric field is not a decimal integer.
std::optional<CallerArgument> ParseCallerArgument(const QString& argument);

class TForm1 : public QWidget, public SystemFontsOwner {
    Q_OBJECT
public:
    TForm1(AppContext& ctx, WizardBackend& backend, ProgramPlatform& platform, QStringList args,
           QString exePath);
    ~TForm1() override;

    // Start-up steps; false means the process ends (the form is destroyed and the caller answered).
    bool FormCreate();
    bool InitApplication();

    // Caller fields and state.
    std::uint32_t CallerWnd = 0;
    std::uint32_t CallerMsg = 0;
    std::int32_t CallerWParam = 0;
    QString CallerFile;
    std::int32_t ResultCode = 2;
    QString SystemDrive;
    QString DocumentDir;
    std::uint8_t LoggedOn = 0;
    std::uint8_t DataConnected = 0;
    WizardExporter* Exporter() const { return exporter_.get(); }
    // The export the pages build: the chosen data's facts, the conditions, the file.
    const ExportJob& Job() const { return job_; }
    const TSystemFonts* SystemFonts() const override { return fonts_.get(); }

    // Handlers.
    void Wizard1NextClicking(bool finalState, bool& allowChange);
    void Wizard1NextClick(bool finalState);
    void Wizard1PageChanged();
    void btnDataSentakuClick();
    void BitBtn4aClick();
    void btnCancelClick();
    void xKikanPanel3aMouseUp();
    void SakuseiCheck9Click();
    void FirstShow();
    // False when the operator cancelled the summary's pass: the page stays.
    bool BuildSummary();
    void ReleaseData();
    // The first ("START") or last ("END") date of the calculation period; no date for other words.
    Date PeriodDate(const QString& word) const;

    // Closes the form with the result code as it stands.
    void CloseForm();
    // After a fatal database error: reports failure and closes the form; true when it did.
    bool EndAfterFatalError();
    // Ended from outside (a stop signal, the window destroyed by another program): like a confirmed
    // Cancel. Open dialogs close, messages are no longer shown, the data is released, the logon
    // record deleted and the caller gets "cancelled". An export under way finishes first.
    void StopFromOutside();
    // The display is gone and the process is exiting: release and tell the caller without
    // touching a widget.
    void EndWithoutDisplay();
    bool StoppedFromOutside() const { return stopping_; }

    TxWizard* Wizard1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* btnCancel = nullptr;
    QPlainTextEdit* Memo1a = nullptr;
    QPlainTextEdit* Memo1b = nullptr;
    QLabel* Label2a = nullptr;
    QPushButton* btnDataSentaku = nullptr;
    QTableWidget* listDataInfo = nullptr;
    QLabel* Label2c = nullptr;
    QLabel* Label3a = nullptr;
    QGroupBox* GroupBox3a = nullptr;
    TxKikanPanel16* xKikanPanel3a = nullptr;
    QGroupBox* GroupBox3b = nullptr;
    QRadioButton* RadioButton3a = nullptr;
    QRadioButton* RadioButton3b = nullptr;
    QGroupBox* GroupBox3c = nullptr;
    QRadioButton* RadioButton3c = nullptr;
    QRadioButton* RadioButton3d = nullptr;
    QGroupBox* GroupSyotokuRendo = nullptr;
    QCheckBox* checkSinkokuUtiwake = nullptr;
    QLabel* lblKikanComment = nullptr;
    QLabel* Label3b = nullptr;
    QCheckBox* SakuseiCheck9 = nullptr;
    QTableWidget* KamokuList9a = nullptr;
    QTableWidget* KamokuList9b = nullptr;
    QLabel* Label9[3] = {};
    QPlainTextEdit* Memo1 = nullptr;
    QFrame* pnlHojinIryou = nullptr;
    QCheckBox* cboxMotochoSakusei = nullptr;
    QTableWidget* JiyuuList8 = nullptr;
    QLabel* Label4a = nullptr;
    QLineEdit* Edit4a = nullptr;
    QPushButton* BitBtn4a = nullptr;
    QLabel* Label4b = nullptr;
    QPlainTextEdit* Memo5a = nullptr;
    QPlainTextEdit* Memo5b = nullptr;
    TxAnimeProgressDialog* xAnimeProgressDialog1 = nullptr;

signals:
    // The form has closed, whatever the road out.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildPages();
    void FillPageTexts();
    void ApplyKindCode();
    void Terminate();
    void HandResultToCaller();
    int Warn(MessageKind kind, const QString& text, unsigned buttons = Buttons::Ok);
    // What the exporter's kind code decides.
    const WizardKind& Kind() const;
    void ApplyIncomeKindLayout();
    // The corporate-tax rule of the period panel; `message` is shown when it forces the whole year.
    void ApplyMidYearRule(const QString& message);
    // The calculation block of the summary; sets the job's periods and tax flag.
    void AddCalculationBlock(QStringList& lines);
    void AddDataKindBlock(QStringList& lines);
    void AddRestrictionBlock(QStringList& lines);
    // The folder the intermediate file will land in exists and takes files; else says why not.
    bool OutputFolderUsable(const QString& name);
    bool HasCaller() const { return CallerWnd != 0 || callerStarted_; }

    AppContext& ctx_;
    WizardBackend& backend_;
    ProgramPlatform& platform_;
    QStringList args_;
    QString exePath_;
    std::unique_ptr<WizardExporter> exporter_;
    ExportJob job_;
    std::unique_ptr<TSystemFonts> fonts_;
    bool callerStarted_ = false;
    bool programmaticClose_ = false;
    bool terminating_ = false;
    bool stopping_ = false;
    bool exporting_ = false;
    bool choosingData_ = false;
    bool resultHandedOver_ = false;
    bool shownOnce_ = false;
    bool destroyed_ = false;
    // Design places of the groups that the income-tax layouts move about.
    QPoint group3bHome_;
    QPoint groupSyotokuHome_;
};

}  // namespace rendo::ui
