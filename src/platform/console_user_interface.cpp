/*
 * Prints messages to a stream for runs without a display, and answers every question without
 * asking. ShowMessage writes the caption, then the text with CR breaks turned into line feeds;
 * input boxes and file choices always return nothing.
 */
#include "platform/console_user_interface.h"

namespace rendo {

std::string MessageTextToLines(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            // A "\r\n" pair gives one line feed, so "a\r\nb\rc" becomes "a\nb\nc".
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

MessageAnswer ConsoleUserInterface::ShowMessage(const MessageRequest& request) {
    if (!request.caption.empty()) out_ << request.caption << '\n';
    std::string text;
    if (!request.text.empty()) {
        text = MessageTextToLines(request.text);
    } else {
        // Used only when text is empty; each line gets its own break, and the last one is trimmed
        // below.
        for (const auto& line : request.lines) text += MessageTextToLines(line.text) + '\n';
    }
    // A box's trailing breaks only space its buttons; on a terminal they are empty lines.
    while (!text.empty() && text.back() == '\n') text.pop_back();
    if (!text.empty()) out_ << text << '\n';
    out_.flush();
    return MessageAnswer{SafeAnswer(request.buttons), false};
}

std::optional<std::string> ConsoleUserInterface::InputBox(const InputRequest&) { return std::nullopt; }

std::optional<std::string> ConsoleUserInterface::ChooseFile(const FileRequest&) { return std::nullopt; }

}  // namespace rendo
