#pragma once
// CP932 (Windows Shift_JIS) at the program's edges; UTF-8 inside.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace rendo {

class Cp932Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What to do with bytes or characters the other side cannot represent.
enum class InvalidText { Throw, Replace };

// UTF-8 to CP932 bytes. Replace writes "?" for a character CP932 lacks.
std::string Utf8ToCp932(std::string_view utf8, InvalidText mode = InvalidText::Throw);
// CP932 bytes to UTF-8. Replace writes U+FFFD for a byte sequence that is not CP932.
std::string Cp932ToUtf8(std::string_view cp932, InvalidText mode = InvalidText::Throw);
// As above, appending to `out` (which keeps what was appended before a throw).
void AppendUtf8AsCp932(std::string_view utf8, std::string& out, InvalidText mode = InvalidText::Throw);
void AppendCp932AsUtf8(std::string_view cp932, std::string& out, InvalidText mode = InvalidText::Throw);

// Lead byte of a double-byte character (0x81-0x9F, 0xE0-0xFC).
bool IsSjisLeadByte(unsigned char c);
// Byte length of a UTF-8 text once converted to CP932 (unconvertible characters count as 1).
std::size_t SjisByteLength(std::string_view utf8);
// Cut CP932 bytes to at most `width` bytes without splitting a double-byte character.
std::string CutSjisBytes(std::string_view cp932, std::size_t width);
// Same rule on a UTF-8 text measured in CP932 bytes; the result is UTF-8.
std::string CutUtf8ToSjisWidth(std::string_view utf8, std::size_t width);

}  // namespace rendo
