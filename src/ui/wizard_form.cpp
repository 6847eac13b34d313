/*
 * Drives the export wizard's main window. It parses the caller's argument, checks the environment
 * through the backend, and lays out fixed-coordinate pages. It then walks the operator through
 * choosing a data, setting conditions and naming the intermediate file, and writes the file on
 * Finish. FormCreate, InitApplication and the first show run in that order. Each Next is vetted by
 * Wizard1NextClicking, which fills job_ from the backend's facts and the page controls, and
 * BuildSummary previews the export onto the last page. ResultCode, DataConnected and LoggedOn are
 * shared by the handlers: closing releases the data and logon, and the caller's window gets
 * ResultCode at most once.
 */
#include "ui/wizard_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/field_split.h"
#include "platform/safe_file.h"
#include "session/export_session.h"
#include "ui/anime_progress_dialog.h"
#include "ui/kikan_panel16.h"
#include "ui/program_resources.h"
#include "ui/widget_factory.h"
#include "ui/x_wizard.h"

namespace rendo::ui {

namespace {

// Trims, then parses base 10; text that is empty, not a number or beyond qlonglong gives nothing.
// For example, " 42 " gives 42 and "4x" gives nothing.
std::optional<std::int64_t> ToDecimal(const QString& text) {
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return v;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

// An invalid date becomes a null QDate rather than some guessed day; a valid one is copied field
// by field.
QDate FromDate(const Date& d) {
    if (!d.ok()) return {};
    return QDate(int(d.year()), int(unsigned(d.month())), int(unsigned(d.day())));
}

// Read-only text used both for the fixed page texts and for the summary; callers set fonts, frames
// and scrolling themselves.
QPlainTextEdit* MakeMemo(QWidget* parent, const char* name, const QRect& geometry) {
    auto* memo = Make<QPlainTextEdit>(parent, name);
    memo->setReadOnly(true);
    memo->setGeometry(geometry);
    return memo;
}

// Two columns with no row header, sized to `rows` rows up front; the cell items are added by
// whoever fills the grid.
QTableWidget* MakeGrid(QWidget* parent, const char* name, int rows, const QRect& geometry) {
    auto* grid = Make<QTableWidget>(parent, name);
    grid->setColumnCount(2);
    grid->setRowCount(rows);
    grid->setGeometry(geometry);
    grid->verticalHeader()->hide();
    return grid;
}

}  // namespace

QString CallerField(const QString& argument, int n) {
    // The platform's field split, so that "\r" ends a field as every line break does.
    return QString::fromStdString(FieldSplit(argument.toStdString(), ",", n));
}

// The single caller argument carries the window, message, wparam and file in fields 1 to 4. Each
// of the first three must be a decimal number, or nothing is returned. The file field is taken as
// it stands and may be empty.
std::optional<CallerArgument> ParseCallerArgument(const QString& argument) {
    const auto wnd = ToDecimal(CallerField(argument, 1));
    const auto msg = ToDecimal(CallerField(argument, 2));
    const auto wparam = ToDecimal(CallerField(argument, 3));
    if (!wnd || !msg || !wparam) return std::nullopt;
    // Checked before the narrowing casts below, so an out-of-range value is refused instead of
    // wrapped. A window of "-1" fails, while a wparam of "-1" passes because wparam is signed.
    if (*wnd < 0 || *wnd > 0xFFFFFFFFLL || *msg < 0 || *msg > 0xFFFFFFFFLL || *wparam < INT32_MIN || *wparam > INT32_MAX)
        return std::nullopt;
    CallerArgument a;
    a.Wnd = std::uint32_t(*wnd);
    a.Msg = std::uint32_t(*msg);
    a.WParam = std::int32_t(*wparam);
    a.File = CallerField(argument, 4);
    return a;
}

// Builds every page and the progress dialog up front; nothing touches the backend until
// FormCreate. The flags give a fixed-size frame with a title, a system menu and a close button.
TForm1::TForm1(AppContext& ctx, WizardBackend& backend, ProgramPlatform& platform, QStringList args,
               QString exePath)
    : QWidget(nullptr, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      ctx_(ctx),
      backend_(backend),
      platform_(platform),
      args_(std::move(args)),
      exePath_(std::move(exePath)) {
    setObjectName(QStringLiteral("Form1"));
    // All pages below are placed in absolute coordinates inside this size.
    setFixedSize(771, 543);
    BuildPages();
    xAnimeProgressDialog1 = new TxAnimeProgressDialog(this);
    xAnimeProgressDialog1->setObjectName(QStringLiteral("xAnimeProgressDialog1"));
}

TForm1::~TForm1() {
    // Whatever the road out, the caller gets its window back and its message.
    if (destroyed_) return;
    // Set before anything else, so that EndWithoutDisplay returns at once once teardown has begun.
    destroyed_ = true;
    exporter_.reset();
    fonts_.reset();
    // The hooks FormCreate installed are removed before the caller is told.
    backend_.InstallHooks(false);
    HandResultToCaller();
}

// Gives the caller its window back: brought forward, re-enabled (FormCreate disabled it) and
// posted CallerMsg with CallerWParam and ResultCode as lparam. Without a caller window nothing is
// posted. resultHandedOver_ stops a second post when both EndWithoutDisplay and the destructor
// reach here.
void TForm1::HandResultToCaller() {
    if (CallerWnd == 0 || resultHandedOver_) return;
    resultHandedOver_ = true;
    platform_.SetForegroundWindow(CallerWnd);
    platform_.EnableWindow(CallerWnd, true);
    platform_.PostMessage(CallerWnd, CallerMsg, CallerWParam, ResultCode);
}

// Lays out every page the wizard may use. ApplyKindCode later removes those the exporter's kind
// does not need, and FormCreate drops page4 when a caller started the tool.
void TForm1::BuildPages() {
    Wizard1 = Make<TxWizard>(this, "Wizard1");
    Wizard1->setGeometry(0, 0, 771, 490);
    auto* line = Make<QFrame>(this, "Bevel1");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(8, 492, 755, 4);
    Button1 = Make<QPushButton>(this, "Button1");
    Button1->setGeometry(452, 504, 96, 28);
    Button2 = Make<QPushButton>(this, "Button2");
    Button2->setGeometry(552, 504, 96, 28);
    btnCancel = Make<QPushButton>(this, "btnCancel");
    btnCancel->setText(QStringLiteral("ｷｬﾝｾﾙ"));
    btnCancel->setGeometry(664, 504, 96, 28);
    // Button2 is handed to the wizard as its Next/Finish button below, so Enter on a plain control
    // presses it.
    Button2->setDefault(true);

    // Shared left margin and width of the page contents.
    const int left = 40;
    const int width = 690;

    // page1: introduction
    QWidget* p1 = Wizard1->AddPage(QStringLiteral("page1"));
    Memo1a = MakeMemo(p1, "Memo1a", QRect(left, 40, width, 34));
    Memo1b = MakeMemo(p1, "Memo1b", QRect(left, 90, width, 300));
    for (QPlainTextEdit* memo : {Memo1a, Memo1b}) {
        memo->setFrameShape(QFrame::NoFrame);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        memo->setStyleSheet(QStringLiteral("background: transparent;"));
    }
    QFont big = Memo1a->font();
    big.setBold(true);
    Memo1a->setFont(big);

    // page2: source data
    QWidget* p2 = Wizard1->AddPage(QStringLiteral("page2"));
    Label2a = MakeLabel(p2, "Label2a", {}, QRect(left, 40, width, 24));
    btnDataSentaku = Make<QPushButton>(p2, "btnDataSentaku");
    btnDataSentaku->setText(QStringLiteral("データ選択を開く"));
    btnDataSentaku->setGeometry(left, 76, 180, 30);
    // Starts without rows. An empty grid is what both the page-change focus and Next on page2 take
    // as "no data chosen yet"; btnDataSentakuClick fills it.
    listDataInfo = MakeGrid(p2, "listDataInfo", 0, QRect(left, 120, 415 + 4, 200));
    listDataInfo->setHorizontalHeaderLabels({QStringLiteral("項目"), QStringLiteral("内容")});
    listDataInfo->setColumnWidth(0, 150);
    listDataInfo->setColumnWidth(1, 261);
    listDataInfo->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    listDataInfo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Label2c = MakeLabel(p2, "Label2c",
                        QStringLiteral("対象のデータが正しく指定されているか確認し、[次へ]をクリックしてください。"),
                        QRect(left, 340, width, 24));

    // page3: calculation conditions
    QWidget* p3 = Wizard1->AddPage(QStringLiteral("page3"));
    Label3a = MakeLabel(p3, "Label3a", QStringLiteral("計算条件を指定してください。"), QRect(left, 40, width, 24));
    GroupBox3a = Make<QGroupBox>(p3, "GroupBox3a");
    GroupBox3a->setTitle(QStringLiteral("計算対象期間"));
    GroupBox3a->setGeometry(left, 76, 420, 64);
    xKikanPanel3a = Make<TxKikanPanel16>(GroupBox3a, "xKikanPanel3a");
    xKikanPanel3a->setGeometry(16, 26, xKikanPanel3a->sizeHint().width(), xKikanPanel3a->sizeHint().height());
    GroupBox3b = Make<QGroupBox>(p3, "GroupBox3b");
    GroupBox3b->setTitle(QStringLiteral("消費税計算区分"));
    GroupBox3b->setGeometry(left, 156, 420, 60);
    RadioButton3a = Make<QRadioButton>(GroupBox3b, "RadioButton3a");
    RadioButton3a->setText(QStringLiteral("税込み"));
    RadioButton3a->setGeometry(16, 26, 120, 22);
    // Tax-included is the default; leaving page2 sets it from the data's TaxExclusive when that is
    // 0 or 1.
    RadioButton3a->setChecked(true);
    RadioButton3b = Make<QRadioButton>(GroupBox3b, "RadioButton3b");
    RadioButton3b->setText(QStringLiteral("税抜き"));
    RadioButton3b->setGeometry(150, 26, 120, 22);
    GroupBox3c = Make<QGroupBox>(p3, "GroupBox3c");
    GroupBox3c->setTitle(QStringLiteral("所得種類（一般）"));
    GroupBox3c->setGeometry(left, 232, 420, 60);
    RadioButton3c = Make<QRadioButton>(GroupBox3c, "RadioButton3c");
    RadioButton3c->setText(QStringLiteral("営業所得用"));
    RadioButton3c->setGeometry(16, 26, 130, 22);
    RadioButton3d = Make<QRadioButton>(GroupBox3c, "RadioButton3d");
    RadioButton3d->setText(QStringLiteral("その他所得用"));
    RadioButton3d->setGeometry(150, 26, 130, 22);
    // Hidden by design; ApplyIncomeKindLayout shows it in the period group's place for income
    // kinds 1 and 2.
    GroupBox3c->hide();
    GroupSyotokuRendo = Make<QGroupBox>(p3, "GroupSyotokuRendo");
    GroupSyotokuRendo->setTitle(QStringLiteral("連動対象項目"));
    GroupSyotokuRendo->setGeometry(left, 300, 420, 60);
    checkSinkokuUtiwake = Make<QCheckBox>(GroupSyotokuRendo, "checkSinkokuUtiwake");
    checkSinkokuUtiwake->setGeometry(16, 26, 390, 22);
    // Shown only by ApplyKindCode, for income-tax kinds.
    GroupSyotokuRendo->hide();
    // Design positions kept so that ApplyIncomeKindLayout can undo the moves it made for an
    // earlier data.
    group3bHome_ = GroupBox3b->pos();
    groupSyotokuHome_ = GroupSyotokuRendo->pos();
    lblKikanComment = MakeLabel(
        p3, "lblKikanComment",
        QStringLiteral("期首月～６ヶ月目までを選ぶと上期、７ヶ月目以降を選ぶと通期として処理します。"),
        QRect(left, 370, width, 24));
    // Shown when page2 is left for a corporate-statement kind.
    lblKikanComment->hide();
    Label3b = MakeLabel(p3, "Label3b", {}, QRect(left, 400, width, 24));

    // page10: outline-form style
    QWidget* p10 = Wizard1->AddPage(QStringLiteral("page10"));
    auto* group10 = Make<QGroupBox>(p10, "GroupBox10a");
    group10->setTitle(QStringLiteral("様式の種類"));
    group10->setGeometry(left, 76, 420, 90);
    auto* old10 = Make<QRadioButton>(group10, "RadioButton10a");
    old10->setText(QStringLiteral("旧様式"));
    old10->setGeometry(16, 26, 200, 22);
    auto* new10 = Make<QRadioButton>(group10, "RadioButton10b");
    new10->setText(QStringLiteral("新様式"));
    new10->setGeometry(16, 54, 200, 22);
    new10->setChecked(true);

    // page6, page7: account assignment
    Make<QWidget>(Wizard1->AddPage(QStringLiteral("page6")), "PaintBox6a")->setGeometry(left, 40, width, 400);
    Make<QWidget>(Wizard1->AddPage(QStringLiteral("page7")), "PaintBox7a")->setGeometry(left, 40, width, 400);

    // page9: statement of changes in equity
    QWidget* p9 = Wizard1->AddPage(QStringLiteral("page9"));
    SakuseiCheck9 = Make<QCheckBox>(p9, "SakuseiCheck9");
    SakuseiCheck9->setText(QStringLiteral("株主資本等変動計算書を作成する"));
    SakuseiCheck9->setGeometry(left, 30, 400, 22);
    connect(SakuseiCheck9, &QCheckBox::clicked, this, [this] { SakuseiCheck9Click(); });
    Label9[0] = MakeLabel(p9, "Label1", {}, QRect(left, 60, 330, 20));
    Label9[1] = MakeLabel(p9, "Label2", {}, QRect(left + 350, 60, 330, 20));
    Label9[2] = MakeLabel(p9, "Label3", {}, QRect(left, 330, width, 20));
    KamokuList9a = MakeGrid(p9, "KamokuList9a", 8, QRect(left, 84, 330, 230));
    KamokuList9b = MakeGrid(p9, "KamokuList9b", 7, QRect(left + 350, 84, 330, 210));
    Memo1 = MakeMemo(p9, "Memo1", QRect(left, 354, width, 60));
    pnlHojinIryou = Make<QFrame>(p9, "pnlHojinIryou");
    pnlHojinIryou->setFrameShape(QFrame::StyledPanel);
    pnlHojinIryou->setAutoFillBackground(true);
    pnlHojinIryou->hide();
    // Shown, the panel fills the page over everything else on it.
    auto* fill9 = new QVBoxLayout(p9);
    fill9->setContentsMargins(0, 0, 0, 0);
    fill9->addWidget(pnlHojinIryou);
    cboxMotochoSakusei = Make<QCheckBox>(p9, "cboxMotochoSakusei");
    cboxMotochoSakusei->setText(QStringLiteral("総勘定元帳を作成する"));
    cboxMotochoSakusei->setGeometry(left, 424, 400, 22);

    // page8: change reasons
    JiyuuList8 = MakeGrid(Wizard1->AddPage(QStringLiteral("page8")), "JiyuuList8", 20, QRect(left, 40, width, 400));

    // page4: intermediate file
    QWidget* p4 = Wizard1->AddPage(QStringLiteral("page4"));
    Label4a = MakeLabel(p4, "Label4a", {}, QRect(left, 40, width, 24));
    auto* group4 = Make<QGroupBox>(p4, "GroupBox4a");
    group4->setTitle(QStringLiteral("中間ﾌｧｲﾙ"));
    group4->setGeometry(left, 80, width, 70);
    Edit4a = Make<QLineEdit>(group4, "Edit4a");
    Edit4a->setGeometry(16, 28, width - 130, 26);
    BitBtn4a = Make<QPushButton>(group4, "BitBtn4a");
    BitBtn4a->setText(QStringLiteral("参照"));
    BitBtn4a->setGeometry(width - 104, 27, 88, 28);
    Label4b = MakeLabel(p4, "Label4b",
                        QStringLiteral("中間ファイル名が正しく指定されているか確認し、[次へ]をクリックしてください。"),
                        QRect(left, 170, width, 24));

    // page5: summary
    QWidget* p5 = Wizard1->AddPage(QStringLiteral("page5"));
    Memo5a = MakeMemo(p5, "Memo5a", QRect(left, 30, width, 52));
    Memo5a->setFrameShape(QFrame::NoFrame);
    Memo5a->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo5a->setStyleSheet(QStringLiteral("background: transparent;"));
    Memo5a->setPlainText(QStringLiteral("以上で設定が完了しました。\n内容を確認し、よろしければ[完了]をクリックしてください。"));
    Memo5b = MakeMemo(p5, "Memo5b", QRect(left, 90, width, 370));
    // Fixed pitch with double-width Japanese, so that the summary's columns line up.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // IPAGothic replaces the system fixed font only when it is installed.
    if (QFontDatabase::families().contains(QStringLiteral("IPAGothic"))) fixed.setFamily(QStringLiteral("IPAGothic"));
    Memo5b->setFont(fixed);
    Memo5b->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo5b->setLineWrapMode(QPlainTextEdit::NoWrap);

    Wizard1->NextButtonCap = QStringLiteral("次へ(&N) >");
    Wizard1->NextButtonFinCap = QStringLiteral("完了(&F)");
    Wizard1->BackButtonCap = QStringLiteral("< 戻る(&B)");
    Wizard1->SetNextButton(Button2);
    Wizard1->SetBackButton(Button1);
    // OnNextClicking decides whether a Next may go ahead. OnNextClick then tells whether it was
    // the final step, which is the only case in which Wizard1NextClick exports.
    Wizard1->OnNextClicking = [this](bool f, bool& allow) { Wizard1NextClicking(f, allow); };
    Wizard1->OnNextClick = [this](bool f) { Wizard1NextClick(f); };
    Wizard1->OnPageChanged = [this] { Wizard1PageChanged(); };
    connect(btnDataSentaku, &QPushButton::clicked, this, [this] { btnDataSentakuClick(); });
    connect(BitBtn4a, &QPushButton::clicked, this, [this] { BitBtn4aClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    xKikanPanel3a->OnMouseUp = [this] { xKikanPanel3aMouseUp(); };
    // Lets eventFilter take the Alt shortcuts of these three buttons.
    for (QPushButton* button : {Button1, Button2, btnCancel}) button->installEventFilter(this);
}

// Shows a box through the user-interface seam and returns the code of the pressed button, compared
// with ModalResult by the callers; "\r" in `text` separates lines.
int TForm1::Warn(MessageKind kind, const QString& text, unsigned buttons) {
    MessageRequest request;
    request.kind = kind;
    request.buttons = buttons;
    request.text = text.toStdString();
    return ctx_.Ui.ShowMessage(request).result;
}

// Before an exporter exists, this is the table entry for an empty code.
const WizardKind& TForm1::Kind() const {
    return WizardKindOf(exporter_ ? exporter_->KindCode().toStdString() : std::string());
}

// Runs after construction and before the form is shown. It returns false, after telling the
// operator why, when the argument, application info, exporter or installed version is unusable.
bool TForm1::FormCreate() {
    backend_.InstallHooks(true);
    SystemDrive = backend_.SystemDrive();
    // Until a later step sets another code, the caller would receive 2, the same code a failed
    // export gives.
    ResultCode = 2;
    Wizard1->SetActivePage(QStringLiteral("page1"));

    // Without arguments the tool runs on its own: no caller window, and page4 stays so that the
    // operator names the file.
    if (args_.isEmpty()) {
        CallerWnd = 0;
        CallerMsg = 0;
        CallerWParam = 0;
        CallerFile.clear();
    } else {
        // A caller field that is not a number is as bad as a wrong count: nothing can be answered.
        const auto parsed = args_.size() == 1 ? ParseCallerArgument(args_.first()) : std::nullopt;
        if (!parsed) {
            Warn(MessageKind::Error, QStringLiteral("不正な引数が渡されました。\r\rアプリケーションを強制終了します。"));
            return false;
        }
        CallerWnd = parsed->Wnd;
        CallerMsg = parsed->Msg;
        CallerWParam = parsed->WParam;
        CallerFile = parsed->File;
        callerStarted_ = true;
        // The caller's window stays disabled until HandResultToCaller. The file comes from the
        // caller, so page4 is dropped.
        platform_.EnableWindow(CallerWnd, false);
        Wizard1->RemovePage(QStringLiteral("page4"));
    }

    // The backend decides the co-op edition while reading the file.
    AppInfoValues info;
    const AppInfoResult appInfo = backend_.ReadAppInfo(info);
    if (appInfo != AppInfoResult::Read) {
        Warn(MessageKind::Error, QString::fromStdString(ExportSession::AppInfoFailureText(appInfo)));
        return false;
    }

    // CallerWParam (0 when run alone) and CallerFile go to the exporter. An exporter without a
    // target name counts as a failure just as a missing one does.
    exporter_ = backend_.CreateExporter(exePath_, CallerWParam, CallerFile);
    if (!exporter_ || exporter_->TargetName().isEmpty()) {
        // The backend is asked for its reason only when no exporter was made; an empty reason
        // falls back to the general text.
        const QString why = exporter_ ? QString() : backend_.ExporterFailureText();
        Warn(MessageKind::Error, why.isEmpty() ? QString::fromUtf8(ExportSession::kExporterFailedText) : why);
        return false;
    }
    if (!backend_.InstalledVersionAccepted(exporter_->RequiredVersion())) {
        Warn(MessageKind::Error, QString::fromStdString(ExportSession::VersionRefusalText(
                                     info.AppTitle.toStdString(), exporter_->RequiredVersion().toStdString())));
        return false;
    }
    job_ = ExportJob{};
    // The file the caller named, else the one from the last run, seeds the job and, through
    // FillPageTexts, Edit4a.
    job_.Target = exporter_->RememberedFile().toStdString();
    DocumentDir = backend_.DocumentsDir();
    backend_.ClearLastData();
    setWindowTitle(exporter_->TitleText());
    FillPageTexts();
    return true;
}

// Fills the texts from the exporter's source and target names; page4's label is set only when no
// caller removed that page. ApplyKindCode runs from here, so pages are trimmed only once the
// exporter is known.
void TForm1::FillPageTexts() {
    const QString s = exporter_->SourceName();
    const QString t = exporter_->TargetName();
    if (HasCaller()) {
        Memo1a->setPlainText(QStringLiteral("『%1』から『%2』へデータの連動を行います。").arg(s, t));
    } else {
        Memo1a->setPlainText(QStringLiteral("『%1』から『%2』へデータを連動させるための中間ファイルを作成します。").arg(s, t));
        Label4a->setText(QStringLiteral("連動先となる『%1』で使用する中間ファイルを指定します。").arg(t));
    }
    Memo1b->setPlainText(QStringLiteral("『%1』が起動している場合は終了してください。").arg(s) +
                         QStringLiteral("\n\n\n\n\n\n") + QStringLiteral("作成を始めるには[次へ]をクリックしてください。"));
    Label2a->setText(QStringLiteral("連動元となる対象データを「データ選択を開く」ボタンを押して指定します。"));
    ApplyKindCode();
    // Edit4a is null once page4 is gone, so the name is shown only when run alone.
    if (Edit4a) Edit4a->setText(Q(job_.Target));
}

// Trims the pages to the kind and presets the controls the kind needs. The pointers of controls on
// removed pages are cleared, and later handlers test them against nullptr before use.
void TForm1::ApplyKindCode() {
    const WizardKind& kind = Kind();
    if (!kind.ConditionsPage) Wizard1->RemovePage(QStringLiteral("page3"));
    if (!kind.StatementPage) Wizard1->RemovePage(QStringLiteral("page9"));
    if (!kind.OutlineFormPage) Wizard1->RemovePage(QStringLiteral("page10"));
    if (kind.CorporateStatements) {
        xKikanPanel3a->setEnabled(false);
        xKikanPanel3a->setEnabled(true);
        // With moving the start off, xKikanPanel3aMouseUp snaps the start back to the data's first
        // period after every click on the panel.
        xKikanPanel3a->SetKikanMove(false);
        SakuseiCheck9->setChecked(true);
        // Called directly because setChecked does not emit clicked, so the page would otherwise
        // stay greyed out.
        SakuseiCheck9Click();
        cboxMotochoSakusei->setChecked(true);
    }
    if (kind.ConsumptionTax) {
        xKikanPanel3a->SetKikanMove(true);
        GroupBox3b->hide();
    }
    if (kind.IncomeTax) {
        GroupSyotokuRendo->show();
        checkSinkokuUtiwake->setChecked(false);
    }
    for (const char* page : {"page6", "page7", "page8"}) Wizard1->RemovePage(QLatin1String(page));
    // Removed pages take their controls with them.
    if (!Wizard1->FindPage(QStringLiteral("page3"))) {
        Label3a = Label3b = lblKikanComment = nullptr;
        GroupBox3a = GroupBox3b = GroupBox3c = GroupSyotokuRendo = nullptr;
        xKikanPanel3a = nullptr;
        RadioButton3a = RadioButton3b = RadioButton3c = RadioButton3d = nullptr;
        checkSinkokuUtiwake = nullptr;
    }
    if (!Wizard1->FindPage(QStringLiteral("page9"))) {
        SakuseiCheck9 = nullptr;
        KamokuList9a = KamokuList9b = nullptr;
        Label9[0] = Label9[1] = Label9[2] = nullptr;
        Memo1 = nullptr;
        pnlHojinIryou = nullptr;
        cboxMotochoSakusei = nullptr;
    }
    if (!Wizard1->FindPage(QStringLiteral("page4"))) {
        Label4a = Label4b = nullptr;
        Edit4a = nullptr;
        BitBtn4a = nullptr;
    }
    JiyuuList8 = nullptr;
    Wizard1->SetNextButton(Button2);  // the caption depends on the number of pages left
}

// Enables or greys the statement page's labels, memo and lists with the check box; the grids' text
// colour is set by hand to black or to the form's disabled text colour. Does nothing once page9 is
// removed.
void TForm1::SakuseiCheck9Click() {
    if (SakuseiCheck9 == nullptr) return;
    const bool on = SakuseiCheck9->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(Label9[0]), static_cast<QWidget*>(Label9[1]),
                       static_cast<QWidget*>(Label9[2]), static_cast<QWidget*>(Memo1),
                       static_cast<QWidget*>(KamokuList9a), static_cast<QWidget*>(KamokuList9b)})
        w->setEnabled(on);
    for (QTableWidget* grid : {KamokuList9a, KamokuList9b}) {
        QPalette pal = grid->palette();
        pal.setColor(QPalette::Text, on ? QColor(Qt::black) : palette().color(QPalette::Disabled, QPalette::Text));
        grid->setPalette(pal);
    }
}

// Builds the environment and the data module; any exception counts as failure. The text shown on
// failure is the backend's more specific one when InitEnvironment supplied it. The fonts are
// copied only once the environment exists.
bool TForm1::InitApplication() {
    QString failure = QStringLiteral("アプリケーションの初期化に失敗しました。\r%1を終了します。").arg(QString());
    bool success = false;
    try {
        if (backend_.InitEnvironment(failure)) {
            fonts_ = std::make_unique<TSystemFonts>(TSystemFonts{font(), font()});
            // The application title lives beside the application object; window titles stay as set.
            QCoreApplication::instance()->setProperty("applicationTitle", exporter_->TitleText());
            setWindowTitle(exporter_->TitleText());
            success = backend_.CreateDataModule();
        }
    } catch (...) {
        success = false;
    }
    // The failure box has a single Yes button; the answer is not used.
    if (!success) Warn(MessageKind::Error, failure, Buttons::Yes);
    return success;
}

// Centres and logs on only at the first show; the zero-delay timer lets the window paint before
// the modal logon dialog opens.
void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    // Log on once the window is on the screen.
    QTimer::singleShot(0, this, [this] { FirstShow(); });
}

// There are three outcomes. Logged on with settings read: the wizard stays open. Logged on but
// GetSysDef failed: the logon record is removed and the form ends. Not logged on (unusable or
// cancelled): the system database is disconnected and the form ends. Terminate makes closeEvent
// skip ReleaseData, so EndLogon is not run a second time.
void TForm1::FirstShow() {
    repaint();
    ctx_.SysDef.AppCaption = "匠星連動コンポーネント";
    const LogonDialogOutcome logon = backend_.Logon(this);
    LoggedOn = logon == LogonDialogOutcome::LoggedOn ? 1 : 0;
    if (LoggedOn == 1) {
        if (backend_.GetSysDef()) {
            backend_.LoadGengo();
            return;
        }
        backend_.EndLogon();
        Terminate();
        return;
    }
    backend_.DisconnectSysDb();
    Terminate();
}

// Both flags are read by closeEvent: ResultCode is kept and ReleaseData skipped.
void TForm1::Terminate() {
    terminating_ = true;
    programmaticClose_ = true;
    close();
}

// close() runs closeEvent before returning, so the flag covers exactly this close. closeEvent then
// keeps the ResultCode already set instead of turning it into 1.
void TForm1::CloseForm() {
    programmaticClose_ = true;
    close();
    programmaticClose_ = false;
}

// The close is always accepted, and Closed is emitted only after the data and the logon were
// released (unless terminating).
void TForm1::closeEvent(QCloseEvent* event) {
    // The frame's close button or another program asking: the same as cancelling.
    if (!programmaticClose_) ResultCode = 1;
    if (!terminating_) ReleaseData();
    event->accept();
    emit Closed();
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Esc asks as ｷｬﾝｾﾙ does.
        if (btnCancel->isEnabled() && btnCancel->isVisible()) btnCancelClick();
        return;
    }
    // Every other key gets QWidget's own handling; Return and Enter never do.
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Enter moves the wizard on (Finish on the last page), whichever control has the focus: Space
    // presses the focused button.
    if (Button2->isEnabled() && Button2->isVisible()) Button2->click();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // A button's Alt+letter presses it and leaves the focus where it was, so that the next Enter
    // still moves on.
    if (event->type() == QEvent::Shortcut) {
        auto* button = qobject_cast<QPushButton*>(watched);
        if (button != nullptr && button->isEnabled() && button->isVisible()) button->click();
        // Returning true stops Qt's own shortcut handling for any push button, whether or not it
        // was clicked here.
        return button != nullptr;
    }
    return QWidget::eventFilter(watched, event);
}

// Only Yes ends the run, with ResultCode 1; CloseForm makes closeEvent keep that code.
void TForm1::btnCancelClick() {
    const int answer = Warn(MessageKind::Information,
                            QStringLiteral("[キャンセル]ボタンが押されました。\r連動データの作成ウィザードを終了してもよろしいですか？\r"),
                            Buttons::Yes | Buttons::No);
    if (answer != ModalResult::Yes) return;
    ResultCode = 1;
    CloseForm();
}

// Ends the run at another program's request: result 1, and the user interface goes headless for
// whatever follows. stopping_ makes repeated requests do nothing.
void TForm1::StopFromOutside() {
    if (stopping_) return;
    stopping_ = true;
    ResultCode = 1;
    ctx_.Ui.SetHeadless(true);
    // Every modal dialog (logon, message, data choice) ends as if cancelled; the code waiting on
    // it then goes on and finds the form stopping.
    for (int i = 0; i < 16; ++i) {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == this) break;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        // A modal that is still active after reject or close is hidden, so that the next round
        // reaches the one below it.
        if (QApplication::activeModalWidget() == modal) modal->hide();
    }
    // The export step, or the choice and connection of a data, finishes first, then the form closes.
    if (exporting_ || choosingData_) return;
    // Deferred to the event loop, so the form closes after this request has returned.
    // btnDataSentakuClick and Wizard1NextClick look at stopping_ when their step ends and close
    // the form themselves.
    QTimer::singleShot(0, this, [this] { CloseForm(); });
}

