// The data selection dialog and its details, search and places boxes, offscreen over the real
// databases of a demo environment.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>

#include "acc/list/data_info_file.h"
#include "acc/records/app_context.h"
#include "acc/records/operator_settings.h"
#include "acc/road/data_opening.h"
#include "acc/road/data_verification.h"
#include "acc/store/data_module.h"
#include "acc/store/operator_settings_store.h"
#include "demo_builder.h"
#include "env/app_info.h"
#include "env/environment.h"
#include "env/product_settings.h"
#include "platform/known_folders.h"
#include "platform/scripted_user_interface.h"
#include "qt_test_app.h"
#include "session/shown_messages.h"
#include "support/schema_fixture.h"
#include "support/temp_dir.h"
#include "ui/bsdi_record_store.h"
#include "ui/data_list_kensaku_box.h"
#include "ui/data_place_box.h"
#include "ui/data_sentaku_box.h"
#include "ui/data_syosai_info_box.h"

namespace rendo::ui {
namespace {

namespace fs = std::filesystem;

// Prepared() falls back on this parameter set, which the wizard passes. With it, the list shows
// the six rows A001, M001, Z001, U001, X001 and G001. With {"SyoriType=3"} alone it shows nine, so
// the other entries narrow the list.
const std::vector<std::string> kWizardParams = {"SyoriType=3", "JyokenSet=1", "DataType=-13", "CodeType=0",
                                                "DataVerMajor=13", "FormStyle=2"};

// One demo for the whole suite; each test starts from a copy of its system database and data list.
class DataSentakuTest : public ::testing::Test {
protected:
    // The demo is built once and shared by every test. The system database is then copied aside in
    // its just-built state, so that each SetUp can put it back. Company files and data information
    // files are not restored here: tests that change them copy them back themselves.
    static void SetUpTestSuite() {
        test::TestApp();
        tmp_ = new test::TempDir();
        demo_ = new demo::DemoEnvironment(demo::BuildDemoEnvironment(tmp_->File("demo"), "Demo-Pass-16char"));
        fs::copy_file(demo_->SysDir + "/ovaccdef.fdb", tmp_->File("ovaccdef.pristine"));
    }
    // The demo was built inside tmp_'s folder, so it is deleted before the folder's owner.
    static void TearDownTestSuite() {
        delete demo_;
        delete tmp_;
    }

    // Order matters here. The demo's variables go in first, so that the settings, program folder
    // and environment read below are the demo's. The pristine system database replaces the
    // previous test's copy before anything connects to it. The test then connects and logs on as
    // the demo operator with job level 5.
    void SetUp() override {
        for (const auto& [name, value] : demo_->Variables) setenv(name.c_str(), value.c_str(), 1);
        // The context was made before the demo's program folder was named: read its settings now.
        ctx.Tool = ReadToolSettings();
        // overwrite_existing is needed because the demo's own copy is still in place from the
        // previous test or from the build.
        fs::copy_file(tmp_->File("ovaccdef.pristine"), demo_->SysDir + "/ovaccdef.fdb",
                      fs::copy_options::overwrite_existing);
        ASSERT_EQ(ReadAppInfo(ProgramFolder(), ctx.AppInfo), AppInfoResult::Read);
        CopyAppInfo(ctx.AppInfo, false, ctx.Prd);
        InitEnvironment(ctx);
        dm = std::make_unique<TDM>(ctx);
        InstallDataOpeningHooks(*dm);
        // Logging on needs this connection, since fnGetSysDef in LogOnAs reads through it.
        ASSERT_TRUE(Shown(ctx.Ui, dm->fnAccDefConnected("")));
        LogOnAs(demo::kDemoOperator, "デモ 太郎", 5);
    }
    // The system database is closed before the module goes, and the variables are unset, so the
    // next suite starts without the demo's folders.
    void TearDown() override {
        dm->IBDatabaseDEF.Close();
        dm.reset();
        for (const auto& [name, value] : demo_->Variables) unsetenv(name.c_str());
    }

    using Choice = std::optional<std::pair<std::string, std::string>>;
    // Set by OnChosen to the pair (local folder, registered folder). It stays empty when the box
    // hands nothing on. On cancel it can hold the data of the opening with an empty second member.
    Choice chosen;  // what the dialog handed on

