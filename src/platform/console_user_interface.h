#pragma once
// The user-interface seam for runs without a display: messages are printed, questions get the
// answer that changes nothing, so the program never waits for input.

#include <ostream>

#include "platform/user_interface.h"

namespace rendo {

class ConsoleUserInterface : public UserInterface {
public:
    explicit ConsoleUserInterface(std::ostream& out) : out_(out) {}

    MessageAnswer ShowMessage(const MessageRequest& request) override;
    std::optional<std::string> InputBox(const InputRequest& request) override;
    std::optional<std::string> ChooseFile(const FileRequest& request) override;
    void BeginBusy() override {}
    void EndBusy() override {}
    void ProcessMessages() override {}
    void ShowProgress(const std::string&, const std::string&) override {}
    void SetProgressInfo(const std::string&) override {}
    void HideProgress() override {}
    bool ProgressCancelled() override { return false; }

private:
    std::ostream& out_;
};

// "\r" and "\r\n" as line breaks.
std::string MessageTextToLines(const std::string& text);

}  // namespace rendo