// For an ending where nothing can be shown: the long step's display is dropped, the data and logon
// are released, and the caller is told at once. While an export runs, ResultCode is left as it
// stands.
void TForm1::EndWithoutDisplay() {
    if (destroyed_) return;
    stopping_ = true;
    if (!exporting_) ResultCode = 1;
    ctx_.Ui.EndLongStepWithoutDisplay();
    try {
        ReleaseData();
    } catch (const std::exception&) {  // the process is ending; the caller must still be told
    }
    HandResultToCaller();
}

// Zeroing DataConnected and LoggedOn means a second call releases nothing again, though the
// linkage settings are written each time. The data is released only when its path is not blank.
void TForm1::ReleaseData() {
    if (DataConnected == 1 && !backend_.DataPath().trimmed().isEmpty()) backend_.ReleaseData();
    backend_.SaveLinkageSettings();
    DataConnected = 0;
    if (LoggedOn == 1) backend_.EndLogon();
    LoggedOn = 0;
}

// On page2 with no data chosen yet, the focus goes to the data-choice button, the only way on.
void TForm1::Wizard1PageChanged() {
    if (Wizard1->ActivePageCaption() == QLatin1String("page2") && listDataInfo->rowCount() == 0) {
        btnDataSentaku->setFocus();
        return;
    }
    // The focus stays on a button of the bottom row; from a control of the page left behind it
    // goes to the next button.
    QWidget* focused = focusWidget();
    const bool kept = focused != nullptr && focused->isVisibleTo(this) &&
                      (focused == Button1 || focused == Button2 || focused == btnCancel);
    if (!kept) Button2->setFocus();
}

