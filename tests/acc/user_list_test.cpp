// The operator list of the system database.

#include <gtest/gtest.h>

#include "acc/store/user_list.h"
#include "session/shown_messages.h"
#include "session_fixture.h"

namespace rendo {
namespace {

using UserListTest = test::SessionFixture;

TEST_F(UserListTest, UserList) {
    ASSERT_TRUE(Shown(ctx_.Ui, dm_->fnAccDefConnected("")));
    TUserList list(*dm_);
    // FirstEntryName adds a leading line before the operators, so the two operators sit at indexes
    // 1 and 2: Count() is 3 and Find(11) returns 2.
    list.FirstEntryName = "選択なし";
    ASSERT_TRUE(Shown(ctx_.Ui, list.Execute()));
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Lines[0], "選択なし");
    EXPECT_EQ(list.Lines[1], "10:山田 太郎");
    EXPECT_EQ(list.Items[2].JobLevelName, "管理者");
    EXPECT_EQ(list.Items[1].Password, "");
    EXPECT_EQ(list.Find(11), 2);
    EXPECT_EQ(list.Find(99), -1);

    list.Quoting = true;
    list.FirstEntryName.clear();
    // Only operator 11 becomes an approver. With ApproversOnly set and no first entry, that
    // operator is the single line, at index 0.
    ExecSys("UPDATE OPERATOR SET SHONIN=1 WHERE OPCODE=11");
    list.ApproversOnly = true;
    ASSERT_TRUE(Shown(ctx_.Ui, list.Execute()));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Lines[0], "\"11\"\t\"管理者\"");
    EXPECT_EQ(list.Items[0].Shonin, 1);
}

}  // namespace
}  // namespace rendo
