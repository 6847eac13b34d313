// The named-process launcher: registry, parameter text and results, over the scripted seam.

#include "platform/syori_kidou.h"

#include <gtest/gtest.h>

#include "platform/scripted_user_interface.h"

namespace rendo {
namespace {

// Shared record that the fakes write into, so the test can see the last parameters, the run count,
// the modal flag and how many fakes exist now (constructions minus destructions).
struct Seen {
    std::vector<std::string> params;
    int runs = 0;
    bool modal = false;
    int alive = 0;
};

class FakeProcess : public TSyoriInstance, public ISyoriKidou {
public:
    FakeProcess(Seen& seen, std::int32_t result) : seen_(seen), result_(result) { ++seen_.alive; }
    ~FakeProcess() override { --seen_.alive; }
    std::int32_t ExecSyori(bool modal) override {
        ++seen_.runs;
        seen_.modal = modal;
        return result_;
    }
    void SetSyoriParams(const std::vector<std::string>& params) override { seen_.params = params; }

private:
    Seen& seen_;
    std::int32_t result_;
};

// Derives only from TSyoriInstance, so the launcher refuses it like an unknown name.
class NoInterface : public TSyoriInstance {};

class SyoriKidouTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each factory builds a new instance per launch; the first one captures this so its fakes
        // report into seen_ and return 1.
        launcher_.RegisterSyoriClass("TDataSentakuBox", "VqDataSenkaku",
                                     [this] { return std::make_unique<FakeProcess>(seen_, 1); });
        launcher_.RegisterSyoriClass("TPlain", "Plain", [] { return std::make_unique<NoInterface>(); });
    }
    ScriptedUserInterface ui_;
    // Members are built in declaration order, so ui_ exists before launcher_ takes it.
    TSyoriKidou launcher_{ui_};
    Seen seen_;
};

TEST_F(SyoriKidouTest, ModalRunGetsTheLinesAndFormStyle) {
    // The text is split at each "\r" and FormStyle is appended: the mode 1 used here yields
    // FormStyle=2, mode 0 yields FormStyle=0.
    EXPECT_EQ(launcher_.RunSyori("VqDataSenkaku", 1,
                                 "SyoriType=3\rJyokenSet=1\rDataType=-13\rCodeType=0\rDataVerMajor=13"),
              1);
    EXPECT_EQ(seen_.params, (std::vector<std::string>{"SyoriType=3", "JyokenSet=1", "DataType=-13", "CodeType=0",
                                                      "DataVerMajor=13", "FormStyle=2"}));
    EXPECT_TRUE(seen_.modal);
    EXPECT_EQ(seen_.alive, 0);  // a modal process is gone when it returns
    EXPECT_EQ(ui_.BusyDepth(), 0);

    // "\r\n" and "\n" split as well, a trailing break adds no empty item, and the name matches in
    // any ASCII case.
    EXPECT_EQ(launcher_.RunSyori("vqdatasenkaku", 0, "A=1\r\nB=2\n"), 1);  // any letter case
    EXPECT_EQ(seen_.params, (std::vector<std::string>{"A=1", "B=2", "FormStyle=0"}));
    EXPECT_FALSE(seen_.modal);
    EXPECT_TRUE(ui_.Messages().empty());
}

TEST_F(SyoriKidouTest, RefusalsGiveMinusOne) {
    EXPECT_EQ(launcher_.RunSyori("", 1, "x=1"), -1);
    EXPECT_TRUE(ui_.Messages().empty());

    // With the busy depth above zero, RunSyori refuses at once and never creates an instance.
    ui_.BeginBusy();  // a launch in progress
    EXPECT_EQ(launcher_.RunSyori("VqDataSenkaku", 1, ""), -1);
    ui_.EndBusy();
    EXPECT_EQ(seen_.runs, 0);
    EXPECT_TRUE(ui_.Messages().empty());

    // An unregistered name and a class without ISyoriKidou both end with the same error message.
    for (const char* name : {"VqTusinSettei", "Plain"}) {
        EXPECT_EQ(launcher_.RunSyori(name, 1, ""), -1) << name;
        ASSERT_FALSE(ui_.Messages().empty());
        EXPECT_EQ(ui_.Messages().back().text, kInterfaceMissingMessage);
        EXPECT_EQ(ui_.Messages().back().kind, MessageKind::Error);
    }
    EXPECT_EQ(ui_.BusyDepth(), 0);
}

TEST_F(SyoriKidouTest, RegistryKeepsTheFirstNameAndCursorSurvivesAThrow) {
    // A second registration of an existing class name is ignored, so the count stays 2 and "Other"
    // creates nothing.
    launcher_.RegisterSyoriClass("TDataSentakuBox", "Other", nullptr);
    EXPECT_EQ(launcher_.Count(), 2u);
    EXPECT_EQ(launcher_.NameAt(0), "VqDataSenkaku");
    EXPECT_EQ(launcher_.CreateSyoriInstance("Other"), nullptr);

    launcher_.RegisterSyoriClass("TThrowing", "Throwing", [this] {
        struct Throwing : FakeProcess {
            using FakeProcess::FakeProcess;
            std::int32_t ExecSyori(bool) override { throw std::runtime_error("処理タイプに範囲外の値が設定されました。"); }
        };
        return std::make_unique<Throwing>(seen_, 0);
    });
    // The exception leaves RunSyori unchanged, yet the busy depth is back to 0 and the instance
    // has been destroyed.
    EXPECT_THROW(launcher_.RunSyori("Throwing", 1, ""), std::runtime_error);
    EXPECT_EQ(ui_.BusyDepth(), 0);
    EXPECT_EQ(seen_.alive, 0);

    std::string value;
    // Keys compare in any ASCII case and the value is the text after "="; a missing key gives
    // false.
    EXPECT_TRUE(FindSyoriParam({"SyoriType=3", "jyokenset=1"}, "JyokenSet", value));
    EXPECT_EQ(value, "1");
    EXPECT_FALSE(FindSyoriParam({"SyoriType=3"}, "DataType", value));
}

}  // namespace
}  // namespace rendo