// choosingData_ tells StopFromOutside to leave the close to this method. On success the grid is
// refilled with kind, name, fiscal year and period. On failure with no data left, the grid is
// emptied and an accounting database that is still connected is released.
void TForm1::btnDataSentakuClick() {
    choosingData_ = true;
    const int ok = backend_.SelectData(3, 1);
    choosingData_ = false;
    if (ok == 1) DataConnected = 1;
    if (EndAfterFatalError()) return;
    if (stopping_) {
        // Stopped from outside while the data was chosen and connected: the form closes now.
        CloseForm();
        return;
    }
    if (ok == 1) {
        DataConnected = 1;
        const ExportFacts& f = backend_.Facts();
        listDataInfo->setRowCount(0);
        auto add = [this](const QString& key, const QString& value) {
            const int row = listDataInfo->rowCount();
            listDataInfo->insertRow(row);
            listDataInfo->setItem(row, 0, new QTableWidgetItem(key));
            listDataInfo->setItem(row, 1, new QTableWidgetItem(value));
        };
        // A sub-kind follows the kind after a full-width slash; without one, only the kind name
        // shows.
        add(QStringLiteral("データ区分"),
            f.SubKindName.empty() ? Q(f.KindName) : QStringLiteral("%1／%2").arg(Q(f.KindName), Q(f.SubKindName)));
        // DataType 1 labels the name as a company name and 2 as a data name; other types show no
        // name row.
        if (f.DataType == 1) add(QStringLiteral("会社名"), Q(f.Name));
        if (f.DataType == 2) add(QStringLiteral("データ名"), Q(f.Name));
        add(QStringLiteral("会計年度"), QStringLiteral("%1期").arg(f.FiscalYear));
        add(QStringLiteral("会計期間"), Q(backend_.Dates().Period(f.From, f.To)));
        if (Kind().CorporateStatements) backend_.SaveLinkageMemo();
    }
    // DataConnected can still be 1 from an earlier choice when this one was cancelled; as long as
    // a data path remains, that data and its grid are kept.
    if (DataConnected == 1 && !backend_.DataPath().isEmpty()) {
        // The facts are read: what the operator does next is move on.
        Button2->setFocus();
        return;
    }
    listDataInfo->setRowCount(0);
    if (backend_.AccDbConnected()) backend_.AccDatRelease(false);
    DataConnected = 0;
}

