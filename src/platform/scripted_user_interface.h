#pragma once
// The user-interface seam for tests: records every request and answers from queues. With an
// empty queue it answers like the console (the answer that changes nothing).

#include <deque>
#include <functional>

#include "platform/user_interface.h"

namespace rendo {

class ScriptedUserInterface : public UserInterface {
public:
    enum class RequestKind { Message, Input, File };
    // Every request in the order it came; index into the list of its kind.
    struct Event {
        RequestKind kind;
        std::size_t index;
    };

    MessageAnswer ShowMessage(const MessageRequest& request) override;
    std::optional<std::string> InputBox(const InputRequest& request) override;
    std::optional<std::string> ChooseFile(const FileRequest& request) override;
    void BeginBusy() override { ++busyDepth_; }
    void EndBusy() override { --busyDepth_; }
    bool IsBusy() override { return busyDepth_ > 0; }
    void ProcessMessages() override { ++processMessagesCalls_; }
    void ShowProgress(const std::string& caption, const std::string& info) override;
    void ShowCancellableProgress(const std::string& caption, const std::string& info) override {
        ShowProgress(caption, info);
        progressCancellable_ = true;
    }
    void SetProgressInfo(const std::string& info) override { progressInfo_ = info; }
    void HideProgress() override { progressVisible_ = false; }
    bool ProgressCancelled() override { return cancelProgress_; }

    // Answers, taken in order.
    void QueueAnswer(int result, bool agreed = false) { answers_.push_back(MessageAnswer{result, agreed}); }
    void QueueInput(std::optional<std::string> text) { inputs_.push_back(std::move(text)); }
    void QueueFile(std::optional<std::string> path) { files_.push_back(std::move(path)); }
    void SetProgressCancelled(bool cancelled) { cancelProgress_ = cancelled; }
    // Called with each message before it is answered (e.g. to look at the state behind the box).
    void OnMessage(std::function<void(const MessageRequest&)> hook) { onMessage_ = std::move(hook); }

    const std::vector<MessageRequest>& Messages() const { return messages_; }
    const std::vector<InputRequest>& Inputs() const { return inputRequests_; }
    const std::vector<FileRequest>& Files() const { return fileRequests_; }
    const std::vector<Event>& Events() const { return events_; }
    // Whether the progress dialog was visible when message i was shown.
    bool MessageBehindProgress(std::size_t i) const { return behindProgress_.at(i); }
    std::size_t PendingAnswers() const { return answers_.size() + inputs_.size() + files_.size(); }

    bool ProgressVisible() const { return progressVisible_; }
    const std::string& ProgressCaption() const { return progressCaption_; }
    const std::string& ProgressInfo() const { return progressInfo_; }
    int ProgressShownCount() const { return progressShown_; }
    // Whether the progress shown last offered a cancel button.
    bool ProgressCancellable() const { return progressCancellable_; }
    int BusyDepth() const { return busyDepth_; }
    int ProcessMessagesCalls() const { return processMessagesCalls_; }

private:
    std::deque<MessageAnswer> answers_;
    std::deque<std::optional<std::string>> inputs_;
    std::deque<std::optional<std::string>> files_;
    std::vector<MessageRequest> messages_;
    std::vector<bool> behindProgress_;
    std::vector<InputRequest> inputRequests_;
    std::vector<FileRequest> fileRequests_;
    std::vector<Event> events_;
    std::function<void(const MessageRequest&)> onMessage_;
    bool progressVisible_ = false;
    bool cancelProgress_ = false;
    bool progressCancellable_ = false;
    std::string progressCaption_, progressInfo_;
    int progressShown_ = 0;
    int busyDepth_ = 0;
    int processMessagesCalls_ = 0;
};

}  // namespace rendo
