/*
 * Text helpers that work in UTF-8 but measure widths in CP932 bytes, and folder operations on the
 * standard filesystem that refuse roots and the system directory before touching the disk.
 * Refusals and system errors come back as AccStatus values carrying one Error box with an OK
 * button, built by the local Failed and ErrorBox helpers; nothing is shown here. LinesMessage
 * turns a comma-separated text into such a box through SplitFields.
 */
#include "acc/records/data_helpers.h"

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/cp932.h"
#include "platform/system_error_text.h"
#include "platform/text_case.h"
#include "platform/text_trim.h"

namespace rendo {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kWideSpace = "　";  // U+3000

// Trailing slashes do not make a different folder.
std::string WithoutTrailingSlash(std::string s) {
    while (s.size() > 1 && (s.back() == '/' || s.back() == '\\')) s.pop_back();
    return s;
}

// Fills each "%s" of the text in turn.
std::string Format(std::string_view format, const std::string& a, const std::string& b = {}) {
    std::string out;
    const std::string* args[] = {&a, &b};
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        // Only the first two "%s" are filled; later ones are copied as they stand, and a missing
        // second argument fills in an empty text.
        if (format.substr(i, 2) == "%s" && next < 2) {
            out += *args[next++];
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

// A failed status carrying one non-fatal message with no operation name.
AccStatus Failed(MessageRequest box) { return {false, {Refusal(std::move(box))}}; }

AccStatus ErrorBox(const std::string& text) {
    MessageRequest request;
    request.kind = MessageKind::Error;
    request.buttons = Buttons::Ok;
    request.text = text;
    return Failed(std::move(request));
}

}  // namespace

std::string DateText(int kind, const Timestamp& t) {
    // An invalid or zero date gives an empty text whatever the kind.
    if (!t.date.ok() || t.date == Date{}) return {};
    const int y = static_cast<int>(t.date.year());
    const unsigned m = static_cast<unsigned>(t.date.month());
    const unsigned d = static_cast<unsigned>(t.date.day());
    char buf[32];
    if (kind == 2) {
        // The double modulo keeps the two-digit year within 00-99 even for a negative year.
        std::snprintf(buf, sizeof buf, "%02d/%02u/%02u", ((y % 100) + 100) % 100, m, d);
    } else if (kind == 4) {
        std::snprintf(buf, sizeof buf, "%04d/%02u/%02u", y, m, d);
    } else {
        // The time of day is split into hours and minutes; seconds are dropped.
        const std::chrono::hh_mm_ss<std::chrono::microseconds> hms(t.time);
        std::snprintf(buf, sizeof buf, "%04d/%02u/%02u %02ld:%02ld", y, m, d, static_cast<long>(hms.hours().count()),
                      static_cast<long>(hms.minutes().count()));
    }
    return buf;
}

std::string TrimWide(std::string_view text) {
    std::string_view s = text;
    // Repeats because removing full-width spaces can uncover blanks or controls, and the reverse.
    for (;;) {
        s = TrimControls(s);
        bool changed = false;
        while (s.starts_with(kWideSpace)) {
            s.remove_prefix(kWideSpace.size());
            changed = true;
        }
        while (s.ends_with(kWideSpace)) {
            s.remove_suffix(kWideSpace.size());
            changed = true;
        }
        if (!changed) break;
    }
    return std::string(s);
}

std::string RemoveSpaces(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == ' ') {
            ++i;
        } else if (text.substr(i).starts_with(kWideSpace)) {
            i += kWideSpace.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

std::string Spaces(int n) {
    if (n <= 0 || n > 510) return {};
    return std::string(static_cast<std::size_t>(n), ' ');
}

std::string RightCell(std::string_view text, int n) {
    if (n <= 0) return {};
    // Characters with no CP932 form are replaced, so the width counts the bytes of the converted
    // text.
    std::string bytes = Utf8ToCp932(text, InvalidText::Replace);
    const auto width = static_cast<std::size_t>(n);
    if (bytes.size() < width) bytes.insert(0, width - bytes.size(), ' ');
    const std::size_t start = bytes.size() - width;
    // Find where the character holding byte `start` begins.
    std::size_t pos = 0;
    while (pos < start) pos += IsSjisLeadByte(static_cast<unsigned char>(bytes[pos])) ? 2 : 1;
    std::string cell = bytes.substr(start);
    if (pos > start) cell[0] = ' ';  // the left edge cut a double-byte character
    return Cp932ToUtf8(cell, InvalidText::Replace);
}

int SplitFields(std::string_view text, std::string_view separator, std::vector<std::string>& pieces,
                std::size_t capacity) {
    pieces.clear();
    if (const std::size_t comment = text.find("//"); comment != std::string_view::npos) text = text.substr(0, comment);
    if (text.empty() || capacity == 0) return 0;
    if (separator.empty()) {
        // An empty separator yields the whole text as one piece and returns 0.
        pieces.emplace_back(text);
        return 0;
    }
    int found = 0;
    std::size_t from = 0;
    // Stops one short of capacity so the last piece can take the rest: "a,b,c" with capacity 2
    // gives "a" and "b,c" and returns 1.
    while (pieces.size() + 1 < capacity) {
        const std::size_t at = text.find(separator, from);
        if (at == std::string_view::npos) break;
        pieces.emplace_back(text.substr(from, at - from));
        from = at + separator.size();
        ++found;
    }
    pieces.emplace_back(text.substr(from));
    return found;
}

bool IsChangeableFolder(std::string_view path, std::string_view systemDir) {
    const std::string trimmed = TrimWide(path);
    if (trimmed.empty()) return false;
    // Compared without trailing slashes and in ASCII upper case, so "C:\Sys\" matches "c:\sys".
    if (!systemDir.empty() &&
        UpperAscii(WithoutTrailingSlash(trimmed)) == UpperAscii(WithoutTrailingSlash(std::string(systemDir))))
        return false;
    // A path made only of slashes is a root.
    if (std::all_of(trimmed.begin(), trimmed.end(), [](char c) { return c == '/' || c == '\\'; })) return false;
    const auto letter = static_cast<unsigned char>(trimmed[0]);
    // The bare drive forms "C:", "C:\" and "C:/" are roots; "C:x" and longer paths pass.
    if (std::isalpha(letter) && trimmed.size() >= 2 && trimmed[1] == ':' &&
        (trimmed.size() == 2 || (trimmed.size() == 3 && (trimmed[2] == '\\' || trimmed[2] == '/'))))
        return false;
    return true;
}

AccStatus FolderOperation(std::string_view systemDir, const std::string& path, int operation,
                          bool /*allowUndo: there is no recycle bin to send it to*/, bool showErrors,
                          const std::string& newPath) {
    // Any other operation fails with no message.
    if (operation != 3 && operation != 4) return false;
    if (!IsChangeableFolder(path, systemDir))
        return Failed(LinesMessage(Format(operation == 3 ? "ルート・システムディレクトリは、削除できません。<%s> "
                                                         : "ルート・システムディレクトリは、変更できません。<%s> ",
                                          path),
                                   MessageKind::Error));
    std::error_code ec;
    // A missing folder, or a rename with no new name, becomes an error code like any system
    // failure, so it is boxed only when showErrors is set.
    if (!fs::exists(path, ec)) {
        ec = std::make_error_code(std::errc::no_such_file_or_directory);
    } else if (operation == 3) {
        fs::remove_all(path, ec);
    } else if (newPath.empty()) {
        ec = std::make_error_code(std::errc::invalid_argument);
    } else {
        fs::rename(path, newPath, ec);
    }
    if (ec) return showErrors ? ErrorBox(SystemErrorText(ec)) : AccStatus(false);
    return true;
}

AccStatus CopyMoveFolder(std::string_view systemDir, const std::string& from, const std::string& to, int operation) {
    if (operation != 1 && operation != 2) return false;
    if (!IsChangeableFolder(from, systemDir) || !IsChangeableFolder(to, systemDir))
        return Failed(
            LinesMessage(Format("指定ディレクトリ[%s->%s]の複写・移動はできません。 ", from, to), MessageKind::Error));
    std::error_code ec;
    if (!fs::exists(from, ec)) return ErrorBox(SystemErrorText(ENOENT));
    // Like the shell: into an existing folder, or as the new folder itself.
    fs::path target = to;
    // Copying or moving into an existing folder puts the source there under its own name. The
    // trailing slash is removed first because a path ending in one has an empty filename.
    if (fs::is_directory(target, ec)) target /= fs::path(WithoutTrailingSlash(from)).filename();
    if (operation == 1) {
        fs::rename(from, target, ec);
        // A rename cannot cross devices, so the folder is copied instead and the source is removed
        // only if the copy succeeded.
        if (ec == std::errc::cross_device_link) {
            ec.clear();
            fs::copy(from, target, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
            if (!ec) fs::remove_all(from, ec);
        }
    } else {
        // Existing files at the target are overwritten.
        fs::copy(from, target, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    }
    if (ec) return ErrorBox(SystemErrorText(ec));
    return true;
}

MessageRequest LinesMessage(std::string_view text, MessageKind kind) {
    std::vector<std::string> pieces;
    // At most 51 lines: the last keeps any further commas, and a "//" in the text ends it there.
    SplitFields(text, ",", pieces, 51);
    MessageRequest request;
    request.kind = kind;
    request.buttons = Buttons::Ok;
    // Each line ends with a carriage return, the last one too.
    for (const std::string& piece : pieces) request.text += piece + "\r";
    return request;
}

}  // namespace rendo