// Checked after each backend step that can end the run. When the request is set, the form closes
// with ResultCode 2 and the caller returns at once.
bool TForm1::EndAfterFatalError() {
    if (!ctx_.TerminateRequested) return false;
    // The data module told the user; what can still be released goes as the form closes.
    ResultCode = 2;
    CloseForm();
    return true;
}

// A save dialog in the documents folder with .xml as default extension. The current name is
// offered only if it is an existing file, and cancelling leaves Edit4a unchanged.
void TForm1::BitBtn4aClick() {
    FileRequest request;
    request.caption = "中間ﾌｧｲﾙの指定";
    request.initialDir = DocumentDir.toStdString();
    request.filter = "中間ﾌｧｲﾙ (*.xml)|*.XML|すべてのﾌｧｲﾙ(*.*)|*.*";
    request.defaultExt = "xml";
    request.save = true;
    const QString current = Edit4a->text();
    if (!current.isEmpty() && QFileInfo(current).isFile()) request.initialName = current.toStdString();
    if (auto chosen = ctx_.Ui.ChooseFile(request)) Edit4a->setText(QString::fromStdString(*chosen));
}

// Refuses by default and allows the move only when the current page's checks pass. Without page4,
// a caller's summary is built on leaving page2 or page3 instead.
void TForm1::Wizard1NextClicking(bool /*finalState*/, bool& allowChange) {
    allowChange = false;
    const QString page = Wizard1->ActivePageCaption();
    const ExportFacts& f = backend_.Facts();
    if (page == QLatin1String("page2")) {
        if (backend_.DataPath().isEmpty() || listDataInfo->rowCount() == 0) {
            Warn(MessageKind::Warning,
                 QStringLiteral("会計データの選択が行われていません。\r「データ選択を開く」ボタンを押して選択して下さい。"));
            btnDataSentaku->setFocus();
            return;
        }
        // The panel gets the data's date range, with start and end set to its first and last
        // period; only a TaxExclusive of 0 or 1 changes the tax radio buttons.
        if (xKikanPanel3a != nullptr) {
            xKikanPanel3a->LoadPeriods(FromDate(f.From), FromDate(f.To), f.FirstPeriod);
            xKikanPanel3a->SetStno(f.FirstPeriod);
            xKikanPanel3a->SetEdno(f.LastPeriod);
            if (f.TaxExclusive == 0) RadioButton3a->setChecked(true);
            if (f.TaxExclusive == 1) RadioButton3b->setChecked(true);
        }
        // The job takes the data's facts and path here; page3 and BuildSummary later overwrite its
        // period fields.
        job_.TakeFacts(f, backend_.DataPath().toStdString());
        const WizardKind& kind = Kind();
        // Kinds limited to individual data accept only DataType 2; the operator stays on page2 to
        // choose again.
        if (kind.IndividualDataOnly && f.DataType != 2) {
            Warn(MessageKind::Warning,
                 QStringLiteral("指定された会計データは個人データではありません。\rもう一度、選びなおしてください。\r"));
            return;
        }
        if (kind.IncomeTax) ApplyIncomeKindLayout();
        if (kind.TakesRounding) job_.RoundingKind = f.Rounding;
        if (kind.CorporateStatements && lblKikanComment != nullptr) {
            lblKikanComment->show();
            if (SakuseiCheck9 != nullptr) {
                // DataType 3 turns the statement check box off and disables it, and the panel
                // covers page9.
                const bool iryou = f.DataType == 3;
                SakuseiCheck9->setEnabled(!iryou);
                if (iryou) SakuseiCheck9->setChecked(false);
                pnlHojinIryou->setVisible(iryou);
                pnlHojinIryou->raise();
            }
        }
        // With a caller and periods taken from the data, the summary is built already here; a
        // preview that failed or was cancelled keeps the operator on page2.
        if (HasCaller() && kind.PeriodsFromData && !BuildSummary()) return;
        allowChange = true;
        return;
    }
    if (page == QLatin1String("page3")) {
        const PeriodRule rule = Kind().Period;
        // The mid-year rule is applied again, in case the panel was set by keyboard rather than by
        // a click.
        if (rule == PeriodRule::MidYear) {
            ApplyMidYearRule(QStringLiteral("期中開始のため、計算対象期間は通期に設定します。\r"));
        } else if (rule == PeriodRule::AdjustmentStart) {
            const int st = xKikanPanel3a->Stno();
            // A start on an adjustment cell moves back one; if IsAdjustmentCell(4) holds, a start
            // of 4 becomes 3. A start of 0 is never moved.
            if (TxKikanPanel16::IsAdjustmentCell(st) && st > 0) xKikanPanel3a->SetStno(st - 1);
            if (exporter_->BusinessPrefix() == QLatin1String("SY31")) {
                // The period checked is the one chosen on this page.
                job_.Facts.FirstPeriod = xKikanPanel3a->Stno();
                job_.Facts.LastPeriod = xKikanPanel3a->Edno();
                job_.Facts.LastPeriodNumber = xKikanPanel3a->LastNo();
                // The end is computed from the fields just copied; an end before the cut-off date
                // keeps the operator on page3 with a two-line notice. The same text, joined with
                // "\r", goes in the plain form.
                const Date end = PeriodDate(QStringLiteral("END"));
                if (end.ok() && end < MakeDate(2019, 10, 1)) {
                    MessageRequest request;
                    request.kind = MessageKind::Information;
                    request.lines = {{"指定した集計期間は本連動コンポーネントの対象外の期間です。"},
                                     {"※本連動コンポーネントは令和元年度以降の申告書に対応しています", 0x0000FFu}};
                    request.text = request.lines[0].text + "\r" + request.lines[1].text;
                    ctx_.Ui.ShowMessage(request);
                    return;
                }
            }
        }
        // With a caller, the summary must be built before page3 is left, since no page4 follows.
        if (HasCaller() && !BuildSummary()) return;
        allowChange = true;
        return;
    }
    if (page == QLatin1String("page4") && !HasCaller()) {
        const QString name = Edit4a->text();
        const QFileInfo info(name);
        // An empty name, a trailing slash or no file-name part means no file was given. Every
        // refusal on this page sets Button2's caption back to the Next text.
        if (name.isEmpty() || name.endsWith(QLatin1Char('/')) || info.fileName().isEmpty()) {
            Warn(MessageKind::Warning,
                 QStringLiteral("中間ﾌｧｲﾙが指定されていません。\r指定してから[次へ]をｸﾘｯｸしてください。\r"));
            Button2->setText(QStringLiteral("次へ(&N) >"));
            return;
        }
        // The system drive's root here is "/": a file directly under it is refused.
        QString root = SystemDrive;
        if (!root.endsWith(QLatin1Char('/'))) root += QLatin1Char('/');
        // The folder keeps its slash. With SystemDrive "/", "/a.xml" gives "/", which equals the
        // root and is refused, while "/data/a.xml" gives "/data/" and passes. A bare name gives an
        // empty folder, which is not compared.
        QString folder = name.left(name.lastIndexOf(QLatin1Char('/')) + 1);
        if (!folder.isEmpty() && folder == root) {
            Warn(MessageKind::Warning,
                 QStringLiteral("ｼｽﾃﾑﾄﾞﾗｲﾌﾞ(%1)直下にﾌｧｲﾙは指定できません。").arg(SystemDrive) + QStringLiteral("\r") +
                     QStringLiteral("別のﾄﾞﾗｲﾌﾞまたはﾌｫﾙﾀﾞを指定してから[次へ]をｸﾘｯｸしてください。") +
                     QStringLiteral("\r"));
            Button2->setText(QStringLiteral("次へ(&N) >"));
            return;
        }
        // Then the folder's usability, then the summary; either failing keeps the operator on
        // page4.
        if (!OutputFolderUsable(name)) {
            Button2->setText(QStringLiteral("次へ(&N) >"));
            return;
        }
        if (!BuildSummary()) {
            Button2->setText(QStringLiteral("次へ(&N) >"));
            return;
        }
        allowChange = true;
        return;
    }
    if (page == QLatin1String("page7") && HasCaller() && !BuildSummary()) return;
    allowChange = true;
}

