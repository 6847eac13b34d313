// The eras read from the system database's GENGO table, and the built-in ones in its place.

#include <gtest/gtest.h>

#include "acc/store/era_loading.h"
#include "session/shown_messages.h"
#include "session_fixture.h"

namespace rendo {
namespace {

using EraLoadingTest = test::SessionFixture;

TEST_F(EraLoadingTest, EmptyGengoGivesTheBuiltInEras) {
    ASSERT_TRUE(Shown(ctx_.Ui, dm_->fnAccDefConnected("")));
    ExecSys("DELETE FROM GENGO");
    ExecSys("INSERT INTO GENGO(GNAME,GSIGN,STARTDATE,YEAROFFSET) VALUES('平成','H',DATE '1989-01-08',1989)");
    LoadGengo(*dm_);
    ASSERT_EQ(ctx_.Gengo.Eras().size(), 1u);
    EXPECT_EQ(ctx_.Gengo.Eras()[0].Sign, "H");

    ExecSys("DELETE FROM GENGO");
    LoadGengo(*dm_);
    const auto& eras = ctx_.Gengo.Eras();
    ASSERT_EQ(eras.size(), 5u);
    EXPECT_EQ(eras[0].Name, "令和");
    EXPECT_EQ(eras[4].Name, "明治");
    EXPECT_FALSE(dm_->IBTransactionDEF.InTransaction());

    dm_->IBSQLDEF.SQL.Clear();  // unprepare before the table goes
    dm_->IBDatabaseDEF.Close();
    ExecSys("DROP TABLE GENGO");
    ASSERT_TRUE(Shown(ctx_.Ui, dm_->fnAccDefConnected("")));
    LoadGengo(*dm_);
    EXPECT_EQ(ctx_.Gengo.Eras().size(), 5u);
    EXPECT_TRUE(ui_.Messages().empty());
}

}  // namespace
}  // namespace rendo
