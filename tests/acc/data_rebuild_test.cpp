// Rebuilding a company database through the backup and restore services, and putting the copy
// back when that fails.

#include "acc/road/data_rebuild.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "acc/records/app_context.h"
#include "acc/store/data_module.h"
#include "platform/scripted_user_interface.h"
#include "session/shown_messages.h"
#include "support/schema_fixture.h"
#include "support/temp_dir.h"

namespace rendo {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes so two snapshots can be compared exactly; a file that cannot
// be opened gives an empty string.
std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test gets a fresh company database in a temporary DATA/0001 folder, with a known company
// name, year and one account row that a rebuild must keep.
class DataRebuildTest : public ::testing::Test {
protected:
    void SetUp() override {
        ctx_.SysDef.LogDir = tmp_.MakeDir("log");
        ctx_.SysDef.DbUser = test::kTestDbUser;
        folder_ = tmp_.MakeDir("DATA/0001");
        test::MakeCompanyDatabase(folder_);
        auto db = test::OpenDatabase(folder_ + "/ovacc.fdb");
        test::Exec(*db, "UPDATE ACCDEF1 SET SHOUGOU='再構築商事', NENDO=12 WHERE REC=1");
        test::Exec(*db, "INSERT INTO KAMOKUMST (KCODE,KNAME) VALUES ('110','建物附属設備')");
    }
    // Joins the company name, year and account name into one string such as "再構築商事/12/建物附属設備",
    // read over its own connection and transaction; returns an empty string when the query yields
    // no row.
    std::string Company() {
        auto db = test::OpenDatabase(folder_ + "/ovacc.fdb");
        db::Transaction tr(*db);
        tr.StartTransaction();
        db::Query q(*db, tr);
        q.SQL.Add("SELECT A.SHOUGOU || '/' || A.NENDO || '/' || K.KNAME FROM ACCDEF1 A, KAMOKUMST K WHERE A.REC=1");
        q.Open();
        std::string s = q.Eof() ? "" : q.Fields(0).AsString();
        q.Close();
        tr.Commit();
        return s;
    }

    test::TempDir tmp_;
    ScriptedUserInterface ui_;
    AppContext ctx_{ui_};
    TDM dm_{ctx_};
    std::string folder_;
};

TEST_F(DataRebuildTest, RebuiltDataKeepsItsContents) {
    EXPECT_EQ(Shown(ctx_.Ui, RebuildData(dm_, folder_)), RebuildResult::Done);
    EXPECT_EQ(Company(), "再構築商事/12/建物附属設備");
    // A finished rebuild leaves neither the .fd_ nor the .fb_ file behind.
    EXPECT_FALSE(fs::exists(folder_ + "/ovacc.fd_"));
    EXPECT_FALSE(fs::exists(folder_ + "/ovacc.fb_"));
    EXPECT_TRUE(ui_.Messages().empty());
}

TEST_F(DataRebuildTest, FailedRebuildPutsTheCopyBack) {
    const std::string before = Bytes(folder_ + "/ovacc.fdb");
    // A directory where the backup file goes makes the backup step fail, so the run must end
    // Failed with the data file byte for byte as before.
    fs::create_directory(folder_ + "/ovacc.fb_");  // the backup cannot be written
    EXPECT_EQ(Shown(ctx_.Ui, RebuildData(dm_, folder_)), RebuildResult::Failed);
    EXPECT_TRUE(Bytes(folder_ + "/ovacc.fdb") == before) << "the data file is not the copy";
    EXPECT_FALSE(fs::exists(folder_ + "/ovacc.fd_"));
    EXPECT_EQ(Company(), "再構築商事/12/建物附属設備");

    fs::remove(folder_ + "/ovacc.fb_");
    // Here it is the safety copy that cannot be made, so the rebuild stops with CopyFailed before
    // the data file is touched.
    fs::create_directory(folder_ + "/ovacc.fd_");  // the safety copy cannot be made
    const std::string untouched = Bytes(folder_ + "/ovacc.fdb");
    EXPECT_EQ(Shown(ctx_.Ui, RebuildData(dm_, folder_)), RebuildResult::CopyFailed);
    EXPECT_TRUE(Bytes(folder_ + "/ovacc.fdb") == untouched) << "the data file changed";
}

}  // namespace
}  // namespace rendo