// Bends each click on the period panel to the kind's rule. With AdjustmentEnd, an end one short of
// LastNo jumps to 15. Otherwise an end of at most 14 whose next cell is an adjustment cell moves
// onto that cell, so end 12 becomes 13 when cell 13 is one.
void TForm1::xKikanPanel3aMouseUp() {
    if (xKikanPanel3a == nullptr) return;
    const ExportFacts& f = backend_.Facts();
    if (!xKikanPanel3a->KikanMove()) xKikanPanel3a->SetStno(f.FirstPeriod);
    const PeriodRule rule = Kind().Period;
    if (rule == PeriodRule::MidYear) {
        ApplyMidYearRule(QStringLiteral("期中開始のため、計算対象期間は「通期」を設定します。\r"));
    } else if (rule == PeriodRule::AdjustmentStart) {
        const int st = xKikanPanel3a->Stno();
        if (TxKikanPanel16::IsAdjustmentCell(st) && st > 0) xKikanPanel3a->SetStno(st - 1);
    } else if (rule == PeriodRule::AdjustmentEnd) {
        const int ed = xKikanPanel3a->Edno();
        if (xKikanPanel3a->LastNo() == ed + 1)
            xKikanPanel3a->SetEdno(15);
        else if (ed <= 14 && TxKikanPanel16::IsAdjustmentCell(ed + 1))
            xKikanPanel3a->SetEdno(ed + 1);
    }
}