    // The operator code is the group times 10000 plus the short code. For example, code 20 gives
    // kDemoGroup * 10000 + 20, the same form the recovery test writes back. fnGetSysDef then loads
    // that operator's stored settings, such as the sort and the last-used data, which the next
    // Prepared() picks up.
    void LogOnAs(int code, const char* name, int jobLevel) {
        ctx.Session.Operator.Code = demo::kDemoGroup * 10000 + code;
        ctx.Session.Operator.Name = name;
        ctx.Session.Operator.JobLevel = jobLevel;
        ASSERT_TRUE(Shown(ctx.Ui, fnGetSysDef(*dm)));
    }
    // Each call builds a fresh box without a parent. OpeningFolder is the operator's last-used
    // data, which cancel hands back. The callback captures this fixture, so the box must not
    // outlive the test. The parameters must be set before Prepare(), which reads the list with
    // them.
    std::unique_ptr<TDataSentakuBox> Prepared(const std::vector<std::string>& params = kWizardParams) {
        auto box = std::make_unique<TDataSentakuBox>(ctx, *dm, ctx.Session.Operator, nullptr);
        box->OpeningFolder = ctx.OpeSettings.DataDir();
        box->OnChosen = [this](const std::string& local, const std::string& registered) {
            chosen = {local, registered};
        };
        box->SetSyoriParams(params);
        box->Prepare();
        return box;
    }
    // Reads through the model, so the value is what the view shows, sort and filter applied. A
    // role that a cell does not set gives an invalid QVariant, as the plain rows' background does.
    static QVariant Cell(TDataSentakuBox& box, int row, int column, int role = Qt::DisplayRole) {
        return box.Model().index(row, column).data(role);
    }
    static QString Text(TDataSentakuBox& box, int row, int column) { return Cell(box, row, column).toString(); }
    static QString Header(TDataSentakuBox& box, int column) {
        return box.Model().headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    // Codes are in model order, so the result reflects sorting and filtering. A child row repeats
    // its parent's code, and the blank slot gives an empty string.
    static std::vector<std::string> Codes(TDataSentakuBox& box) {
        std::vector<std::string> codes;
        for (int r = 0; r < box.Model().rowCount(); ++r) codes.push_back(Text(box, r, SentakuCol::Code).toStdString());
        return codes;
    }
    // Returns the first match, or -1. With a parent and child sharing a code, the parent comes
    // first, so the child is found one row below.
    static int RowOf(TDataSentakuBox& box, const char* code) {
        for (int r = 0; r < box.Model().rowCount(); ++r)
            if (Text(box, r, SentakuCol::Code) == QString::fromUtf8(code)) return r;
        return -1;
    }
    // A failed ASSERT here ends only Pick, not the calling test. SelectCurrent acts as F12 on the
    // chosen row.
    void Pick(TDataSentakuBox& box, const char* code) {
        const int row = RowOf(box, code);
        ASSERT_GE(row, 0) << code;
        box.SetCurrentRow(row);
        box.SelectCurrent();
    }
    // "%.4d" pads the record number with zeros to four digits. For example, 2 becomes "0002",
    // giving Root/DATA/0002. The eight bytes hold four digits and the terminator with room to
    // spare.
    std::string Folder(int rec) const {
        char name[8];
        std::snprintf(name, sizeof name, "%.4d", rec);
        return demo_->Root + "/DATA/" + name;
    }
    // Returns the first field of the first row as a number, so it also reads single values such as
    // NENDO or UPDATE_LOCK. It starts a transaction only when none is open, and commits only the
    // one it started. That leaves a transaction opened by the code under test as it was.
    std::int64_t SysCount(const std::string& sql) {
        db::Query q(dm->IBDatabaseDEF, dm->IBTransactionDEF);
        const bool started = !dm->IBTransactionDEF.InTransaction();
        if (started) dm->IBTransactionDEF.StartTransaction();
        q.SQL.Add(sql);
        q.Open();
        const auto n = q.Fields(0).AsInt64();
        q.Close();
        if (started) dm->IBTransactionDEF.Commit();
        return n;
    }
    // Gives an empty string when the operator has no SYSDEF row.
    std::string StoredDataDir() {
        db::Query q(dm->IBDatabaseDEF, dm->IBTransactionDEF);
        const bool started = !dm->IBTransactionDEF.InTransaction();
        if (started) dm->IBTransactionDEF.StartTransaction();
        q.SQL.Add("SELECT DATADIR FROM SYSDEF WHERE OPCODE=" + std::to_string(ctx.Session.Operator.Code));
        q.Open();
        const std::string dir = q.Eof() ? "" : q.Fields(0).AsString();
        q.Close();
        if (started) dm->IBTransactionDEF.Commit();
        return dir;
    }

    // Shared by the whole suite and set by SetUpTestSuite, so tests must leave the demo as they
    // found it.
    static test::TempDir* tmp_;
    static demo::DemoEnvironment* demo_;
    // Members are built in declaration order. ui must exist before ctx takes it, and ctx before dm
    // is made from it. The scripted interface records messages, inputs and progress, and answers
    // from queued replies.
    ScriptedUserInterface ui;
    AppContext ctx{ui};
    std::unique_ptr<TDM> dm;
};

// Static members need these definitions outside the class.
test::TempDir* DataSentakuTest::tmp_ = nullptr;
demo::DemoEnvironment* DataSentakuTest::demo_ = nullptr;

// The wizard's conditions, labels, colours and column visibility, checked on a freshly prepared
// box.
TEST_F(DataSentakuTest, WizardConditionsRowsAndColours) {
    auto box = Prepared();
    ASSERT_TRUE(box->Initialised());
    EXPECT_EQ(box->windowTitle(), "データ選択");
    // Kinds 1 and 3 of major version 13: busy, damaged and missing rows are shown, the other kind,
    // the older version and the blank slot are not.
    EXPECT_EQ(Codes(*box), (std::vector<std::string>{"A001", "M001", "Z001", "U001", "X001", "G001"}));
    // The header text is compared exactly, trailing spaces included.
    EXPECT_EQ(Header(*box, SentakuCol::Name), "データ名  ");
    EXPECT_EQ(Text(*box, 0, SentakuCol::Nendo), "12 期");
    // The demo operator reads dates as era dates.
    EXPECT_EQ(Text(*box, 0, SentakuCol::Kikan), "令和 06/04/01 ～ 令和 07/03/31");
    EXPECT_EQ(Text(*box, 0, SentakuCol::Version), "21版");
    const int damaged = RowOf(*box, "X001");
    // A damaged row is painted red, while an ordinary row sets no background at all.
    EXPECT_EQ(qvariant_cast<QBrush>(Cell(*box, damaged, SentakuCol::Name, Qt::BackgroundRole)).color(), QColor(Qt::red));
    EXPECT_FALSE(Cell(*box, 0, SentakuCol::Name, Qt::BackgroundRole).isValid());
    // In stand-alone mode the Lock column is hidden and Shared shown; the client-mode test expects
    // the reverse.
    EXPECT_TRUE(box->DataGrid->isColumnHidden(SentakuCol::Lock));  // stand-alone
    EXPECT_FALSE(box->DataGrid->isColumnHidden(SentakuCol::Shared));
    // The model has exactly as many columns as SentakuCol names.
    EXPECT_EQ(box->Model().columnCount(), SentakuCol::Count);  // no columns kept only as storage
    EXPECT_FALSE(box->btnKensaku->isEnabled());
    EXPECT_FALSE(box->btnCloud->isVisibleTo(box.get()));
    EXPECT_FALSE(box->cmbDataPlace->isVisibleTo(box.get()));
    // A function key with no use here shows its key alone.
    EXPECT_EQ(box->btnF[1]->text(), "F1:");
    // The F12 label follows the current row: a damaged row cannot be chosen, so its label loses
    // the action text.
    box->SetCurrentRow(damaged);
    EXPECT_EQ(box->btnF12->text(), "F12:");
    box->SetCurrentRow(0);
    EXPECT_EQ(box->btnF12->text(), "F12:選択");

    // Without conditions every row shows; the row waiting for an update is grey.
    auto all = Prepared({"SyoriType=3"});
    // Without conditions, nine rows show, the last being the blank slot with an empty code.
    EXPECT_EQ(Codes(*all), (std::vector<std::string>{"A001", "M001", "Z001", "U001", "X001", "K001", "G001", "O001", ""}));
    EXPECT_EQ(qvariant_cast<QBrush>(Cell(*all, RowOf(*all, "O001"), SentakuCol::Name, Qt::ForegroundRole)).color(),
              QColor(Qt::gray));
    // The blank slot's period shows only the separator, and its year is empty.
    EXPECT_EQ(Text(*all, 8, SentakuCol::Kikan), "～");
    EXPECT_EQ(Text(*all, 8, SentakuCol::Nendo), "");
}

// Each sort column maps to a kind and back again, so a stored kind reopens on the same column.
TEST(DataSentakuColumns, HeadersAskForTheListsSortKinds) {
    const std::pair<int, int> columnKinds[] = {{SentakuCol::No, 1},     {SentakuCol::Code, 7},   {SentakuCol::Name, 2},
                                               {SentakuCol::Nendo, 3},  {SentakuCol::Kikan, 4},  {SentakuCol::Folder, 5},
                                               {SentakuCol::Version, 6}};
    for (const auto& [column, kind] : columnKinds) {
        EXPECT_EQ(SortKindOfColumn(column), kind) << column;
        EXPECT_EQ(ColumnOfSortKind(kind), column) << kind;
    }
    // Cloud is not a sort column: it maps to kind 1, the list order, which round-trips to No
    // rather than to Cloud.
    EXPECT_EQ(SortKindOfColumn(SentakuCol::Cloud), 1);  // sorts nothing: list order
}

// Each button must add exactly one message, with the text given next to it.
TEST_F(DataSentakuTest, SharedAndCloudButtonsSayTheyAreNotHere) {
    auto box = Prepared();
    const std::pair<QPushButton*, const char*> buttons[] = {
        {box->btnSharedGet, "共有データの受信はこのプログラムでは行えません。"},
        {box->btnSharedPut, "共有データへの送信はこのプログラムでは行えません。"},
        {box->btnCloud, "クラウド共有データの送受信はこのプログラムでは行えません。"},
    };
    // Counting before and after catches a button that says nothing or says it twice.
    for (const auto& [button, text] : buttons) {
        const std::size_t before = ui.Messages().size();
        button->click();
        ASSERT_EQ(ui.Messages().size(), before + 1) << text;
        EXPECT_EQ(ui.Messages().back().text, text);
    }
}

// The sort is saved when the box closes and read back per operator at the next Prepared(). The
// fixture's restored system database keeps it from reaching other tests.
TEST_F(DataSentakuTest, SortingBothWaysIsStoredPerOperator) {
    {
        auto box = Prepared();
        // The first sort on a column is ascending, marked with the up triangle.
        box->SortByColumn(SentakuCol::Code);
        EXPECT_EQ(Codes(*box), (std::vector<std::string>{"A001", "G001", "M001", "U001", "X001", "Z001"}));
        EXPECT_EQ(Header(*box, SentakuCol::Code), "コード▲");
        // Emitting the header's click on the sorted column flips it to descending.
        box->DataGrid->horizontalHeader()->sectionClicked(SentakuCol::Code);  // the same header flips it
        EXPECT_TRUE(box->Descending());
        EXPECT_EQ(Codes(*box), (std::vector<std::string>{"Z001", "X001", "U001", "M001", "G001", "A001"}));
        EXPECT_EQ(Header(*box, SentakuCol::Code), "コード▼");
        // A column without a sort kind leaves both the column and the direction as they were.
        box->SortByColumn(SentakuCol::Cloud);  // not a sort column
        EXPECT_EQ(box->SortCol(), SentakuCol::Code);
        box->reject();
    }
    auto again = Prepared();
    EXPECT_EQ(again->SortCol(), SentakuCol::Code);
    EXPECT_TRUE(again->Descending());
    EXPECT_EQ(Codes(*again).front(), "Z001");
    again->reject();

    // Operator 20 has no stored sort, so its list keeps list order with SortCol 0.
    LogOnAs(20, "入力 花子", 1);  // another operator keeps the list order
    auto other = Prepared();
    EXPECT_EQ(other->SortCol(), 0);
    EXPECT_EQ(Codes(*other).front(), "A001");
}

// Children come from CHILD_DATALIST rows and are placed under the row whose REC they name.
TEST_F(DataSentakuTest, SortingKeepsChildrenUnderTheirParentsWithoutReadingAgain) {
    // REC 2 is M001's row, so this child shows right under M001.
    test::Exec(dm->IBDatabaseDEF,
               "INSERT INTO CHILD_DATALIST(GROUPID,REC,ROWNO,DATACODE,ENTTEXT,PASNAME,GASSAN) VALUES(10000,2,1,"
               "'M001','分院','/nowhere/0002/BUNIN',10)");
    // REC 99 has no parent row in the list, so this child is not shown: only one extra M001
    // appears.
    test::Exec(dm->IBDatabaseDEF,
               "INSERT INTO CHILD_DATALIST(GROUPID,REC,ROWNO,DATACODE,ENTTEXT,PASNAME,GASSAN) VALUES(10000,99,1,"
               "'Q001','親なし','/nowhere/0099/X',10)");
    auto box = Prepared();
    EXPECT_EQ(Codes(*box), (std::vector<std::string>{"A001", "M001", "M001", "Z001", "U001", "X001", "G001"}));
    const int child = RowOf(*box, "M001") + 1;
    // A child row leaves the number column empty and writes its row number, 1, as "01" before its
    // entry text.
    EXPECT_EQ(Text(*box, child, SentakuCol::No), "");
    EXPECT_EQ(Text(*box, child, SentakuCol::Name), "01 分院");
    // What was read is sorted again: a row deleted meanwhile stays until the list is read again.
    test::Exec(dm->IBDatabaseDEF, "DELETE FROM DATALIST WHERE REC=1");
    // Two calls are needed: the box starts in list order, the first call sorts ascending and the
    // second flips to descending.
    box->SortByColumn(SentakuCol::Code);
    box->SortByColumn(SentakuCol::Code);
    // A001 is still there although its row was deleted, and the child stays right after its parent
    // at index 4.
    EXPECT_EQ(Codes(*box), (std::vector<std::string>{"Z001", "X001", "U001", "M001", "M001", "G001", "A001"}));
    EXPECT_EQ(Text(*box, 4, SentakuCol::Name), "01 分院");
    // Reading again drops the deleted A001, so descending order now ends with G001.
    box->LoadList();
    EXPECT_EQ(Codes(*box).back(), "G001");
}

// Both run modes are checked because they swap the Lock and Shared columns, which changes the
// total width.
TEST_F(DataSentakuTest, EveryColumnAndTheLongestHintFitAtTheDefaultSize) {
    for (const RunMode runMode : {RunMode::StandAlone, RunMode::Client}) {
        SCOPED_TRACE("run mode " + std::to_string(static_cast<int>(runMode)));
        ctx.RunMode = runMode;
        auto box = Prepared();
        // Column widths settle only once the box is shown and pending events have run.
        box->show();
        QApplication::processEvents();
        int columns = 0;
        for (int c = 0; c < SentakuCol::Count; ++c)
            if (!box->DataGrid->isColumnHidden(c)) columns += box->DataGrid->columnWidth(c);
        // The visible columns must fit the viewport, so no horizontal scroll bar appears.
        EXPECT_LE(columns, box->DataGrid->viewport()->width());
        EXPECT_FALSE(box->DataGrid->horizontalScrollBar()->isVisible());
        EXPECT_EQ(box->DataGrid->columnWidth(SentakuCol::Code), 70);
        EXPECT_EQ(box->DataGrid->columnWidth(SentakuCol::Folder), 200);
        // The era period is measured, not cut.
        const QFontMetrics metrics(box->DataGrid->font());
        EXPECT_GE(box->DataGrid->columnWidth(SentakuCol::Kikan),
                  metrics.horizontalAdvance(Text(*box, 0, SentakuCol::Kikan)));
        // A long folder is elided in its middle and shown whole as the cell's tip.
        EXPECT_EQ(Cell(*box, 0, SentakuCol::Folder, Qt::ToolTipRole).toString().toStdString(), Folder(1));
        // Every widget carrying a longHint property gets its hint placed in lblHint in turn. The
        // label must be tall enough for that hint at its current width.
        for (QWidget* w : box->findChildren<QWidget*>()) {
            const QString hint = w->property("longHint").toString();
            if (hint.isEmpty()) continue;
            box->lblHint->setText(hint);
            EXPECT_LE(box->lblHint->heightForWidth(box->lblHint->width()), box->lblHint->height())
                << w->objectName().toStdString();
        }
        // Each run mode closes its box before the next is prepared.
        box->reject();
    }
    ctx.RunMode = RunMode::StandAlone;
}

// Changing the year in the company database shows whether the refresh reads the data itself. The
// list and the information file still say 12 until then.
TEST_F(DataSentakuTest, RefreshReadsTheDataItselfAndCanBeCancelled) {
    const std::string infoPath = DataInfoFilePath(Folder(2), "ovacc.fdb");
    // The file is kept whole here so that the end of the test can write it back.
    const TDataInfomationRec kept = ReadDataInfoFile(infoPath);
    EXPECT_EQ(kept.EditionName, "21版");  // the demo writes the whole file
    auto company = [&](const std::string& sql) { test::Exec(*test::OpenDatabase(Folder(2) + "/ovacc.fdb"), sql); };
    company("UPDATE ACCDEF1 SET NENDO=13 WHERE REC=1");
    auto box = Prepared();
    box->show();
    const int row = RowOf(*box, "M001");
    box->btnRefresh->setFocus();

    // The first refresh confirms with OK but finds the progress cancelled. The row stays at year
    // 12, the progress is down, and focus returns to the list.
    ui.QueueAnswer(ModalResult::Ok);
    ui.SetProgressCancelled(true);
    box->btnRefresh->click();
    EXPECT_EQ(ui.Messages().back().text, "データリストの更新を行います。\rよろしいですか？");
    EXPECT_EQ(Text(*box, row, SentakuCol::Nendo), "12 期");
    EXPECT_FALSE(ui.ProgressVisible());
    EXPECT_EQ(box->focusWidget(), box->DataGrid);

    // The second refresh runs through. The row, the data list and the information file all take
    // year 13 from the company database.
    ui.SetProgressCancelled(false);
    ui.QueueAnswer(ModalResult::Ok);
    box->btnRefresh->setFocus();
    box->btnRefresh->click();
    EXPECT_EQ(ui.ProgressCaption(), "更新中");
    EXPECT_EQ(Text(*box, RowOf(*box, "M001"), SentakuCol::Nendo), "13 期");
    EXPECT_EQ(Text(*box, RowOf(*box, "M001"), SentakuCol::Version), "21版");
    EXPECT_EQ(SysCount("SELECT NENDO FROM DATALIST WHERE REC=2"), 13);
    EXPECT_EQ(ReadDataInfoFile(infoPath).Nendo, 13);
    EXPECT_EQ(box->focusWidget(), box->DataGrid);
    box->hide();

    // The company database and the information file are put back, since the fixture restores only
    // the system database.
    company("UPDATE ACCDEF1 SET NENDO=12 WHERE REC=1");
    ASSERT_TRUE(WriteDataInfoFile(infoPath, "", kept));
}

// Keys typed on the list collect in lblSearchText and are applied when FinishSearch runs, which
// the timer would otherwise trigger.
TEST_F(DataSentakuTest, IncrementalSearchOnTheCode) {
    auto box = Prepared();
    box->show();
    box->SetCurrentRow(0);
    // Lower-case "m0" finds M001, so the match ignores case.
    QTest::keyClicks(box->DataGrid, "m0");
    EXPECT_TRUE(box->lblSearchText->isVisible());
    EXPECT_EQ(box->lblSearchText->text(), "m0");
    EXPECT_TRUE(box->SearchTimer().isActive());
    // After two keys the timer waits 1000 ms. A later single key waits 500 ms, so the interval is
    // not fixed.
    EXPECT_EQ(box->SearchTimer().interval(), 1000);
    box->FinishSearch();
    EXPECT_EQ(box->CurrentRow(), RowOf(*box, "M001"));
    EXPECT_FALSE(box->lblSearchText->isVisible());
    // From the row after the current one, wrapping to the top.
    box->SetCurrentRow(RowOf(*box, "X001"));
    box->TypeSearchKey("A");
    EXPECT_EQ(box->SearchTimer().interval(), 500);
    box->FinishSearch();
    EXPECT_EQ(box->CurrentRow(), 0);
    // Keys beyond eight are taken but no longer shown.
    for (const char* k : {"1", "2", "3", "4", "5", "6", "7", "8"}) box->TypeSearchKey(k);
    box->TypeSearchKey("9");
    EXPECT_EQ(box->lblSearchText->text(), "12345678");
    box->FinishSearch();
    box->hide();
}

// Each refused row leaves the box open with result 0 and nothing handed on.
TEST_F(DataSentakuTest, RefusedRowsKeepTheDialogOpen) {
    auto box = Prepared();

    // U001 is marked as in use by operator 20. Its state box has ten lines, holding the folder,
    // the operator's code and name, and the refusal.
    Pick(*box, "U001");  // in use by operator 20
    ASSERT_EQ(ui.Messages().size(), 1u);
    const auto& state = ui.Messages()[0];
    EXPECT_EQ(state.caption, "選択データの状態");
    ASSERT_EQ(state.lines.size(), 10u);
    EXPECT_EQ(state.lines[1].text, "　" + Folder(4));
    EXPECT_EQ(state.lines[4].text, "　20");
    EXPECT_EQ(state.lines[7].text, "　入力 花子");
    EXPECT_EQ(state.lines[8].text, "このデータは使用中のため処理が行えません。");
    // The refusal line carries its own colour value alongside the text.
    EXPECT_EQ(state.lines[8].color, 0x0000FFu);
    EXPECT_EQ(state.lines[9].text, "前回、異常終了した場合は情報ボタンを押してデータの状態を回復して下さい。");

    // G001's folder does not exist, which gives a single warning.
    Pick(*box, "G001");  // the folder is gone
    ASSERT_EQ(ui.Messages().size(), 2u);
    EXPECT_EQ(ui.Messages()[1].text, "このフォルダには財務データがありません。\r");
    EXPECT_EQ(ui.Messages()[1].kind, MessageKind::Warning);

    // A damaged row is not acted on at all: the message count stays at two.
    Pick(*box, "X001");  // damaged: F12 reads "F12:" and nothing happens
    EXPECT_EQ(ui.Messages().size(), 2u);

    EXPECT_EQ(box->result(), 0);
    EXPECT_FALSE(chosen.has_value());
}

// A company database that cannot be opened is put to the verification: one box whatever it finds,
// the dialog stays open, and a damaged data's row is marked so.
TEST_F(DataSentakuTest, DatabaseThatCannotBeOpenedIsVerifiedOneBoxOnly) {
    const std::string file = Folder(2) + "/ovacc.fdb";
    const std::string kept = tmp_->File("ovacc.kept");
    fs::copy_file(file, kept, fs::copy_options::overwrite_existing);
    const std::string info = DataInfoFilePath(Folder(2), "ovacc.fdb");
    const std::string keptInfo = tmp_->File("ovacc.ini.kept");
    fs::copy_file(info, keptInfo, fs::copy_options::overwrite_existing);
    // The destructor copies the kept files back even when an ASSERT ends the test early. The
    // error_code overload keeps a failed copy from throwing out of it.
    struct Restore {
        std::vector<std::pair<std::string, std::string>> files;
        ~Restore() {
            std::error_code ec;
            for (const auto& [from, to] : files) fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
        }
    } restore{{{kept, file}, {keptInfo, info}}};
    // Without the check procedure installed and the group set, an unopenable database would not be
    // verified.
    InstallDataCheckProc(*dm);  // as the wizard does at start-up
    ctx.SysDef.GroupId = demo::kDemoGroup;  // as the logon sets it

    // Each case spoils the company file in one way and names the start of the single error box it
    // expects, and whether the data is then marked damaged.
    const struct {
        const char* label;
        std::function<void()> spoil;
        const char* box;  // the start of the one box
        bool damaged;
    } cases[] = {
        // An I/O error says nothing about damage (a file held elsewhere gives it too).
        {"truncated", [&] { fs::resize_file(file, 8192); }, "ユーザーデータベースの接続処理に失敗しました。", false},
        {"overwritten", [&] { test::WriteBytes(file, std::string(16384, 'x')); },
         "データ検証の結果、このデータは破損している恐れがあります。", true},
    };
    // Every case starts again from the kept copy, so the first case's damage does not carry into
    // the second.
    for (const auto& c : cases) {
        fs::copy_file(kept, file, fs::copy_options::overwrite_existing);
        c.spoil();
        const std::size_t before = ui.Messages().size();
        auto box = Prepared();
        Pick(*box, "M001");
        ASSERT_EQ(ui.Messages().size(), before + 1) << c.label;
        const MessageRequest& said = ui.Messages().back();
        EXPECT_EQ(said.kind, MessageKind::Error) << c.label;
        // rfind with position 0 tests that the message text starts with the expected opening.
        EXPECT_EQ(said.text.rfind(c.box, 0), 0u) << c.label << ": " << said.text;
        EXPECT_EQ(box->result(), 0) << c.label;
        EXPECT_FALSE(chosen.has_value()) << c.label;
        // A damaged verdict shows both in the data list, as DATA_STATUS 1, and in the information
        // file. An I/O failure leaves both unmarked.
        EXPECT_EQ(SysCount("SELECT COUNT(*) FROM DATALIST WHERE REC=2 AND DATA_STATUS=1"), c.damaged ? 1 : 0) << c.label;
        EXPECT_EQ(ReadDataInfoFile(info).State == DataState::Damaged, c.damaged) << c.label;
    }
}

// Three wrong entries use up the tries: three inputs, each limited to 8 characters, the third with
// an alert prompt, then one mismatch message. Nothing is chosen.
TEST_F(DataSentakuTest, PasswordIsAskedAndTheChoiceStored) {
    auto box = Prepared();
    for (const char* entry : {"wrong1", "wrong2", "wrong3"}) ui.QueueInput(std::string(entry));
    Pick(*box, "Z001");
    ASSERT_EQ(ui.Inputs().size(), 3u);
    EXPECT_EQ(ui.Inputs()[0].maxLength, 8u);
    EXPECT_TRUE(ui.Inputs()[2].promptAlert);
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].lines.at(0).text, "このデータに設定されている「パスワード」と一致しませんでした。");
    EXPECT_EQ(box->result(), 0);

