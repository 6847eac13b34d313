#include "export/moji_bunkatu.h"

#include <algorithm>
#include <stdexcept>

#include "platform/cp932.h"
#include "platform/text_trim.h"

namespace rendo {
namespace {

bool IsBlankOrControl(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 1 && u <= ' ';
}

bool IsControl(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 1 && u < ' ';
}

// A quoted piece starting at text[i] == '"'; a doubled quote stands for one. Leaves i after the
// closing quote (or at the end when it is missing).
std::string ExtractQuoted(std::string_view text, std::size_t& i) {
    std::string out;
    ++i;
    while (i < text.size()) {
        if (text[i] == '"') {
            if (i + 1 < text.size() && text[i + 1] == '"') {
                out += '"';
                i += 2;
                continue;
            }
            ++i;
            return out;
        }
        out += text[i++];
    }
    return out;
}

}  // namespace

// UTF-8 never has an ASCII byte inside a multi-byte character, so the byte scan is safe.
void TMojiBunkatu::SplitText(std::string_view text) {
    pieces_.clear();
    const bool strict = ParseMode == Strict;
    std::size_t i = 0;
    const auto skip = [&](bool (*pred)(char)) {
        while (i < text.size() && pred(text[i])) ++i;
    };
    skip(strict ? IsControl : IsBlankOrControl);
    while (i < text.size()) {
        if (strict) skip(IsBlankOrControl);
        std::string piece;
        if (i < text.size() && text[i] == '"') {
            piece = ExtractQuoted(text, i);
        } else {
            const std::size_t start = i;
            while (i < text.size() && text[i] != Delimiter &&
                   (strict ? !IsControl(text[i]) : !IsBlankOrControl(text[i])))
                ++i;
            piece = std::string(text.substr(start, i - start));
        }
        pieces_.push_back(strict ? std::string(TrimControls(piece)) : piece);
        skip(strict ? IsControl : IsBlankOrControl);
        if (i < text.size() && text[i] == Delimiter) {
            ++i;
            if (i == text.size()) pieces_.emplace_back();
            skip(strict ? IsControl : IsBlankOrControl);
        }
    }
    if (pieces_.empty()) pieces_.emplace_back();
}

void TMojiBunkatu::SplitByWidth(std::string_view text, std::int32_t width) {
    if (width < 1) throw std::invalid_argument("TMojiBunkatu: width below 1");
    pieces_.clear();
    const std::string bytes = Utf8ToCp932(text);
    const auto w = static_cast<std::size_t>(width);
    std::size_t start = 0;
    bool leadPending = false;  // the last byte taken starts a double-byte character
    while (start < bytes.size()) {
        std::size_t end = start;
        // Byte by byte, so the lead-byte state stays exact from the text's start.
        while (end < bytes.size() && end - start < w) {
            leadPending = !leadPending && IsSjisLeadByte(static_cast<unsigned char>(bytes[end]));
            ++end;
        }
        if (leadPending) {
            // The character moves whole to the next piece; with a width of 1 that would leave an
            // empty piece for ever, so there the piece keeps the character instead.
            end = w > 1 ? end - 1 : std::min(end + 1, bytes.size());
            leadPending = false;
        }
        pieces_.push_back(Cp932ToUtf8(std::string_view(bytes).substr(start, end - start)));
        start = end;
    }
    if (pieces_.empty()) pieces_.emplace_back();
}

std::string TMojiBunkatu::Piece(std::int32_t index) const {
    if (index < 0 || index >= PieceCount()) return {};
    return pieces_[static_cast<std::size_t>(index)];
}

}  // namespace rendo