// Arranges page3 for the job's income kind. Kinds 1 and 2 put the income group in the period
// group's place, grey the tax-method group and preselect the first income radio. Kinds 3 and 4
// move the tax-method group up and the linkage group into its old place, and kind 4 changes the
// check box text. Any other value keeps the design layout with the period group shown.
void TForm1::ApplyIncomeKindLayout() {
    if (GroupBox3a == nullptr) return;
    // Start from the design layout: another data may have moved the groups before.
    GroupBox3a->show();
    GroupBox3c->hide();
    GroupBox3b->move(group3bHome_);
    GroupSyotokuRendo->move(groupSyotokuHome_);
    for (QWidget* w : {static_cast<QWidget*>(GroupBox3b), static_cast<QWidget*>(RadioButton3a),
                       static_cast<QWidget*>(RadioButton3b)})
        w->setEnabled(true);
    const int income = job_.IncomeKind;
    if (income < 1 || income > 4) return;
    Label3a->setText(QStringLiteral("連動情報を指定してください。"));
    checkSinkokuUtiwake->setText(QStringLiteral("「給料賃金の内訳」を始めとした情報を含める"));
    Label3b->setText(QStringLiteral("正しく指定されているか確認し、[次へ]をｸﾘｯｸしてください。"));
    GroupBox3a->hide();
    if (income <= 2) {
        GroupBox3c->move(GroupBox3a->pos());
        GroupBox3c->show();
        for (QWidget* w : {static_cast<QWidget*>(GroupBox3b), static_cast<QWidget*>(RadioButton3a),
                           static_cast<QWidget*>(RadioButton3b)})
            w->setEnabled(false);
        RadioButton3c->setChecked(true);
    } else {
        GroupSyotokuRendo->move(group3bHome_);
        GroupBox3b->move(GroupBox3a->pos());
        if (income == 4) checkSinkokuUtiwake->setText(QStringLiteral("「収入金額の内訳」を始めとした情報を含める"));
    }
}

