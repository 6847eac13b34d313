#pragma once
// The seam between core code and whoever answers the user's questions: the Qt wizard,
// the console of rendo-export, or a test's script.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace rendo {

// Kinds of the library's message boxes.
enum class MessageKind : std::uint8_t { Warning = 0, Error = 1, Information = 2, Confirmation = 3 };

// Bit n shows button n of the library's button table.
namespace Buttons {
constexpr unsigned Yes = 1u << 0;
constexpr unsigned No = 1u << 1;
constexpr unsigned Ok = 1u << 2;
constexpr unsigned Cancel = 1u << 3;
constexpr unsigned Abort = 1u << 4;
constexpr unsigned Retry = 1u << 5;
constexpr unsigned Ignore = 1u << 6;
constexpr unsigned All = 1u << 7;
constexpr unsigned NoToAll = 1u << 8;
constexpr unsigned YesToAll = 1u << 9;
constexpr unsigned Help = 1u << 10;
}  // namespace Buttons

// Windows-style modal results.
namespace ModalResult {
constexpr int None = 0;
constexpr int Ok = 1;
constexpr int Cancel = 2;
constexpr int Abort = 3;
constexpr int Retry = 4;
constexpr int Ignore = 5;
constexpr int Yes = 6;
constexpr int No = 7;
constexpr int All = 8;
constexpr int NoToAll = 9;
constexpr int YesToAll = 10;
}  // namespace ModalResult

struct MessageLine {
    std::string text;
    std::uint32_t color = 0;  // 0x00BBGGRR as the platform stores colours
    std::string link;         // address opened when the line is clicked; empty for none
};

// One modal message. `text` is the whole message; "\r" breaks lines. Boxes built line by line
// (the library's multi-line box) fill `lines` as well.
struct MessageRequest {
    MessageKind kind = MessageKind::Information;
    unsigned buttons = Buttons::Ok;
    std::string caption;
    std::string text;
    std::vector<MessageLine> lines;
    int defaultButton = ModalResult::None;  // the result of the focused button; None = first shown
    std::string agreeText;                  // non-empty: an agree check box is shown
    bool agreeRequired = false;             // the first button works only while agreed
};

struct MessageAnswer {
    int result = ModalResult::None;
    bool agreed = false;
};

struct InputRequest {
    std::string caption;
    std::string prompt;
    std::string initial;
    bool secret = false;  // password entry: never echoed, never logged
    std::string hint;            // guide line under the entry; empty for none
    std::size_t maxLength = 0;   // characters the entry takes; 0 for no limit
    bool promptAlert = false;    // the prompt says the last entry was wrong (shown in red)
};

struct FileRequest {
    std::string caption;
    std::string initialDir;
    std::string initialName;
    std::string filter;      // "XMLファイル (*.xml)" style
    std::string defaultExt;  // without the dot
    bool save = true;
};

class UserInterface {
public:
    virtual ~UserInterface() = default;

    virtual MessageAnswer ShowMessage(const MessageRequest& request) = 0;
    // nullopt when the user cancels.
    virtual std::optional<std::string> InputBox(const InputRequest& request) = 0;
    virtual std::optional<std::string> ChooseFile(const FileRequest& request) = 0;

    // Hourglass cursor for a long step; calls nest.
    virtual void BeginBusy() = 0;
    virtual void EndBusy() = 0;
    // Whether the hourglass is showing (a launch is in progress).
    virtual bool IsBusy() { return false; }
    // Let the display catch up during a long step on the main thread.
    virtual void ProcessMessages() = 0;
    // Runs a long step that must not freeze the display (connecting a data): a face with a display
    // runs it off its own thread and keeps painting meanwhile, answering on its own thread whatever
    // the step asks; others simply run it. An exception of the step reaches the caller.
    virtual void RunLongStep(const std::function<void()>& step) { step(); }

    // The animated progress dialog.
    virtual void ShowProgress(const std::string& caption, const std::string& info) = 0;
    // The same with a cancel button; ProgressCancelled tells when it was pressed.
    virtual void ShowCancellableProgress(const std::string& caption, const std::string& info) {
        ShowProgress(caption, info);
    }
    virtual void SetProgressInfo(const std::string& info) = 0;
    virtual void HideProgress() = 0;
    virtual bool ProgressCancelled() = 0;

    // From now on nothing may be shown (the program is ending from outside, its display may be
    // gone): messages go to standard error and questions take the answer that changes nothing.
    // Interfaces without a display have nothing to change.
    virtual void SetHeadless(bool) {}
    // The display is gone for good (the program is ending): a long step still running answers
    // what it asks as the console would; returns once it has ended.
    virtual void EndLongStepWithoutDisplay() { SetHeadless(true); }

    // Short forms.
    int Message(MessageKind kind, const std::string& text, unsigned buttons = Buttons::Ok,
                const std::string& caption = {});
};

// The modal result of one button bit (None for Help or an unknown bit).
int ButtonResult(unsigned button);
// The answer that changes nothing, for a user who is not there: Cancel when shown, else No, else OK;
// a box offering none of them gets its first button.
int SafeAnswer(unsigned buttons);

// Holds the hourglass for a scope.
class BusyCursor {
public:
    explicit BusyCursor(UserInterface& ui) : ui_(ui) { ui_.BeginBusy(); }
    ~BusyCursor() { ui_.EndBusy(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    UserInterface& ui_;
};

}  // namespace rendo
