#pragma once
// Splits a text into pieces: by a delimiter, or into fixed CP932 byte widths for name cells.
// Texts are UTF-8; widths count CP932 bytes and never split a double-byte character.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rendo {

class TMojiBunkatu {
public:
    enum Mode : std::uint8_t { Standard = 0, Strict = 1 };

    char Delimiter = ',';
    std::uint8_t ParseMode = Standard;

    // Standard: comma-text rules with "\"" quoting; pieces also end at blanks and control characters.
    // Strict: an unquoted piece ends only at the delimiter or a control character; pieces are trimmed
    // and a trailing delimiter adds an empty piece. An empty text gives one empty piece.
    void SplitText(std::string_view text);
    // Pieces of `width` CP932 bytes from the left; a piece whose last byte would start a double-byte
    // character takes one byte less. An empty text gives one empty piece. Throws Cp932Error for a
    // character CP932 cannot hold and std::invalid_argument for a width below 1.
    void SplitByWidth(std::string_view text, std::int32_t width);

    // Empty for an index outside 0 .. PieceCount()-1.
    std::string Piece(std::int32_t index) const;
    std::int32_t PieceCount() const { return static_cast<std::int32_t>(pieces_.size()); }
    const std::vector<std::string>& Pieces() const { return pieces_; }

private:
    std::vector<std::string> pieces_;
};

}  // namespace rendo
