// Data verification against real company databases: an intact file, a deliberately corrupted
// copy, a file held by another attachment and by another process, and the verification after a
// failed connection.

#include "acc/road/data_verification.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <thread>

#include "acc/list/data_info_file.h"
#include "acc/list/data_list.h"
#include "acc/records/app_context.h"
#include "acc/road/data_opening.h"
#include "acc/store/data_module.h"
#include "platform/scripted_user_interface.h"
#include "session/shown_messages.h"
#include "support/schema_fixture.h"
#include "support/temp_dir.h"

namespace rendo {
namespace {

namespace fs = std::filesystem;

// This is the text the damage verdict shows. CorruptedCopyIsMarkedDamaged expects exactly this
// text as an error message.
constexpr const char* kDamagedText =
    "データ検証の結果、このデータは破損している恐れがあります。\rデータのバックアップを行っている場合は、"
    "適正な方法で破損前の状態へ戻して下さい。\rご不明な点がございましたら、お問い合わせ先をご確認の上ご連絡下さい。";

// Overwrites stretches of the file's data pages with random bytes, keeping the header page.
void Corrupt(const std::string& path) {
    // The loop writes only where a full 2048-byte block fits before the end. Writing starts at 4 ×
    // 8192 + 100 = 32868, so a file of 34916 bytes or less is left unchanged.
    const auto size = fs::file_size(path);
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    // The fixed seed makes the junk identical on every run, so a failure repeats.
    std::mt19937 gen(42);
    // Writing starts 100 bytes into the fifth 8192-byte page and then hits the same position in
    // each later page. The first four pages are never touched.
    for (std::uintmax_t offset = 4 * 8192 + 100; offset + 2048 < size; offset += 8192) {
        std::string junk(2048, '\0');
        for (auto& c : junk) c = static_cast<char>(gen());
        f.seekp(static_cast<std::streamoff>(offset));
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
}

class DataVerificationTest : public ::testing::Test {
protected:
    // The system database is created and connected before AddRow inserts into DATALIST. The
    // healthy company folder is registered as REC 1.
    void SetUp() override {
        auto& sd = ctx_.SysDef;
        sd.SysDir = tmp_.MakeDir("sys");
        sd.LogDir = tmp_.MakeDir("log");
        sd.DbUser = test::kTestDbUser;
        ctx_.Session.Operator.Code = 100010;
        ctx_.Session.Operator.Name = "山田";
        // Verification is on for every test unless a test turns it off.
        sd.VerifyData = 1;
        test::MakeSystemDatabase(sd.SysDir);
        ctx_.OpeSettings.SystemVersion = {13, 0, 0};
        // AddRow and DataStatus go through the system database connection opened here.
        ASSERT_TRUE(Shown(ctx_.Ui, dm_.fnAccDefConnected("")));
        healthy_ = tmp_.Str() + "/DATA/0001";
        test::MakeCompanyDatabase(healthy_);
        AddRow(1, healthy_);
        InstallDataCheckProc(dm_);
    }

    // Registers a company in group 10000 whose name is built from rec, so rec 2 gives 会社2. The
    // folder is spliced into the SQL literal, so it must contain no quote.
    void AddRow(int rec, const std::string& folder) {
        test::Exec(dm_.IBDatabaseDEF, "INSERT INTO DATALIST(GROUPID,REC,ENTTEXT,PASNAME) VALUES(10000," +
                                          std::to_string(rec) + ",'会社" + std::to_string(rec) + "','" + folder + "')");
    }
    // Reads the DataStatus of the DATALIST row with this REC. Tests expect 0 for intact data and 1
    // once damage was found. A missing row fails the expectation but does not stop the test.
    int DataStatus(int rec) {
        TDataSentakuListCtl ctl(dm_);
        TDataListRec row;
        row.REC = rec;
        EXPECT_TRUE(ctl.GetDataListRecord(0, row));
        return row.DataStatus;
    }
    // A corrupted copy of the healthy data in a new folder.
    std::string CorruptedCopy(const std::string& folder) {
        fs::create_directories(folder);
        // copy_file throws if the target exists, so each folder can serve only one copy.
        fs::copy_file(healthy_ + "/ovacc.fdb", folder + "/ovacc.fdb");
        Corrupt(folder + "/ovacc.fdb");
        return folder;
    }
    int InfoState(const std::string& folder) {
        // The information file is found from the folder and the module's data file name.
        return ReadDataInfoFile(DataInfoFilePath(folder, dm_.Settings.DataFile)).State;
    }

    // Members are built in declaration order: tmp_ first, so it is destroyed last, then ui_ before
    // the ctx_ that holds it, and ctx_ before dm_.
    test::TempDir tmp_;
    ScriptedUserInterface ui_;
    AppContext ctx_{ui_};
    TDM dm_{ctx_};
    std::string healthy_;
};

// The fourth argument forces the procedure to run even when the setting is off. The procedure's
// result of 0 becomes the verdict. Without an installed procedure, the healthy file still gives 1.
TEST_F(DataVerificationTest, VerifyDataFollowsTheSettingAndTheInstalledProcedure) {
    int calls = 0;
    // This procedure counts calls and returns 0 every time.
    ctx_.DataCheckProc = [&](const std::string&, const std::string&, bool) { return ++calls, 0; };
    ctx_.SysDef.VerifyData = 0;
    // With the setting off and no forcing, the verdict is 1 and the procedure is not called.
    EXPECT_EQ(Shown(ctx_.Ui, VerifyData(dm_, "", healthy_, false, true)), 1);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(Shown(ctx_.Ui, VerifyData(dm_, "", healthy_, true, true)), 0);
    ctx_.SysDef.VerifyData = 1;
    EXPECT_EQ(Shown(ctx_.Ui, VerifyData(dm_, "", healthy_, false, true)), 0);
    // The two calls are the forced one and the one with the setting on.
    EXPECT_EQ(calls, 2);
    RemoveDataCheckProc(ctx_);
    EXPECT_EQ(Shown(ctx_.Ui, VerifyData(dm_, "", healthy_, true, false)), 1);
}

TEST_F(DataVerificationTest, HealthyDataIsIntact) {
    // LastVerifyFailed is set to 1 first to show that an intact verdict clears it.
    ctx_.SysDef.LastVerifyFailed = 1;
    EXPECT_EQ(Shown(ctx_.Ui, VerifyData(dm_, "", healthy_, true, false)), 1);
    EXPECT_EQ(ctx_.SysDef.LastVerifyFailed, 0);
    EXPECT_EQ(DataStatus(1), 0);
    EXPECT_TRUE(ui_.Messages().empty());
}

TEST_F(DataVerificationTest, CorruptedCopyIsMarkedDamaged) {
    const auto folder = CorruptedCopy(tmp_.Str() + "/DATA/0002");
    AddRow(2, folder);
    // What the service says about it, for the record.
    const auto raw = db::ValidateDatabase({"", test::kTestDbUser, ""}, folder + "/ovacc.fdb");
    std::cout << "validation: intact=" << raw.intact << " lines=" << raw.lines.size();
    if (raw.error) std::cout << " error=" << raw.error->GdsCode() << " " << raw.error->Message();
    std::cout << "\n";

    // With false as the last argument, the damage verdict comes with the single error message
    // checked below.
    EXPECT_EQ(Shown(ctx_.Ui, VerifyData(dm_, "", folder, false, false)), 0);
    EXPECT_EQ(ctx_.SysDef.LastVerifyFailed, 1);
    ASSERT_EQ(ui_.Messages().size(), 1u);
    EXPECT_EQ(ui_.Messages()[0].text, kDamagedText);
    EXPECT_EQ(ui_.Messages()[0].kind, MessageKind::Error);
    // Only REC 2, whose folder was verified, is marked; REC 1 stays 0.
    EXPECT_EQ(DataStatus(2), 1);
    EXPECT_EQ(DataStatus(1), 0);
    EXPECT_EQ(InfoState(folder), DataState::Damaged);
}

// The folder is not registered in DATALIST, so no row changes. The information file in the folder
// still records the damage.
TEST_F(DataVerificationTest, DamagedFolderOutsideDataMarksOnlyItsFile) {
    const auto folder = CorruptedCopy(tmp_.Str() + "/elsewhere/kaisha");
    EXPECT_EQ(Shown(ctx_.Ui, VerifyData(dm_, "", folder, false, true)), 0);
    EXPECT_TRUE(ui_.Messages().empty());
    EXPECT_EQ(DataStatus(1), 0);
    EXPECT_EQ(InfoState(folder), DataState::Damaged);
}

TEST_F(DataVerificationTest, FindDataListRecByRunMode) {
    struct Case {
        RunMode runMode;
        std::string folder;
        int rec, rowno;
    };
    // In stand-alone mode the row is found from the folder path: DATA/0007 gives REC 7 and ROWNO
    // 0, and cb_data/0007/0003 gives REC 7 and ROWNO 3. A non-numeric name or a folder outside
    // data gives 0. In client mode only registered folders are found, so healthy_ gives REC 1.
    const Case cases[] = {
        {RunMode::StandAlone, "/x/DATA/0007", 7, 0}, {RunMode::StandAlone, "/x/cb_data/0007/0003", 7, 3},
        {RunMode::StandAlone, "/x/data/abc", 0, 0},  {RunMode::StandAlone, "/x/kaisha", 0, 0},
        {RunMode::Client, healthy_, 1, 0},           {RunMode::Client, "/not/registered", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        ctx_.RunMode = c.runMode;
        const auto pos = FindDataListRec(dm_, c.folder);
        EXPECT_EQ(pos.REC, c.rec);
        EXPECT_EQ(pos.ROWNO, c.rowno);
    }
}

// The same process may attach beside the validation under the embedded engine.
TEST_F(DataVerificationTest, FileHeldByAnotherAttachmentOfThisProcess) {
    // The attachment stays open for the whole test, beside both the validation and VerifyData.
    auto held = test::OpenDatabase(healthy_ + "/ovacc.fdb");
    const auto raw = db::ValidateDatabase({"", test::kTestDbUser, ""}, healthy_ + "/ovacc.fdb");
    std::cout << "held here: intact=" << raw.intact;
    if (raw.error) std::cout << " error=" << raw.error->GdsCode();
    std::cout << "\n";
    EXPECT_EQ(Shown(ctx_.Ui, VerifyData(dm_, "", healthy_, true, true)), 1);
    EXPECT_EQ(DataStatus(1), 0);
}

// Not a test of its own: FileHeldByAnotherProcessCountsAsIntact starts this binary again with
// RENDO_HOLD_DB set, so that another process holds the database until the stop file appears.
// A fresh process is needed because the engine cannot be forked.
TEST(DataVerificationHelper, HoldDatabase) {
    const char* path = std::getenv("RENDO_HOLD_DB");
    // Skipping keeps the helper harmless in an ordinary run of the suite.
    if (!path) GTEST_SKIP() << "runs only as the child process of FileHeldByAnotherProcessCountsAsIntact";
    auto held = test::OpenDatabase(path);
    const std::string marker = std::string(path) + ".held";
    // The marker file tells the parent that the database is attached.
    std::ofstream(marker) << "held";
    // The helper waits at most 600 × 100 ms = 60 s for the stop file, then returns and lets go of
    // the database.
    for (int i = 0; i < 600 && !fs::exists(std::string(path) + ".stop"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

TEST_F(DataVerificationTest, FileHeldByAnotherProcessCountsAsIntact) {
    const std::string db = healthy_ + "/ovacc.fdb";
    // The child only sets the variable and replaces itself. _exit(127) runs only if execl fails,
    // and it skips the parent's destructors and the gtest teardown.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("RENDO_HOLD_DB", db.c_str(), 1);
        // On Linux, /proc/self/exe names this test binary. The filter runs only the helper test.
        execl("/proc/self/exe", "helper", "--gtest_filter=DataVerificationHelper.HoldDatabase", nullptr);
        _exit(127);
    }
    // The parent waits at most 300 × 100 ms = 30 s for the marker. The assertion after the loop
    // stops the test if the child never attached.
    for (int i = 0; i < 300 && !fs::exists(db + ".held"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(fs::exists(db + ".held"));
    const auto raw = db::ValidateDatabase({"", test::kTestDbUser, ""}, db);
    std::cout << "held by another process: intact=" << raw.intact;
    if (raw.error) std::cout << " error=" << raw.error->GdsCode() << " " << raw.error->Message();
    std::cout << "\n";
    // The verdict is kept in a local so the child can be released and reaped before any check
    // runs.
    const int verdict = Shown(ctx_.Ui, VerifyData(dm_, "", healthy_, true, true));
    // The stop file is written before waitpid, otherwise the parent would wait out the helper's
    // full 60 s loop.
    std::ofstream(db + ".stop") << "stop";
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(verdict, 1);
    EXPECT_EQ(ctx_.SysDef.LastVerifyFailed, 0);
    EXPECT_EQ(DataStatus(1), 0);
}

// A file of 65536 'x' bytes fails to connect. Verification after the failure marks REC 3 damaged
// without adding a message. For a folder with no file, nothing is verified and nothing is marked.
TEST_F(DataVerificationTest, FailedConnectionVerifiesUnlessTheFileCannotBeOpened) {
    // The connection attempts below run through the hooks installed here.
    InstallDataOpeningHooks(dm_);
    const auto garbage = tmp_.MakeDir("DATA/0003");
    std::ofstream(garbage + "/ovacc.fdb") << std::string(65536, 'x');
    AddRow(3, garbage);
    EXPECT_FALSE(Shown(ctx_.Ui, dm_.fnAccDatConnected("", garbage, DataMark::Leave)));
    EXPECT_EQ(ctx_.SysDef.LastVerifyFailed, 1);
    EXPECT_EQ(DataStatus(3), 1);
    ASSERT_EQ(ui_.Messages().size(), 1u);  // the connection error only: the verification is silent

    const auto missing = tmp_.Str() + "/DATA/0004";
    AddRow(4, missing);
    // The reset shows that the missing-file case leaves LastVerifyFailed untouched.
    ctx_.SysDef.LastVerifyFailed = 0;
    EXPECT_FALSE(Shown(ctx_.Ui, dm_.fnAccDatConnected("", missing, DataMark::Leave)));
    EXPECT_EQ(ctx_.SysDef.LastVerifyFailed, 0);
    EXPECT_EQ(DataStatus(4), 0);
}

}  // namespace
}  // namespace rendo