// The start is always the data's first period. With MidYearStartType 1, an end of 7 or less
// becomes 7 and a later one 15; for example, end 5 gives 7 and end 9 gives 15. Above 1 the range
// is forced to first..15 with a notice unless it is already that. At 0 or below only the start is
// reset.
void TForm1::ApplyMidYearRule(const QString& message) {
    if (xKikanPanel3a == nullptr) return;
    const ExportFacts& f = backend_.Facts();
    TxKikanPanel16& panel = *xKikanPanel3a;
    if (panel.Stno() != f.FirstPeriod) panel.SetStno(f.FirstPeriod);
    if (f.MidYearStartType == 1) {
        if (panel.Edno() <= 7) {
            panel.SetEdno(7);
        } else {
            panel.SetStno(f.FirstPeriod);
            panel.SetEdno(15);
        }
    } else if (f.MidYearStartType > 1 && !(panel.Stno() == f.FirstPeriod && panel.Edno() == 15)) {
        panel.SetStno(f.FirstPeriod);
        panel.SetEdno(15);
        Warn(MessageKind::Information, message);
    }
}

// Turns the job's period numbers into a month date through MonthDate, from From and ClosingDay.
// START uses FirstPeriod, END the last period, and any other word gives an empty Date.
Date TForm1::PeriodDate(const QString& word) const {
    const ExportFacts& c = job_.Facts;
    if (word == QLatin1String("START")) return MonthDate(c.From, c.ClosingDay, PeriodMonthNumber(c.FirstPeriod) - 1);
    if (word != QLatin1String("END")) return Date{};
    // The last month of a year that ends before the adjustment period is the period before it.
    const int end = c.LastPeriodNumber != 15 && c.LastPeriodNumber == c.LastPeriod ? c.LastPeriod - 1 : c.LastPeriod;
    return MonthDate(c.From, c.ClosingDay, PeriodMonthNumber(end) - 1);
}

// Copies the panel's periods and the tax radio into the job before describing them, so the preview
// and the export use what page3 shows. BuildSummary calls this only when the panel exists, and
// with it page3's radios.
void TForm1::AddCalculationBlock(QStringList& lines) {
    ExportFacts& c = job_.Facts;
    c.FirstPeriod = xKikanPanel3a->Stno();
    c.LastPeriod = xKikanPanel3a->Edno();
    c.LastPeriodNumber = xKikanPanel3a->LastNo();
    c.TaxExclusive = RadioButton3a->isChecked() ? 0 : 1;
    const DateTexts dates = backend_.Dates();
    QString period = QStringLiteral(" 計算対象期間  : ") + Q(dates.Ym(PeriodDate(QStringLiteral("START"))));
    // A single-period range shows only its start month.
    if (c.FirstPeriod != c.LastPeriod) period += QStringLiteral(" ～ ") + Q(dates.YyM(PeriodDate(QStringLiteral("END"))));
    lines << QString() << QStringLiteral("【計算条件】") << period;
    // Consumption-tax kinds print no tax-method line.
    if (!Kind().ConsumptionTax)
        lines << (c.TaxExclusive != 0 ? QStringLiteral(" 消費税計算区分: 税抜き") : QStringLiteral(" 消費税計算区分: 税込み"));
}

// For income kinds 1 and 2, with their group visible, the radio choice rewrites IncomeKind, and
// Flag follows the check box. Kinds 1 to 4 index the name table; other values print an empty name.
// For consumption tax, the purchase-tax line appears only without simplified tax.
void TForm1::AddDataKindBlock(QStringList& lines) {
    const WizardKind& kind = Kind();
    ExportJob& c = job_;
    if (kind.IncomeTax) {
        if ((c.IncomeKind == 1 || c.IncomeKind == 2) && GroupBox3c != nullptr && !GroupBox3c->isHidden()) {
            if (RadioButton3c->isChecked())
                c.IncomeKind = 1;
            else if (RadioButton3d->isChecked())
                c.IncomeKind = 2;
        }
        c.Flag = checkSinkokuUtiwake != nullptr && checkSinkokuUtiwake->isChecked() ? 1 : 0;
        static const char* const kIncomeNames[] = {"営業所得用", "その他所得用", "不動産所得用", "農業所得用"};
        const QString name = c.IncomeKind >= 1 && c.IncomeKind <= 4 ? QString::fromUtf8(kIncomeNames[c.IncomeKind - 1])
                                                                    : QString();
        lines << QString() << QStringLiteral("【データ区分】") << QStringLiteral(" 所得種類      : %1").arg(name);
    } else if (kind.ConsumptionTax) {
        const QString method = c.SalesTaxMethod != 0 ? QStringLiteral("積上方式") : QStringLiteral("原則方式");
        lines << QString() << QStringLiteral("【データ区分】")
              << QStringLiteral(" 法人個人区分  : %1")
                     .arg(c.Facts.DataType == 2 ? QStringLiteral("個人") : QStringLiteral("法人"))
              << QStringLiteral(" 課税区分      : %1")
                     .arg(c.Facts.SimplifiedTax != 0 ? QStringLiteral("簡易") : QStringLiteral("原則"))
              << QStringLiteral(" 売上税額計算  : %1").arg(method);
        if (c.Facts.SimplifiedTax == 0) lines << QStringLiteral(" 仕入税額計算  : %1").arg(method);
    }
}

