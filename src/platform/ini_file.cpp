/*
 * Keeps an INI file as a list of sections, each a list of lines that remember their bytes as read.
 * Text writes unchanged lines back exactly and rebuilds only the lines a write cleared. The
 * constructor reads the file and Parse splits it, decoding CP932 to UTF-8 unless a byte order mark
 * marks the file as UTF-8. Reads and writes then work on the in-memory lists, matching names
 * through SameName. Writes set modified_, and UpdateFile or UpdateFileIfChanged turn the lists
 * back into bytes through Encode and replace the file.
 */
#include "platform/ini_file.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <utility>

#include "platform/cp932.h"
#include "platform/safe_file.h"
#include "platform/text_case.h"
#include "platform/text_trim.h"

namespace rendo {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
// Settings files are small; anything larger is not one.
constexpr std::size_t kMaxIniBytes = 4 * 1024 * 1024;

// Names are stored without surrounding blanks, so a name asked for is compared the same way;
// otherwise " KEY" would be written as "KEY" and then not found.
bool SameName(std::string_view stored, std::string_view asked) {
    return SameAsciiNoCase(stored, Trim(asked, Padding::WhiteSpace));
}

}  // namespace

// A missing file leaves sections_ empty and read_ unset, so UpdateFileIfChanged will always write
// it.
IniFile::IniFile(std::string path) : path_(std::move(path)) {
    std::string bytes, why;
    const ReadFileResult result = ReadRegularFile(path_, kMaxIniBytes, bytes, &why);
    switch (result) {
        case ReadFileResult::Read:
            break;
        case ReadFileResult::Missing:
            return;
        case ReadFileResult::Failed:
            // An empty reason falls back to the generic text for a failed read.
            throw IniFileReadError(path_, why.empty() ? ReadFileResultText(ReadFileResult::Failed, 0) : why);
        case ReadFileResult::NotRegular:
        case ReadFileResult::TooLarge:
            throw IniFileReadError(path_, ReadFileResultText(result, kMaxIniBytes));
    }
    Parse(bytes);
    read_ = std::move(bytes);
}

void IniFile::Parse(std::string_view bytes) {
    if (bytes.substr(0, kBom.size()) == kBom) {
        utf8_ = true;
        bytes.remove_prefix(kBom.size());
    }
    const auto lf = bytes.find('\n');
    // The first line's ending decides the ending of every line written: "a=1\r\nb=2" gives "\r\n",
    // "a=1\nb=2" gives "\n", and a file with no line feed at all gets "\r\n".
    newline_ = (lf != std::string_view::npos && lf > 0 && bytes[lf - 1] == '\r') || lf == std::string_view::npos
                   ? "\r\n"
                   : "\n";
    // The headerless section holds the lines before the first header; FindSection and ReadSections
    // skip it.
    sections_.push_back(Section{{}, {}, true, {}});
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        auto end = bytes.find('\n', pos);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view raw = bytes.substr(pos, end - pos);
        // A final line break leaves pos at the end, so no empty line is added after it.
        pos = end + 1;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        const std::string text = utf8_ ? std::string(raw) : Cp932ToUtf8(raw, InvalidText::Replace);
        const std::string_view t = Trim(text, Padding::WhiteSpace);
        // Anything after the closing bracket is ignored; the header line itself is kept raw and
        // written back as read.
        if (t.size() >= 2 && t.front() == '[' && t.find(']') != std::string_view::npos) {
            const auto close = t.find(']');
            sections_.push_back(Section{std::string(Trim(t.substr(1, close - 1), Padding::WhiteSpace)), std::string(raw), false, {}});
            continue;
        }
        Line line;
        line.raw = std::string(raw);
        const auto eq = t.find('=');
        // A line is an entry only when it has a nonempty key before '=' and does not start as a
        // comment; every other line is kept for its raw bytes.
        if (!t.empty() && t.front() != ';' && t.front() != '#' && eq != std::string_view::npos && eq > 0) {
            line.entry = true;
            line.key = std::string(Trim(t.substr(0, eq), Padding::WhiteSpace));
            line.value = std::string(Trim(t.substr(eq + 1), Padding::WhiteSpace));
        }
        sections_.back().lines.push_back(std::move(line));
    }
}

