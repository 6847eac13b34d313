#include "platform/console_user_interface.h"

namespace rendo {

std::string MessageTextToLines(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

MessageAnswer ConsoleUserInterface::ShowMessage(const MessageRequest& request) {
    if (!request.caption.empty()) out_ << request.caption << '\n';
    if (!request.text.empty()) {
        out_ << MessageTextToLines(request.text) << '\n';
    } else {
        for (const auto& line : request.lines) out_ << MessageTextToLines(line.text) << '\n';
    }
    out_.flush();
    return MessageAnswer{SafeAnswer(request.buttons), false};
}

std::optional<std::string> ConsoleUserInterface::InputBox(const InputRequest&) { return std::nullopt; }

std::optional<std::string> ConsoleUserInterface::ChooseFile(const FileRequest&) { return std::nullopt; }

}  // namespace rendo