    // One wrong entry followed by the right one is enough. The box closes with 1, hands Folder(3)
    // as both members, and stores it as the operator's last-used data.
    ui.QueueInput(std::string("nope"));
    ui.QueueInput(std::string(demo::kDemoDataPassword));
    Pick(*box, "Z001");
    EXPECT_EQ(box->result(), 1);
    EXPECT_EQ(chosen, (Choice(std::in_place, Folder(3), Folder(3))));
    EXPECT_EQ(StoredDataDir(), Folder(3));  // the operator's last-used data
    // The password must appear in no message text.
    for (const auto& m : ui.Messages()) EXPECT_EQ(m.text.find(demo::kDemoDataPassword), std::string::npos);
}

// SetUp logs on with Folder(1) as the last-used data, which is what cancel hands back.
TEST_F(DataSentakuTest, CancelRestoresTheDataOfTheOpening) {
    ASSERT_EQ(ctx.OpeSettings.DataDir(), Folder(1));
    {
        auto box = Prepared();
        Pick(*box, "G001");  // refused: nothing changes
        EXPECT_FALSE(chosen.has_value());
        // Reject gives result 2 and hands back the data of the opening with an empty registered
        // folder.
        box->reject();
        EXPECT_EQ(box->result(), 2);
        EXPECT_EQ(chosen, (Choice(std::in_place, Folder(1), "")));
    }
    chosen.reset();
    // A fresh scripted interface clears the recorded messages, so the counts below start from
    // zero.
    ui = ScriptedUserInterface{};
    // Moving the company file away makes the data of the opening look deleted. It is moved back
    // before any ASSERT can end the test.
    fs::rename(Folder(1) + "/ovacc.fdb", Folder(1) + "/ovacc.moved");
    auto box = Prepared();
    box->reject();
    fs::rename(Folder(1) + "/ovacc.moved", Folder(1) + "/ovacc.fdb");
    // Cancel with the opening's data gone shows one information message and hands nothing on.
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].text, "前回、選択したデータは削除されています。\r");
    EXPECT_EQ(ui.Messages()[0].kind, MessageKind::Information);
    EXPECT_EQ(box->result(), 2);
    EXPECT_FALSE(chosen.has_value());
}

