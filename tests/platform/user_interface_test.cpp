/*
 * SafeAnswer chooses the answer that changes nothing when nobody can click. The console interface
 * prints messages to a stream and answers with SafeAnswer. The scripted interface answers from
 * queued replies, falls back to the console's answer once a queue is empty, and records every
 * request. It also exposes busy depth and progress state for tests.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "platform/console_user_interface.h"
#include "platform/scripted_user_interface.h"

namespace rendo {
namespace {

// Order of preference: Cancel first, then No, otherwise the only button offered; e.g. Yes|No gives
// No, and no buttons at all gives Ok.
TEST(SafeAnswer, TakesTheAnswerThatChangesNothing) {
    struct Case {
        unsigned buttons;
        int expected;
    };
    const Case cases[] = {
        {Buttons::Yes | Buttons::No | Buttons::Cancel, ModalResult::Cancel},
        {Buttons::Yes | Buttons::No, ModalResult::No},
        {Buttons::Ok | Buttons::Cancel, ModalResult::Cancel},
        {Buttons::Ok, ModalResult::Ok},
        {Buttons::Yes, ModalResult::Yes},  // the single Yes of a fatal error box
        {Buttons::Retry | Buttons::Ignore, ModalResult::Retry},
        {0, ModalResult::Ok},
    };
    for (const auto& c : cases) EXPECT_EQ(SafeAnswer(c.buttons), c.expected) << c.buttons;
}

TEST(ConsoleUserInterface, PrintsCaptionAndLinesAndNeverWaits) {
    std::ostringstream err;
    ConsoleUserInterface ui(err);
    // Yes|No gets No without waiting; the caption is printed first, and both "\r" and "\r\n"
    // become one newline each.
    EXPECT_EQ(ui.Message(MessageKind::Confirmation, "一行目\r二行目\r\n三行目", Buttons::Yes | Buttons::No, "確認"),
              ModalResult::No);
    EXPECT_EQ(err.str(), "確認\n一行目\n二行目\n三行目\n");
    EXPECT_EQ(ui.InputBox({}), std::nullopt);
    EXPECT_EQ(ui.ChooseFile({}), std::nullopt);
    ui.ShowProgress("作成中", "info");
    ui.HideProgress();
    EXPECT_FALSE(ui.ProgressCancelled());
    // Input, file choice and progress write nothing, so the stream is unchanged after them.
    EXPECT_EQ(err.str(), "確認\n一行目\n二行目\n三行目\n");

    // The breaks that space a box's buttons are no empty lines on a terminal; inner ones stay.
    err.str({});
    // Trailing breaks are dropped, both in message text and among request lines, while an empty
    // line between others is kept.
    ui.Message(MessageKind::Information, "対象の減価償却資産が登録されていません。\r\r\r");
    MessageRequest lines;
    lines.lines = {{"一行目"}, {""}, {"三行目"}, {""}, {""}};
    ui.ShowMessage(lines);
    EXPECT_EQ(err.str(), "対象の減価償却資産が登録されていません。\n一行目\n\n三行目\n");
}

TEST(ScriptedUserInterface, RecordsRequestsAndAnswersFromQueues) {
    ScriptedUserInterface ui;
    ui.QueueAnswer(ModalResult::Yes);
    ui.QueueInput("10");
    ui.QueueFile("/tmp/out.xml");
    EXPECT_EQ(ui.Message(MessageKind::Information, "終了しますか？\r", Buttons::Yes | Buttons::No, "題"),
              ModalResult::Yes);
    // Queue empty: the console's answer.
    EXPECT_EQ(ui.Message(MessageKind::Error, "失敗", Buttons::Ok | Buttons::Cancel), ModalResult::Cancel);
    EXPECT_EQ(ui.InputBox({"c", "p", "", true}), "10");
    EXPECT_EQ(ui.InputBox({}), std::nullopt);
    EXPECT_EQ(ui.ChooseFile({}), "/tmp/out.xml");
    EXPECT_EQ(ui.ChooseFile({}), std::nullopt);

    ASSERT_EQ(ui.Messages().size(), 2u);
    EXPECT_EQ(ui.Messages()[0].kind, MessageKind::Information);
    EXPECT_EQ(ui.Messages()[0].buttons, Buttons::Yes | Buttons::No);
    EXPECT_EQ(ui.Messages()[0].caption, "題");
    EXPECT_EQ(ui.Messages()[0].text, "終了しますか？\r");
    EXPECT_EQ(ui.Inputs().at(0).prompt, "p");
    // Six events in call order: two messages, two inputs, two file choices, so index 2 is the
    // first input box.
    ASSERT_EQ(ui.Events().size(), 6u);
    EXPECT_EQ(ui.Events()[2].kind, ScriptedUserInterface::RequestKind::Input);
    EXPECT_EQ(ui.PendingAnswers(), 0u);
}

TEST(ScriptedUserInterface, ProgressAndBusyStateIsObservable) {
    ScriptedUserInterface ui;
    {
        // BusyCursor raises the busy depth for its scope and lowers it again when the scope ends.
        BusyCursor busy(ui);
        EXPECT_EQ(ui.BusyDepth(), 1);
        ui.ShowProgress("作成中", "開始");
        ui.SetProgressInfo("途中");
        EXPECT_TRUE(ui.ProgressVisible());
        ui.Message(MessageKind::Warning, "警告");
        ui.HideProgress();
        ui.Message(MessageKind::Warning, "後");
    }
    EXPECT_EQ(ui.BusyDepth(), 0);
    EXPECT_FALSE(ui.ProgressVisible());
    // Caption and info stay readable after HideProgress; MessageBehindProgress(i) says whether
    // message i came while progress was showing.
    EXPECT_EQ(ui.ProgressCaption(), "作成中");
    EXPECT_EQ(ui.ProgressInfo(), "途中");
    EXPECT_TRUE(ui.MessageBehindProgress(0));
    EXPECT_FALSE(ui.MessageBehindProgress(1));
    ui.SetProgressCancelled(true);
    EXPECT_TRUE(ui.ProgressCancelled());
}

}  // namespace
}  // namespace rendo
