#include "platform/field_split.h"

#include <vector>

namespace rendo {

std::string FieldSplit(std::string_view text, std::string_view separator, int n) {
    if (n < 1) return {};
    std::string lines;
    lines.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (!separator.empty() && text.substr(i, separator.size()) == separator) {
            lines += '\n';
            i += separator.size();
        } else {
            lines += text[i++];
        }
    }
    // Split as a list of lines: "\r\n", "\r" and "\n" end a line; a final break adds no empty line.
    std::vector<std::string> fields;
    std::string current;
    bool open = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const char c = lines[i];
        if (c == '\r' || c == '\n') {
            fields.push_back(current);
            current.clear();
            open = false;
            if (c == '\r' && i + 1 < lines.size() && lines[i + 1] == '\n') ++i;
        } else {
            current += c;
            open = true;
        }
    }
    if (open) fields.push_back(current);
    return static_cast<std::size_t>(n) <= fields.size() ? fields[static_cast<std::size_t>(n) - 1] : std::string();
}

}  // namespace rendo