// RunSyori runs the box modally. The single-shot timers act inside that modal loop, and their
// effects are checked after it returns.
TEST_F(DataSentakuTest, LauncherRunsTheDialogModally) {
    TSyoriKidou launcher(ui);
    RegisterDataSentakuBox(launcher, ctx, *dm, ctx.Session.Operator, nullptr,
                           [this](const std::string& local, const std::string& registered) {
                               chosen = {local, registered};
                           });
    bool seen = false;
    // A zero-delay timer fires once the modal loop starts, when the box is the active modal
    // widget.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<TDataSentakuBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen = true;
        EXPECT_EQ(box->Params().FormStyle, 2);
        EXPECT_EQ(box->focusWidget(), box->DataGrid);
        EXPECT_EQ(box->CurrentRow(), 0);  // the data of the opening
        box->SetCurrentRow(RowOf(*box, "M001"));
        // Return on the list chooses M001, so RunSyori returns 1 and Folder(2) is handed on.
        QTest::keyClick(box->DataGrid, Qt::Key_Return);
    });
    EXPECT_EQ(launcher.RunSyori(kDataSentakuProcess, 1, WizardDataSentakuParams(1, "13")), 1);
    EXPECT_TRUE(seen);
    EXPECT_EQ(chosen, (Choice(std::in_place, Folder(2), Folder(2))));
    chosen.reset();

    // Escape cancels with 2. The data handed back is now Folder(2), because the previous choice
    // was stored as last used.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<TDataSentakuBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        QTest::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_EQ(launcher.RunSyori(kDataSentakuProcess, 1, WizardDataSentakuParams(1, "13")), 2);
    EXPECT_EQ(chosen, (Choice(std::in_place, Folder(2), "")));  // back to the data chosen last
}

