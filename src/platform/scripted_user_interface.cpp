/*
 * Stands in for the user interface in tests. Each request is logged, and the answer is taken from
 * a queue scripted in advance. `events_` records the order of all requests as a kind plus an index
 * into that kind's own log. When a queue is empty, a default is returned instead.
 */
#include "platform/scripted_user_interface.h"

namespace rendo {

MessageAnswer ScriptedUserInterface::ShowMessage(const MessageRequest& request) {
    // The index is taken before the push, so it equals the request's position in `messages_`.
    events_.push_back({RequestKind::Message, messages_.size()});
    messages_.push_back(request);
    // Records whether a progress display was showing when the message appeared.
    behindProgress_.push_back(progressVisible_);
    if (onMessage_) onMessage_(request);
    // With no scripted answer left, `SafeAnswer(request.buttons)` is returned with false.
    if (answers_.empty()) return MessageAnswer{SafeAnswer(request.buttons), false};
    const MessageAnswer answer = answers_.front();
    answers_.pop_front();
    return answer;
}

std::optional<std::string> ScriptedUserInterface::InputBox(const InputRequest& request) {
    events_.push_back({RequestKind::Input, inputRequests_.size()});
    inputRequests_.push_back(request);
    // With no scripted input left, the request gets no text.
    if (inputs_.empty()) return std::nullopt;
    auto answer = std::move(inputs_.front());
    inputs_.pop_front();
    return answer;
}

std::optional<std::string> ScriptedUserInterface::ChooseFile(const FileRequest& request) {
    events_.push_back({RequestKind::File, fileRequests_.size()});
    fileRequests_.push_back(request);
    if (files_.empty()) return std::nullopt;
    auto answer = std::move(files_.front());
    files_.pop_front();
    return answer;
}

void ScriptedUserInterface::ShowProgress(const std::string& caption, const std::string& info) {
    progressVisible_ = true;
    progressCaption_ = caption;
    progressInfo_ = info;
    // Each call resets the cancellable flag and counts one more showing.
    progressCancellable_ = false;
    ++progressShown_;
}

}  // namespace rendo