std::string IniFile::Encode(std::string_view utf8) const {
    if (utf8_) return std::string(utf8);
    std::string bytes = Utf8ToCp932(utf8, InvalidText::Throw);
    // A character CP932 holds only as a look-alike ("£" as "￡") would read back as another text.
    if (Cp932ToUtf8(bytes, InvalidText::Throw) != utf8)
        throw Cp932Error("a character without its own Shift_JIS code cannot be written to " + path_);
    return bytes;
}

const IniFile::Section* IniFile::FindSection(std::string_view name) const {
    for (const auto& s : sections_) {
        if (!s.headerless && SameName(s.name, name)) return &s;
    }
    return nullptr;
}

IniFile::Section* IniFile::FindSection(std::string_view name) {
    // The mutable overload reuses the const search and drops const from the result, since the
    // object itself is not const here.
    return const_cast<Section*>(std::as_const(*this).FindSection(name));
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
    // The first section of that name and its first key of that name win; later duplicates are
    // never read.
    if (const Section* s = FindSection(section)) {
        for (const auto& line : s->lines) {
            if (line.entry && SameName(line.key, key)) return line.value;
        }
    }
    return std::string(def);
}

std::int64_t IniFile::ReadInteger(std::string_view section, std::string_view key, std::int64_t def) const {
    const std::string text = ReadString(section, key);
    std::string_view t = Trim(text, Padding::WhiteSpace);
    // std::from_chars accepts no leading '+', so it is removed first; trailing text or a value
    // beyond 64 bits returns def, as "12x" does.
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    std::int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (t.empty() || ec != std::errc() || ptr != t.data() + t.size()) return def;
    return value;
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
    // "2" reads as true, and "abc" reads as def.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::SectionExists(std::string_view section) const { return FindSection(section) != nullptr; }

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
    if (const Section* s = FindSection(section)) {
        for (const auto& line : s->lines) {
            if (line.entry && SameName(line.key, key)) return true;
        }
    }
    return false;
}

std::vector<std::string> IniFile::ReadSections() const {
    std::vector<std::string> names;
    for (const auto& s : sections_) {
        if (!s.headerless) names.push_back(s.name);
    }
    return names;
}

std::vector<std::string> IniFile::ReadSection(std::string_view section) const {
    std::vector<std::string> keys;
    if (const Section* s = FindSection(section)) {
        for (const auto& line : s->lines) {
            if (line.entry) keys.push_back(line.key);
        }
    }
    return keys;
}