// The details box shows the no-data texts for a row without a folder, and hides OK and recovery.
TEST_F(DataSentakuTest, DetailsOfARowWithoutData) {
    auto box = Prepared();
    TDataSyosaiInfoBox& details = *box->SyosaiBox();
    details.SetRow(*box->RowAt(RowOf(*box, "G001")), true);
    EXPECT_EQ(details.lblState->text(), "－");
    for (QLabel* l : {details.lblCode, details.lblKind, details.lblCompany, details.lblKana, details.lblNendo,
                      details.lblKikan, details.lblTantou, details.lblBumon, details.lblSiten})
        EXPECT_EQ(l->text(), "設定なし") << l->objectName().toStdString();
    EXPECT_EQ(details.lblSiwake->text(), "0件");
    EXPECT_FALSE(details.btnOK->isVisibleTo(&details));
    EXPECT_FALSE(details.chkRecover->isVisibleTo(&details));
    EXPECT_EQ(details.btnRebuild->text(), "F7:");

    // Filling the same box from row 0 replaces every field and brings OK and the rebuild label
    // back.
    details.SetRow(*box->RowAt(0), true);
    EXPECT_EQ(details.lblState->text(), "－");
    EXPECT_EQ(details.lblCode->text(), "A001");
    EXPECT_EQ(details.lblKind->text(), "法人");
    EXPECT_EQ(details.lblNendo->text(), "12期");
    EXPECT_EQ(details.lblKikan->text(), "令和 06/04/01 ～ 令和 07/03/31");  // the operator reads era dates
    EXPECT_EQ(details.edtDataName->text(), "連動商事株式会社");
    EXPECT_TRUE(details.btnOK->isVisibleTo(&details));
    EXPECT_EQ(details.btnRebuild->text(), "F7:再構築");

    // An empty display name asks for the company name and keeps the box open.
    details.edtDataName->setText(QStringLiteral("　 "));
    // The queued Yes puts the company name into the edit, and the box stays open with result 0.
    ui.QueueAnswer(ModalResult::Yes);
    details.OkClick();
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages().back().text, "データリスト名が入力されていません。会社名を設定しますか？");
    EXPECT_EQ(details.edtDataName->text(), "連動商事株式会社");
    EXPECT_EQ(details.result(), 0);
}

// The rebuild asks first, then works under its progress, which is down again when it tells the result.
TEST_F(DataSentakuTest, RebuildAsksThenWorksUnderItsProgress) {
    auto box = Prepared();
    TDataSyosaiInfoBox& details = *box->SyosaiBox();
    details.SetRow(*box->RowAt(0), true);
    ASSERT_TRUE(details.btnRebuild->isEnabled());
    const std::size_t before = ui.Messages().size();
    // Answering No ends the rebuild after its question, without showing a progress.
    ui.QueueAnswer(ModalResult::No);
    details.Rebuild();
    ASSERT_EQ(ui.Messages().size(), before + 1);
    EXPECT_EQ(ui.Messages().back().text.rfind("データの再構築を行いますか？", 0), 0u);
    EXPECT_EQ(ui.ProgressShownCount(), 0);

    // Answering Yes adds two messages, ending with the result. The result message must not sit
    // behind a progress, which was shown once under its caption and is down again.
    ui.QueueAnswer(ModalResult::Yes);
    details.Rebuild();
    ASSERT_EQ(ui.Messages().size(), before + 3);
    EXPECT_EQ(ui.Messages().back().text, "データの再構築は適正に行われました。");
    EXPECT_FALSE(ui.MessageBehindProgress(before + 2));
    EXPECT_EQ(ui.ProgressShownCount(), 1);
    EXPECT_EQ(ui.ProgressCaption(), "再構築中");
    EXPECT_FALSE(ui.ProgressVisible());
    EXPECT_TRUE(details.Rebuilt());
}

