#pragma once
// An INI file held in memory: sections and keys compared without letter case, file order kept,
// unchanged lines written back byte for byte. Text is UTF-8 in memory and CP932 on disk (UTF-8
// when the file starts with a UTF-8 byte order mark). Writes stay in memory until UpdateFile,
// which replaces the file through a temporary file in the same folder.

#include <cstdint>
#include <stdexcept>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rendo {

// The message is Japanese and names the file.
class IniFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file exists but could not be read (nothing was written); `Reason` says why without the path.
class IniFileReadError : public IniFileError {
public:
    IniFileReadError(const std::string& path, std::string reason)
        : IniFileError("設定ファイルを読み込めませんでした。\r" + path + "\r" + reason), Reason(std::move(reason)) {}
    std::string Reason;
};

class IniFile {
public:
    // Reads the file when it exists; a missing file is an empty one. Throws IniFileReadError when
    // the file exists but cannot be read. Bytes that are not CP932 read as U+FFFD.
    explicit IniFile(std::string path);

    const std::string& FileName() const { return path_; }

    std::string ReadString(std::string_view section, std::string_view key, std::string_view def = {}) const;
    // A whole number (optional sign, surrounding blanks allowed); `def` for anything else.
    std::int64_t ReadInteger(std::string_view section, std::string_view key, std::int64_t def = 0) const;
    // Nonzero integer; `def` when the value is not a number.
    bool ReadBool(std::string_view section, std::string_view key, bool def = false) const;

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    std::vector<std::string> ReadSections() const;
    // Key names of a section in file order.
    std::vector<std::string> ReadSection(std::string_view section) const;
    // "KEY=VALUE" lines of a section in file order.
    std::vector<std::string> ReadSectionValues(std::string_view section) const;

    // Throws Cp932Error when the text has a character the file's encoding lacks, IniFileError for a
    // line break, an empty key, "=" in the key, "]" in the section or a line that would read back
    // as a comment or section header (a key starting with ";", "#", or "[" with a "]" on the
    // line); nothing changes then. Section and key names are taken without surrounding blanks.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, std::int64_t value);
    void WriteBool(std::string_view section, std::string_view key, bool value);
    void EraseSection(std::string_view section);
    void DeleteKey(std::string_view section, std::string_view key);

    // The file holds a password or key: if UpdateFile creates it, only its owner may read it (a
    // file that exists keeps its mode).
    void SetPrivate() { private_ = true; }
    // The replacement need not outlive a crash of the machine: the folder is not synced after the
    // rename (the file's content still is, so it is never found empty; a lost rename leaves the
    // previous file whole).
    void SetRenameNotDurable() { renameDurable_ = false; }

    bool Modified() const { return modified_; }
    // Writes the file (temporary file + rename). Throws IniFileError; the old file then stays.
    void UpdateFile();
    // UpdateFile, unless the file already holds exactly these bytes (a write that changes nothing
    // costs a synchronous write all the same). True when it wrote.
    bool UpdateFileIfChanged();

private:
    struct Line {
        bool entry = false;  // key=value; otherwise a comment, blank or unparsed line kept as read
        std::string key, value;
        std::string raw;  // the bytes as read; empty once changed
    };
    struct Section {
        std::string name;
        std::string raw;  // the header line as read; empty for the lines before the first header
        bool headerless = false;
        std::vector<Line> lines;
    };

    void Parse(std::string_view bytes);
    std::string Encode(std::string_view utf8) const;
    std::string Text() const;
    const Section* FindSection(std::string_view name) const;
    Section* FindSection(std::string_view name);

    std::string path_;
    std::optional<std::string> read_;  // the file's bytes as read; none when it was missing
    std::vector<Section> sections_;
    bool utf8_ = false;
    std::string newline_ = "\r\n";
    bool modified_ = false;
    bool private_ = false;
    bool renameDurable_ = true;
};

}  // namespace rendo
