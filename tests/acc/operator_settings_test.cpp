// The operator's settings row (SYSDEF), the office values and the system registry (SYSREG).

#include <gtest/gtest.h>

#include "acc/records/operator_settings.h"
#include "acc/store/operator_settings_store.h"
#include "acc/store/sys_reg.h"
#include "session/shown_messages.h"
#include "session_fixture.h"

namespace rendo {
namespace {

using OperatorSettingsTest = test::SessionFixture;

// A new operator has no SYSDEF row, so fnGetSysDef fills in defaults. SYSTEMINI row 10 carries the
// office name, address and telephone as CRLF-separated KEY=VALUE lines, and its RESERVE1 to
// RESERVE3 become OfficeValues, so RESERVE3 = 6 lands at index 2.
TEST_F(OperatorSettingsTest, DefaultSysDefRowAndValues) {
    ctx_.Session.Operator.Code = 100000010;
    ASSERT_TRUE(Shown(ctx_.Ui, dm_->fnAccDefConnected("")));
    ExecSys("DELETE FROM SYSTEMINI");
    ExecSys("INSERT INTO SYSTEMINI(REC,RESERVE1,RESERVE2,RESERVE3,SSTR) VALUES(10,4,5,6,"
            "'NAME=山田会計事務所' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'JYUSHO=東京都' || ASCII_CHAR(13) || "
            "ASCII_CHAR(10) || 'TEL=03-0000-0000')");
    ASSERT_TRUE(Shown(ctx_.Ui, fnGetSysDef(*dm_)));
    const auto& s = ctx_.OpeSettings;
    // Theme colours in order, fixed colours and dictionary switches.
    EXPECT_EQ(s.Integer("ColHeaderColor"), static_cast<std::int64_t>(ctx_.Prd.ThemeColors[0]));
    EXPECT_EQ(s.Integer("ActiveColor"), static_cast<std::int64_t>(ctx_.Prd.ThemeColors[7]));
    EXPECT_EQ(s.Integer("NetColor2"), kNetColor);
    EXPECT_EQ(s.Integer("PLineColor1"), kPLineColor);
    EXPECT_EQ(s.Integer("SankakuPlus"), 1);
    EXPECT_EQ(s.Integer("DicTekAuto"), 1);
    EXPECT_EQ(s.Integer("DicTorAuto"), 1);
    // Asking with default 9 gets 1 back, so the value was already stored by fnGetSysDef.
    EXPECT_EQ(GetSysReg(*dm_, 100000010, "取引先＿自動開く区分", SysRegType::Integer, "9"), "1");
    EXPECT_EQ(s.OfficeName, "山田会計事務所");
    EXPECT_EQ(s.OfficeAddress, "東京都");
    EXPECT_EQ(s.OfficeTel, "03-0000-0000");
    EXPECT_EQ(s.OfficeValues[2], 6);
    EXPECT_EQ(s.NoRestriction, 0);  // row 20 missing
    EXPECT_EQ(s.DataPlace, 0);
    EXPECT_FALSE(s.ShowWareki);  // Western dates until the operator asks for era dates
    // The group-wide verification setting was inserted with its default.
    EXPECT_EQ(CountSys("SELECT COUNT(*) FROM SYSREG WHERE OPCODE=100009999"), 1);
}

// Values in the row override the defaults. The two zero gradient colours come back as kWhite and
// kDefaultGradColor2. Reserve4 = 5 sets flags 1 and 3 and clears flag 2, which matches 5 being
// binary 101.
TEST_F(OperatorSettingsTest, SysDefRowIsCopiedAndFlagsDecoded) {
    ctx_.Session.Operator.Code = 100000010;
    ASSERT_TRUE(Shown(ctx_.Ui, dm_->fnAccDefConnected("")));
    ExecSys("INSERT INTO SYSDEF(OPCODE,DataDir,Reserve4,ColHeaderGradColor1,ColHeaderGradColor2,FontName) "
            "VALUES(100000010,'/data/0007',5,0,0,'ＭＳ ゴシック')");
    // SYSTEMINI row 20 with RESERVE1 = 1 sets NoRestriction.
    ExecSys("INSERT INTO SYSTEMINI(REC,RESERVE1) VALUES(20,1)");
    // The group-wide registry entry set to 0 turns verification off, as SysDef.VerifyData shows
    // below.
    PutSysReg(*dm_, GroupWideOpCode(10000), "データ破損チェック区", SysRegType::Integer, "0");
    PutSysReg(*dm_, 100000010, "サーバのデータの場所", SysRegType::Integer, "3");
    PutSysReg(*dm_, 100000010, kShowWarekiKey, SysRegType::Integer, "1");
    ASSERT_TRUE(Shown(ctx_.Ui, fnGetSysDef(*dm_)));
    const auto& s = ctx_.OpeSettings;
    EXPECT_EQ(s.DataDir(), "/data/0007");
    EXPECT_TRUE(s.Flag(1));
    EXPECT_FALSE(s.Flag(2));
    EXPECT_TRUE(s.Flag(3));
    EXPECT_EQ(ctx_.SysDef.SharedAuto, 1);
    EXPECT_EQ(s.Integer("ColHeaderGradColor1"), kWhite);
    EXPECT_EQ(s.Integer("ColHeaderGradColor2"), kDefaultGradColor2);
    EXPECT_EQ(s.Find("FontName")->Text, "ＭＳ ゴシック");
    EXPECT_EQ(s.NoRestriction, 1);
    EXPECT_EQ(ctx_.SysDef.VerifyData, 0);
    EXPECT_EQ(s.DataPlace, 3);
    EXPECT_TRUE(s.ShowWareki);

    // Writing back keeps every column, null or not.
    ctx_.OpeSettings.SetText("DataDir", "/data/0008");
    ASSERT_TRUE(Shown(ctx_.Ui, fnPutSysDef(*dm_)));
    ASSERT_TRUE(Shown(ctx_.Ui, fnGetSysDef(*dm_)));
    EXPECT_EQ(ctx_.OpeSettings.DataDir(), "/data/0008");
    EXPECT_EQ(ctx_.OpeSettings.Find("FontName")->Text, "ＭＳ ゴシック");
    EXPECT_TRUE(ctx_.OpeSettings.Find("SSTR")->Null);
}

TEST_F(OperatorSettingsTest, LeanSysDefStillLoads) {
    // A customer's system database whose SYSDEF lacks most screen columns.
    ctx_.Session.Operator.Code = 100000010;
    ASSERT_TRUE(Shown(ctx_.Ui, dm_->fnAccDefConnected("")));
    // After the columns are dropped, OpeSettings has no entry for them (Find returns nullptr), and
    // writing back skips them without a message.
    ExecSys("ALTER TABLE SYSDEF DROP FontName, DROP GridFontName, DROP ZenkaiDrive, DROP SSTR");
    ExecSys("INSERT INTO SYSDEF(OPCODE,DataDir) VALUES(100000010,'/data/0002')");
    ASSERT_TRUE(Shown(ctx_.Ui, fnGetSysDef(*dm_)));
    EXPECT_EQ(ctx_.OpeSettings.DataDir(), "/data/0002");
    EXPECT_EQ(ctx_.OpeSettings.Find("FontName"), nullptr);
    ASSERT_TRUE(Shown(ctx_.Ui, fnPutSysDef(*dm_)));
    EXPECT_TRUE(ui_.Messages().empty());
}

TEST_F(OperatorSettingsTest, SysRegTypes) {
    ASSERT_TRUE(Shown(ctx_.Ui, dm_->fnAccDefConnected("")));
    // These rows are inserted directly with their type names. 整数 with non-numeric text reads as 0,
    // not as the default 5. An empty 文字 value reads as one space. An unknown type gives "Data Type
    // Error". 論理 'TRUE' reads as true.
    ExecSys("INSERT INTO SYSREG(OPCODE,SCODE,STYPE,STEXT) VALUES(1,'a','整数','x')");
    ExecSys("INSERT INTO SYSREG(OPCODE,SCODE,STYPE,STEXT) VALUES(1,'b','文字','')");
    ExecSys("INSERT INTO SYSREG(OPCODE,SCODE,STYPE,STEXT) VALUES(1,'c','謎','1')");
    ExecSys("INSERT INTO SYSREG(OPCODE,SCODE,STYPE,STEXT) VALUES(1,'d','論理','TRUE')");
    EXPECT_EQ(GetSysRegInteger(*dm_, 1, "a", "5"), 0);
    EXPECT_EQ(GetSysReg(*dm_, 1, "b", SysRegType::Text, "z"), " ");
    EXPECT_EQ(GetSysReg(*dm_, 1, "c", SysRegType::Text, "z"), "Data Type Error");
    EXPECT_TRUE(GetSysRegBool(*dm_, 1, "d", false));
    // For a missing key the default is inserted and returned. The second call, with another
    // default, still gets 42.
    EXPECT_EQ(GetSysRegInteger(*dm_, 1, "new", "42"), 42);
    EXPECT_EQ(GetSysRegInteger(*dm_, 1, "new", "7"), 42);  // inserted the first time
}

}  // namespace
}  // namespace rendo