// The read-only check is enabled only from version 12.0.0. 11.9.9 leaves it disabled, while the
// update lock is enabled in both.
TEST_F(DataSentakuTest, ReadOnlyMarkFromVersion12) {
    auto box = Prepared();
    const std::string infoPath = DataInfoFilePath(Folder(1), "ovacc.fdb");
    const TDataInfomationRec kept = ReadDataInfoFile(infoPath);
    struct Case {
        int major, minor1, minor2;
        bool enabled;
    };
    for (const Case c : {Case{11, 9, 9, false}, Case{12, 0, 0, true}}) {
        TDataInfomationRec info = kept;
        info.VerMajor = c.major;
        info.VerMinor1 = c.minor1;
        info.VerMinor2 = c.minor2;
        // SetRow reads the information file afresh, so each version is written before the row is
        // set.
        ASSERT_TRUE(WriteDataInfoFile(infoPath, "", info));
        box->SyosaiBox()->SetRow(*box->RowAt(0), true);
        EXPECT_EQ(box->SyosaiBox()->chkReadOnly->isEnabled(), c.enabled) << c.major << "." << c.minor1;
        EXPECT_TRUE(box->SyosaiBox()->chkUpdateLock->isEnabled());
    }
    ASSERT_TRUE(WriteDataInfoFile(infoPath, "", kept));
}

// The details box, shown by "情報", answered by `act` once it is up.
void WithDetails(TDataSentakuBox& box, const std::function<void(TDataSyosaiInfoBox&)>& act) {
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* details = qobject_cast<TDataSyosaiInfoBox*>(QApplication::activeModalWidget());
        ASSERT_NE(details, nullptr);
        seen = true;
        act(*details);
    });
    box.btnInfo->click();
    EXPECT_TRUE(seen);
}

TEST_F(DataSentakuTest, ANewNameAndTheUpdateLockStick) {
    const std::string infoPath = DataInfoFilePath(Folder(2), "ovacc.fdb");
    const TDataInfomationRec kept = ReadDataInfoFile(infoPath);
    const std::string company = Folder(2) + "/ovacc.fdb";
    // Sets the name and update lock through the details' OK, as an operator would.
    auto edit = [&](TDataSentakuBox& box, const QString& name, bool lock) {
        box.SetCurrentRow(RowOf(box, "M001"));
        WithDetails(box, [&](TDataSyosaiInfoBox& d) {
            d.edtDataName->setText(name);
            d.chkUpdateLock->setChecked(lock);
            d.btnOK->click();
        });
    };
    auto box = Prepared();
    edit(*box, QStringLiteral("健康会（本院）"), true);
    // Any message at all fails the test, each reported with its text.
    for (const auto& m : ui.Messages()) ADD_FAILURE() << m.text;
    // The row, the data list, the folder's information and the data itself say the same.
    const int row = RowOf(*box, "M001");
    EXPECT_EQ(Text(*box, row, SentakuCol::Name), "健康会（本院）");
    EXPECT_EQ(box->RowAt(row)->UpdateLock, 1);
    EXPECT_EQ(SysCount("SELECT UPDATE_LOCK FROM DATALIST WHERE REC=2"), 1);
    EXPECT_EQ(ReadDataInfoFile(infoPath).DataName, "健康会（本院）");
    EXPECT_EQ(ReadDataInfoFile(infoPath).UpdateLock, 1);
    EXPECT_EQ(test::QueryInt64(company, "SELECT DATALOCK FROM ACCDEF1 WHERE REC=1"), 1);
    box->reject();

    // The next opening shows them, and a refresh reads them back from the data.
    auto again = Prepared();
    EXPECT_EQ(Text(*again, RowOf(*again, "M001"), SentakuCol::Name), "健康会（本院）");
    again->SetCurrentRow(RowOf(*again, "M001"));
    WithDetails(*again, [](TDataSyosaiInfoBox& d) {
        EXPECT_EQ(d.edtDataName->text(), "健康会（本院）");
        EXPECT_TRUE(d.chkUpdateLock->isChecked());
        d.btnCancel->click();
    });
    // The refresh reads the name and lock back from the data, so they survive it.
    ui.QueueAnswer(ModalResult::Ok);
    again->btnRefresh->click();
    EXPECT_EQ(Text(*again, RowOf(*again, "M001"), SentakuCol::Name), "健康会（本院）");
    EXPECT_EQ(again->RowAt(RowOf(*again, "M001"))->UpdateLock, 1);

    // Back as the demo has it, by the same road.
    edit(*again, QString::fromStdString(kept.DataName), false);
    EXPECT_EQ(test::QueryInt64(company, "SELECT DATALOCK FROM ACCDEF1 WHERE REC=1"), 0);
    EXPECT_EQ(ReadDataInfoFile(infoPath).DataName, kept.DataName);
    ASSERT_TRUE(WriteDataInfoFile(infoPath, "", kept));
}

TEST_F(DataSentakuTest, DataLeftInUseIsRecoveredAndPicked) {
    // A wizard of operator 10 opened DATA/0001 and was killed.
    ASSERT_TRUE(Shown(ctx.Ui, dm->fnAccDatConnected("", Folder(1), DataMark::InUse)));
    dm = std::make_unique<TDM>(ctx);
    InstallDataOpeningHooks(*dm);
    ASSERT_TRUE(Shown(ctx.Ui, dm->fnAccDefConnected("")));

    auto box = Prepared();
    // The marked data is refused with the state box.
    Pick(*box, "A001");
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].caption, "選択データの状態");
    EXPECT_EQ(box->result(), 0);

    // Operator 10 may recover the data of its own run; the row then can be picked.
    WithDetails(*box, [](TDataSyosaiInfoBox& d) {
        EXPECT_EQ(d.lblState->text(), "使用中");
        ASSERT_TRUE(d.chkRecover->isVisible());
        EXPECT_TRUE(d.edtDataName->isReadOnly());
        EXPECT_FALSE(d.chkUpdateLock->isEnabled());
        d.chkRecover->setChecked(true);
        d.btnOK->click();
    });
    EXPECT_EQ(ReadDataInfoFile(DataInfoFilePath(Folder(1), "ovacc.fdb")).State, DataState::Free);
    EXPECT_EQ(box->focusWidget(), box->DataGrid);  // keys go to the list again
    Pick(*box, "A001");
    EXPECT_EQ(box->result(), 1);
    EXPECT_EQ(chosen.value().first, Folder(1));
    // After recovery the data connects and reads its company name, and it is released with its
    // mark cleared.
    ASSERT_TRUE(Shown(ctx.Ui, dm->fnAccDatConnected("", Folder(1), DataMark::InUse)));
    ASSERT_TRUE(Shown(ctx.Ui, dm->fnGetAccInfo()));
    EXPECT_EQ(ctx.AccInf.SHOUGOU, "連動商事株式会社");
    Shown(ctx.Ui, dm->AccDatRelease(Folder(1), DataUnmark::Clear, DataListUpdate::Skip));
}

// Operator 10 with job level 5 is not offered recovery of operator 20's data. Operator 11 with job
// level 9 is offered it.
TEST_F(DataSentakuTest, AnotherOperatorsDataIsRecoveredOnlyByAnAdministrator) {
    auto box = Prepared();
    box->SetCurrentRow(RowOf(*box, "U001"));
    WithDetails(*box, [](TDataSyosaiInfoBox& d) {
        EXPECT_FALSE(d.chkRecover->isVisible());
        EXPECT_FALSE(d.edtDataName->isReadOnly());
        d.btnCancel->click();
    });
    LogOnAs(11, "管理者", 9);
    const std::string infoPath = DataInfoFilePath(Folder(4), "ovacc.fdb");
    auto admin = Prepared();
    admin->SetCurrentRow(RowOf(*admin, "U001"));
    WithDetails(*admin, [](TDataSyosaiInfoBox& d) {
        EXPECT_TRUE(d.chkRecover->isVisible());
        d.chkRecover->setChecked(true);
        d.btnOK->click();
    });
    EXPECT_EQ(ReadDataInfoFile(infoPath).State, DataState::Free);
    // Back as the demo has it.
    WriteDataStateFile(infoPath, DataState::InUse, demo::kDemoGroup * 10000 + 20, "入力 花子", false);
}