void TForm1::AddRestrictionBlock(QStringList& lines) {
    const ExportFacts& c = job_.Facts;
    const WizardKind& kind = Kind();
    if (kind.ConsumptionTax) {
        lines << QString() << QStringLiteral("【制約事項】")
              << QStringLiteral(" １）「課税標準額に対する消費税額の計算の特例の適用」には対応しておりません。");
        // With simplified tax only the first restriction is listed; otherwise the business prefix
        // chooses the further items.
        if (c.SimplifiedTax != 0) return;
        const QString prefix = exporter_->BusinessPrefix();
        if (prefix == QLatin1String("SY13")) {
            lines << QStringLiteral(" ２）付表２の項目⑩、⑪の金額については連動を行いません。");
            return;
        }
        lines << QStringLiteral(" ２）以下の輸入消費税区分は連動を行いません。") << QStringLiteral("       521～523　課税輸入")
              << QStringLiteral("       571～573　課税輸入返還") << QStringLiteral("       721～723　課税輸入")
              << QStringLiteral("       771～773　課税輸入返還");
        if (prefix == QLatin1String("SY26")) lines << QStringLiteral(" ３）付表２の項目⑬の金額については連動を行いません。");
    } else if (kind.CorporateStatements) {
        lines << QString() << QStringLiteral("【制約事項】")
              << QStringLiteral(" １）法人決算書＞個別注記表タブ＞テンプレートで「匠星連動」選択時に限り、")
              << QStringLiteral(" 　　個別注記表の連動を行います。");
    }
}

// Writes the summary onto page5 and also completes job_: the period fields come from the data or
// the panel, and, when run alone, Target comes from Edit4a. It returns false only when the preview
// returns nothing, and page5 then keeps its earlier text.
bool TForm1::BuildSummary() {
    const DateTexts dates = backend_.Dates();
    QStringList lines;
    lines << QStringLiteral("【連動元情報】");
    const ExportFacts& facts = job_.Facts;
    lines << QStringLiteral(" 会社名        : %1").arg(Q(facts.Name));
    // A fiscal year of 0 or less prints as "-".
    if (facts.FiscalYear <= 0)
        lines << QStringLiteral(" 会計年度      : %1 期").arg(QStringLiteral("-"));
    else
        lines << QStringLiteral(" 会計年度      : %1 期").arg(facts.FiscalYear);
    lines << QStringLiteral(" 会計期間      : %1 ～ %2").arg(Q(dates.Ymd(facts.From)), Q(dates.Ymd(facts.To)));
    AddDataKindBlock(lines);
    if (Kind().PeriodsFromData || xKikanPanel3a == nullptr) {
        const ExportFacts& f = backend_.Facts();
        job_.Facts.FirstPeriod = f.FirstPeriod;
        job_.Facts.LastPeriod = f.LastPeriod;
        job_.Facts.LastPeriodNumber = f.LastPeriodNumber;
    } else {
        AddCalculationBlock(lines);
    }
    if (!HasCaller() && Edit4a != nullptr) {
        const QString name = Edit4a->text();
        job_.Target = name.toStdString();
        lines << QString() << QStringLiteral("【中間ファイル】");
        // A name without a slash is shown under the documents folder, where OutputFolderUsable
        // also checks it.
        if (name.contains(QLatin1Char('/')))
            lines << QStringLiteral(" %1").arg(name);
        else
            lines << QStringLiteral(" %1/%2").arg(DocumentDir, name);
    }
    // What Finish will write, from the pass that makes the file.
    const std::optional<QStringList> forms = backend_.PreviewExport(job_);
    // An empty list means the exporter writes no forms, and the contents block is left out.
    if (!forms) return false;
    if (!forms->isEmpty()) {
        lines << QString() << QStringLiteral("【連動内容】");
        for (const QString& form : *forms) lines << QStringLiteral(" ") + form;
    }
    AddRestrictionBlock(lines);
    Memo5b->setPlainText(lines.join(QLatin1Char('\n')));
    return true;
}

// Checks in order that the folder exists, that a file can be made in it, that the name is not
// itself a folder, and that the backend does not refuse the target. The first failure is shown and
// false is returned. "report.xml" is checked as DocumentDir/report.xml.
bool TForm1::OutputFolderUsable(const QString& name) {
    // A bare name lands in the documents folder, as the summary shows it.
    const QString folder = name.contains(QLatin1Char('/')) ? QFileInfo(name).absolutePath() : DocumentDir;
    const QFileInfo info(folder);
    QString problem;
    if (!info.isDir())
        problem = QStringLiteral("指定されたﾌｫﾙﾀﾞが存在しません。");
    else if (!FolderWritable(folder.toStdString()))
        // Tried rather than asked: permission bits do not tell root or a read-only mount.
        problem = QStringLiteral("指定されたﾌｫﾙﾀﾞにﾌｧｲﾙを作成できません。");
    else if (QFileInfo(name.contains(QLatin1Char('/')) ? name : folder + QLatin1Char('/') + name).isDir())
        problem = QStringLiteral("指定された中間ﾌｧｲﾙ名はﾌｫﾙﾀﾞです。");
    if (problem.isEmpty()) {
        const QString target =
            name.contains(QLatin1Char('/')) ? QFileInfo(name).absoluteFilePath() : folder + QLatin1Char('/') + name;
        const QString refused = backend_.OutputTargetRefusal(target);
        if (refused.isEmpty()) return true;
        Warn(MessageKind::Warning, refused + QStringLiteral("\r") +
                                       QStringLiteral("別の中間ﾌｧｲﾙ名を指定してから[次へ]をｸﾘｯｸしてください。") +
                                       QStringLiteral("\r"));
        return false;
    }
    Warn(MessageKind::Warning, problem + QStringLiteral("\r") + folder + QStringLiteral("\r") +
                                   QStringLiteral("別のﾌｫﾙﾀﾞを指定してから[次へ]をｸﾘｯｸしてください。") +
                                   QStringLiteral("\r"));
    return false;
}

// Only the Finish step exports. It shows the progress without a cancel button, sets a wait cursor
// and counts any exception as failure. Made gives 0 and closes, with a notice only when run alone.
// Information or Interrupted gives 1 and leaves the form open. Anything else shows an error, gives
// 2 and closes.
void TForm1::Wizard1NextClick(bool finalState) {
    if (!finalState) return;
    xAnimeProgressDialog1->SetCaption(QStringLiteral("連動データの作成中"));
    xAnimeProgressDialog1->SetInfoLabel(QStringLiteral("連動データの作成中です…"));
    xAnimeProgressDialog1->SetAviFile(ProgressAnimationFile(exePath_));
    xAnimeProgressDialog1->CancelBtnShow = false;
    xAnimeProgressDialog1->Show(this);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ExportOutcome result = ExportOutcome::Failed;
    // While set, StopFromOutside leaves the close to this method.
    exporting_ = true;
    try {
        result = backend_.ExportFile(job_);
        // The linkage memo is stored back only for corporate-statement kinds, after the file was
        // written.
        if (Kind().CorporateStatements) backend_.StoreLinkageMemo();
    } catch (const std::exception&) {
        result = ExportOutcome::Failed;
    }
    exporting_ = false;
    xAnimeProgressDialog1->Hide();
    QApplication::restoreOverrideCursor();
    if (stopping_) {
        // Stopped from outside while the file was written: its result stands, nothing is shown.
        ResultCode = static_cast<int>(CallerResultFor(result));
        CloseForm();
        return;
    }
    if (EndAfterFatalError()) return;
    if (result == ExportOutcome::Made) {
        if (!HasCaller()) Warn(MessageKind::Information, QStringLiteral("中間ファイルが作成されました。\r"));
        ResultCode = 0;
        CloseForm();
    } else if (result == ExportOutcome::Information || result == ExportOutcome::Interrupted) {
        ResultCode = 1;
    } else {
        Warn(MessageKind::Error, QStringLiteral("中間ファイルの作成に失敗しました。\r"));
        ResultCode = 2;
        CloseForm();
    }
}

}  // namespace rendo::ui