std::vector<std::string> IniFile::ReadSectionValues(std::string_view section) const {
    std::vector<std::string> values;
    if (const Section* s = FindSection(section)) {
        for (const auto& line : s->lines) {
            if (line.entry) values.push_back(line.key + "=" + line.value);
        }
    }
    return values;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    // A line break (or "=" in a key, "]" in a section) would let a value add lines or keys of its own.
    const auto breaks = [](std::string_view t) { return t.find_first_of("\r\n") != std::string_view::npos; };
    if (breaks(section) || breaks(key) || breaks(value) || key.find('=') != std::string_view::npos ||
        section.find(']') != std::string_view::npos || Trim(key, Padding::WhiteSpace).empty())
        throw IniFileError("設定ファイルに改行、キーの「=」またはセクション名の「]」は書き込めません。\r" + path_);
    const std::string k(Trim(key, Padding::WhiteSpace));
    const std::string v(Trim(value, Padding::WhiteSpace));
    // Nor may the line read back as a comment or a section header.
    if (k.front() == ';' || k.front() == '#' || (k.front() == '[' && (k + v).find(']') != std::string::npos))
        throw IniFileError("キー「" + k + "」は設定ファイルに書き込むと正しく読み込めません。\r" + path_);
    // Encode first so that a text the file cannot hold changes nothing.
    Encode(section);
    Encode(key);
    Encode(value);
    // The section name is passed untrimmed; SameName trims it, so " A " finds section "A".
    Section* s = FindSection(section);
    if (s == nullptr) {
        sections_.push_back(Section{std::string(Trim(section, Padding::WhiteSpace)), {}, false, {}});
        s = &sections_.back();
    }
    for (auto& line : s->lines) {
        // k is already trimmed, so a plain case-blind compare suffices; clearing raw makes Text
        // rebuild the line from its key and value.
        if (line.entry && SameAsciiNoCase(line.key, k)) {
            // An unchanged value leaves modified_ as it was.
            if (line.value != v) {
                line.value = v;
                line.raw.clear();
                modified_ = true;
            }
            return;
        }
    }
    // A new key goes after the section's last key, ahead of trailing blanks and comments.
    std::size_t at = 0;
    for (std::size_t i = 0; i < s->lines.size(); ++i) {
        // Example: lines entry, blank, comment give at 1; a section without entries gets the key
        // at its start, ahead of any comments.
        if (s->lines[i].entry) at = i + 1;
    }
    s->lines.insert(s->lines.begin() + static_cast<std::ptrdiff_t>(at), Line{true, k, v, {}});
    modified_ = true;
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, std::int64_t value) {
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void IniFile::EraseSection(std::string_view section) {
    const auto before = sections_.size();
    // Every section of that name is removed, duplicates included.
    std::erase_if(sections_, [&](const Section& s) { return !s.headerless && SameName(s.name, section); });
    if (sections_.size() != before) modified_ = true;
}

void IniFile::DeleteKey(std::string_view section, std::string_view key) {
    for (auto& s : sections_) {
        if (s.headerless || !SameName(s.name, section)) continue;
        const auto before = s.lines.size();
        // Every same-named key in every same-named section is removed.
        std::erase_if(s.lines, [&](const Line& l) { return l.entry && SameName(l.key, key); });
        if (s.lines.size() != before) modified_ = true;
    }
}

std::string IniFile::Text() const {
    std::string out;
    if (utf8_) out += kBom;
    for (const auto& s : sections_) {
        if (!s.headerless) {
            // A section added by WriteString has no raw header, so a header is built from its
            // name.
            out += s.raw.empty() ? "[" + Encode(s.name) + "]" : s.raw;
            out += newline_;
        }
        for (const auto& line : s.lines) {
            // Only an entry whose raw was cleared is rebuilt; a blank line has empty raw and is
            // written as empty. Every line, the last one included, ends with newline_.
            out += line.raw.empty() && line.entry ? Encode(line.key) + "=" + Encode(line.value) : line.raw;
            out += newline_;
        }
    }
    return out;
}

bool IniFile::UpdateFileIfChanged() {
    // A file that was missing has no read_, so it is written even when the text is empty.
    if (read_ && *read_ == Text()) {
        modified_ = false;
        return false;
    }
    UpdateFile();
    return true;
}

void IniFile::UpdateFile() {
    const std::string out = Text();
    try {
        // The mode passed is 0600 after SetPrivate, and 0666 otherwise.
        AtomicFileWriter file(path_, {}, private_ ? 0600 : 0666);
        file.Write(out);
        if (!renameDurable_) file.SkipFolderSync();
        file.Commit();
    } catch (const FileWriteError& e) {
        // The write error is rethrown as IniFileError, the type the header promises.
        throw IniFileError(e.what());
    }
    // Remembering the written bytes lets a later UpdateFileIfChanged skip a write that changes
    // nothing.
    read_ = out;
    modified_ = false;
}

}  // namespace rendo