TEST_F(DataSentakuTest, HistoryAndSizeMemoryInTheCompanyDatabase) {
    ASSERT_TRUE(Shown(ctx.Ui, dm->fnAccDatConnected("", Folder(2), DataMark::Leave)));
    ctx.SysDef.ComputerName = "PC-DEMO";
    TBSDIRecordStore store(*dm);
    // Joins each row's fields with commas and ends each row with ";". An empty or null field shows
    // as nothing between commas.
    auto text = [&](const std::string& sql) {
        db::Query q(dm->IBDatabaseDAT, dm->IBTransactionDAT);
        const bool started = !dm->IBTransactionDAT.InTransaction();
        if (started) dm->IBTransactionDAT.StartTransaction();
        q.SQL.Add(sql);
        q.Open();
        std::string s;
        for (; !q.Eof(); q.Next()) {
            for (std::size_t i = 0; i < q.FieldCount(); ++i) s += (i ? "," : "") + q.Fields(i).AsString();
            s += ";";
        }
        q.Close();
        if (started) dm->IBTransactionDAT.Commit();
        return s;
    };
    // The object name is the key of the size row. ProcRireki and SizeMemory turn on the history
    // and the size store.
    auto dialog = [&](TBSDI& box) {
        box.setObjectName(QStringLiteral("TestForm"));
        box.setWindowTitle(QStringLiteral("テスト画面"));
        box.Store = &store;
        box.ProcRireki = box.SizeMemory = true;
    };
    // Sorted by opening time, so the rows read oldest first.
    const std::string history = "SELECT PCNAME,STATE,TRIM(IIF(CLOSETIME IS NULL,'open','closed')) FROM OPINF ORDER BY OPENTIME";
    {
        TBSDI box(nullptr);
        dialog(box);
        box.show();
        EXPECT_EQ(text(history), "PC-DEMO,,open;");
        // The first show stores the default size, 1012 by 648 at top and left 0, and opens at that
        // size.
        EXPECT_EQ(text("SELECT FMTOP,FMLEFT,FMHEIGHT,FMWIDTH,DEFHEIGHT,DEFWIDTH FROM FORMRSIZE WHERE FMNAME='TestForm'"),
                  "0,0,648,1012,648,1012;");
        EXPECT_EQ(box.geometry().size(), QSize(1012, 648));
        // The moved geometry is stored on accept, which also closes the history row as a normal
        // end.
        box.setGeometry(40, 30, 700, 500);
        box.accept();
        EXPECT_EQ(text(history), "PC-DEMO,正常終了,closed;");
    }
    {
        TBSDI box(nullptr);
        dialog(box);
        box.show();
        EXPECT_EQ(box.geometry(), QRect(40, 30, 700, 500));
        // A box hidden without being closed leaves its history row open. The next show closes that
        // row with the error state before opening its own.
        box.hide();  // never closed normally, as after a crash
    }
    {
        TBSDI box(nullptr);
        dialog(box);
        box.show();
        EXPECT_EQ(text(history), "PC-DEMO,正常終了,closed;PC-DEMO,エラー終了,closed;PC-DEMO,,open;");
        box.reject();
    }
    EXPECT_TRUE(ui.Messages().empty());

    // Without the company database: the error is told once and the dialog still works.
    Shown(ctx.Ui, dm->AccDatRelease(Folder(2), DataUnmark::Keep, DataListUpdate::Skip));
    TBSDI box(nullptr);
    dialog(box);
    box.ProcRireki = false;
    box.show();
    EXPECT_TRUE(box.isVisible());
    box.accept();
    EXPECT_EQ(box.result(), QDialog::Accepted);
    ASSERT_EQ(ui.Messages().size(), 1u);
    std::ifstream log(ctx.SysDef.LogDir + "/ErrFbAccess.log");
    const std::string logText((std::istreambuf_iterator<char>(log)), {});
    EXPECT_NE(logText.find("TBSDI.GetFormSize"), std::string::npos);
}

// The wizard opens the dialog with no company data attached: its place and size are kept in the
// operator's own folder, per operator.
TEST_F(DataSentakuTest, PlaceAndSizeAreKeptWithoutACompanyData) {
    // No company data is connected, so the size cannot go to the company database.
    ASSERT_FALSE(dm->IBDatabaseDAT.Connected());
    const QRect moved(60, 50, 900, 560);
    {
        auto box = Prepared();
        box->show();
        box->setGeometry(moved);
        box->reject();
    }
    {
        auto box = Prepared();
        box->show();
        EXPECT_EQ(box->geometry(), moved);
        box->reject();
    }
    // Another operator gets the default size, since the kept geometry is per operator.
    LogOnAs(11, "管理者", 9);
    auto other = Prepared();
    other->show();
    EXPECT_EQ(other->size(), QSize(1012, 648));
    other->reject();
    // The local store file is removed so that the next run starts at the default size.
    std::filesystem::remove(TBSDILocalSizeStore::DefaultFile());
    EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(DataSentakuTest, SearchConditionsNarrowTheListAndAreKept) {
    auto pickConditions = [&](TDataSentakuBox& box, const std::function<void(TDataListKensakuBox&)>& set) {
        bool seen = false;
        // A zero-delay timer answers the search dialog once its modal loop starts; OK applies the
        // conditions.
        QTimer::singleShot(0, [&] {
            auto* k = qobject_cast<TDataListKensakuBox*>(QApplication::activeModalWidget());
            ASSERT_NE(k, nullptr);
            seen = true;
            set(*k);
            k->btnOK->click();
        });
        box.btnKensaku->click();
        EXPECT_TRUE(seen);
    };
    {
        // With SyoriType=0 the search button is enabled, and clearing is disabled until conditions
        // exist.
        auto box = Prepared({"SyoriType=0"});
        ASSERT_TRUE(box->btnKensaku->isEnabled());
        EXPECT_FALSE(box->btnKensakuKaijo->isEnabled());
        pickConditions(*box, [](TDataListKensakuBox& k) {
            EXPECT_EQ(k.cmbKind->currentText(), "選択なし");
            EXPECT_EQ(k.edtCode->maxLength(), 8);
            k.edtCode->setText(QStringLiteral("m"));
        });
        // Lower-case "m" narrows the list to M001.
        EXPECT_EQ(Codes(*box), (std::vector<std::string>{"M001"}));
        EXPECT_TRUE(box->btnKensakuKaijo->isEnabled());
        // Clearing brings back all nine rows and empties the code filter.
        box->btnKensakuKaijo->click();
        EXPECT_EQ(Codes(*box).size(), 9u);
        pickConditions(*box, [](TDataListKensakuBox& k) {
            EXPECT_EQ(k.edtCode->text(), "");  // the cleared filter
            k.cmbKind->setCurrentIndex(4);     // 医療法人
            // EveryTime keeps the conditions, with the sort, for the next opening.
            k.chkEveryTime->setChecked(true);
        });
        EXPECT_EQ(Codes(*box), (std::vector<std::string>{"M001"}));
        box->SortByColumn(SentakuCol::Name);
        box->reject();
    }
    // Every time: the conditions come back with the sort.
    auto again = Prepared({"SyoriType=0"});
    EXPECT_EQ(Codes(*again), (std::vector<std::string>{"M001"}));
    EXPECT_EQ(again->SortCol(), SentakuCol::Name);
    again->reject();
    // The wizard's fixed conditions replace them.
    auto wizard = Prepared();
    EXPECT_EQ(Codes(*wizard).size(), 6u);
}

// The data name of the search conditions takes Japanese from an input method; the code stays Latin.
TEST_F(DataSentakuTest, SearchNameTakesTextFromAnInputMethod) {
    auto box = Prepared();
    QLineEdit* name = box->KensakuBox()->edtName;
    EXPECT_TRUE(name->testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_FALSE(name->inputMethodHints() & (Qt::ImhLatinOnly | Qt::ImhDigitsOnly));
    // A composing event followed by a commit event is what an input method sends. The edit must
    // end with the committed text.
    QInputMethodEvent compose(QStringLiteral("けんこう"), {});
    QCoreApplication::sendEvent(name, &compose);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("健康"));
    QCoreApplication::sendEvent(name, &commit);
    EXPECT_EQ(name->text(), "健康");
    EXPECT_TRUE(box->KensakuBox()->edtCode->inputMethodHints() & Qt::ImhLatinOnly);
}

TEST_F(DataSentakuTest, DataPlacesAndTheSwitch) {
    // Deleting all places but record 1 outside the module, then reconnecting, shows that a
    // non-empty table is not seeded.
    test::Exec(*test::OpenDatabase(demo_->SysDir + "/ovaccdef.fdb"), "DELETE FROM DATAPLACEMAN WHERE REC<>1");
    dm->IBDatabaseDEF.Close();
    ASSERT_TRUE(Shown(ctx.Ui, dm->fnAccDefConnected("")));
    auto box = Prepared();
    TDataPlaceBox& places = *box->PlaceBox();
    places.FillGrid();
    EXPECT_EQ(places.Grid->rowCount(), 1);  // not empty: nothing is seeded
    // With the table empty, FillGrid seeds 100 places.
    test::Exec(*test::OpenDatabase(demo_->SysDir + "/ovaccdef.fdb"), "DELETE FROM DATAPLACEMAN");
    dm->IBDatabaseDEF.Close();
    ASSERT_TRUE(Shown(ctx.Ui, dm->fnAccDefConnected("")));
    places.FillGrid();
    ASSERT_EQ(places.Grid->rowCount(), 100);
    // Place 0 is named with SysDir, or "標準の場所" when that is longer than 40 characters.
    const std::string standard =
        QString::fromStdString(demo_->SysDir).size() > 40 ? std::string("標準の場所") : demo_->SysDir;
    EXPECT_EQ(places.Grid->item(0, 1)->text().toStdString(), standard);
    EXPECT_EQ(places.Grid->item(0, 2)->text().toStdString(), demo_->SysDir);
    EXPECT_EQ(places.Grid->item(1, 1)->text(), "");
    // Place n's folder is SysDir followed by n in two digits: place 1 gives SysDir + "01". Place 0
    // is SysDir itself.
    EXPECT_EQ(places.Grid->item(1, 2)->text().toStdString(), demo_->SysDir + "01");
    EXPECT_EQ(places.NamedPlaces().size(), 1u);
    places.Grid->setCurrentCell(0, 1);
    // Place 0 cannot be deleted or moved up, so F5 shows its key alone and Up is disabled.
    EXPECT_EQ(places.btnF5->text(), "F5:");  // place 0 is never deleted
    EXPECT_FALSE(places.btnUp->isEnabled());
    // A key without use on the row shows the key alone.
    EXPECT_EQ(places.btnF2->text(), "F2:");
    EXPECT_EQ(places.btnF3->text(), "F3:名称変更");
    places.Grid->setCurrentCell(2, 1);
    EXPECT_EQ(places.btnF2->text(), "F2:新規作成");
    EXPECT_EQ(places.btnF3->text(), "F3:");
    EXPECT_FALSE(places.btnF3->isEnabled());

    // New: a free place gets a name, its folder and its list.
    EXPECT_EQ(SysCount("SELECT COUNT(*) FROM DATALIST_EX WHERE DATAPLACEREC=2"), 0);
    places.Grid->setCurrentCell(2, 1);
    // A blank name is refused with a message, and nothing is created.
    ui.QueueInput(std::string("  "));
    places.NewPlace();
    EXPECT_EQ(ui.Messages().back().text, "名称が入力されていません。");
    // A named new place gets its folder SysDir02 and 120 DATALIST_EX rows under record 2. The name
    // is limited to 20 characters.
    ui.QueueInput(std::string("第三事務所"));
    places.NewPlace();
    EXPECT_TRUE(fs::is_directory(demo_->SysDir + "02"));
    EXPECT_EQ(places.Grid->item(2, 1)->text(), "第三事務所");
    EXPECT_EQ(ui.Inputs().back().maxLength, 20u);
    EXPECT_EQ(SysCount("SELECT COUNT(*) FROM DATALIST_EX WHERE DATAPLACEREC=2"), 120);
    // Rename, move up.
    places.Grid->setCurrentCell(2, 1);
    ui.QueueInput(std::string("第三分室"));
    places.RenamePlace();
    places.Grid->setCurrentCell(2, 1);
    // Moving up swaps display order only: the place renamed above now shows in row 1 but keeps
    // record 2.
    places.MoveUp();
    EXPECT_EQ(places.Grid->item(1, 1)->text(), "第三分室");
    EXPECT_EQ(places.Places().Items[1].Rec, 2);
    EXPECT_EQ(places.NamedPlaces(), (std::vector<std::string>{standard, "第三分室"}));

    // Delete: refused while a data folder of its list exists, then done with its list.
    fs::create_directories(demo_->SysDir + "02/0001");
    places.Grid->setCurrentCell(1, 1);
    places.DeletePlace();
    EXPECT_NE(ui.Messages().back().text.find("会計データが存在しているため削除することが出来ません。"), std::string::npos);
    fs::remove(demo_->SysDir + "02/0001");
    ui.QueueAnswer(ModalResult::Yes);
    places.Grid->setCurrentCell(1, 1);
    places.DeletePlace();
    EXPECT_EQ(ui.Messages().back().text, "[第三分室]を削除します。よろしいですか？");
    EXPECT_EQ(places.NamedPlaces().size(), 1u);
    EXPECT_EQ(SysCount("SELECT COUNT(*) FROM DATALIST_EX WHERE DATAPLACEREC=2"), 0);
}

TEST_F(DataSentakuTest, ClientModeSwitchesThePlace) {
    // In client mode the title changes, the Lock and Shared columns swap, and a place box lists
    // the client's places.
    ctx.RunMode = RunMode::Client;  // the list of places is a client's; the system database stays the demo's
    auto box = Prepared();
    EXPECT_EQ(box->windowTitle(), "データ選択（サーバー）");
    ASSERT_EQ(box->cmbDataPlace->count(), 2);
    EXPECT_EQ(box->cmbDataPlace->itemText(1), "第二事務所");
    EXPECT_EQ(box->DataPlace(), 0);
    EXPECT_FALSE(box->DataGrid->isColumnHidden(SentakuCol::Lock));
    EXPECT_TRUE(box->DataGrid->isColumnHidden(SentakuCol::Shared));
    // Emitting activated switches the place as a user's choice would, and reloads the list for it.
    box->cmbDataPlace->activated(1);
    EXPECT_EQ(box->DataPlace(), 1);
    EXPECT_EQ(Codes(*box), (std::vector<std::string>{"B001"}));
    box->cmbDataPlace->activated(0);
    EXPECT_EQ(Codes(*box).front(), "A001");
    ctx.RunMode = RunMode::StandAlone;
}

}  // namespace
}  // namespace rendo::ui
