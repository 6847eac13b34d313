/*
 * Turns ledger values into schedule cell text for the row builders. Names are measured, cut and
 * padded in CP932 bytes and then turned back into UTF-8. Amounts are rounded half away from zero
 * to whole yen. Rates are scaled by FormatDecimal in 128-bit integers to a fixed number of
 * decimals.
 */
#include "export/depreciation_cells.h"

#include <algorithm>

#include "export/depreciation_rates.h"
#include "platform/cp932.h"
#include "platform/currency_math.h"

namespace rendo {
namespace {

bool IsTrailByte(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

}  // namespace

std::string NameCell(std::string_view utf8, std::size_t width) {
    std::string bytes = Utf8ToCp932(utf8, InvalidText::Replace);
    // Cutting comes before padding, so the text is exactly width bytes before the scan; "abc" with
    // width 5 becomes "abc  ".
    if (bytes.size() > width) bytes.resize(width);
    bytes.append(width - bytes.size(), ' ');
    // The scan steps over each lead byte together with the byte after it, so a trail byte is never
    // read as a lead. A lead byte in the last position becomes a space. A lead byte followed by an
    // invalid byte turns both bytes into spaces, so the width stays the same.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (!IsSjisLeadByte(static_cast<unsigned char>(bytes[i]))) continue;
        if (i + 1 == bytes.size()) {
            bytes[i] = ' ';
        } else if (!IsTrailByte(static_cast<unsigned char>(bytes[i + 1]))) {
            bytes[i] = ' ';
            bytes[i + 1] = ' ';
            ++i;
        } else {
            ++i;
        }
    }
    return Cp932ToUtf8(bytes, InvalidText::Replace);
}

std::vector<std::string> SplitNameByWidth(std::string_view utf8, std::size_t width) {
    const std::string bytes = Utf8ToCp932(utf8, InvalidText::Replace);
    std::vector<std::string> pieces;
    // An empty name, or a width of zero, gives one empty piece; with width 0 the loop below would
    // never advance start.
    if (bytes.empty() || width == 0) return {std::string()};
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = std::min(bytes.size(), start + width);
        // Track the lead-byte state from the piece's start to see whether the cut splits a character.
        bool splits = false;
        for (std::size_t i = start; i < end; ++i) {
            if (IsSjisLeadByte(static_cast<unsigned char>(bytes[i]))) {
                if (i + 1 == end) {
                    // A lead byte in the last position splits a character only when more bytes
                    // follow; at the end of the text the piece keeps it.
                    splits = end < bytes.size();
                    break;
                }
                ++i;
            }
        }
        // Example with width 3 over two double-byte characters: bytes 0 and 1 form a pair, and
        // byte 2 is a lead in the last position with more bytes after it. So end drops to 2 and
        // the next piece starts at the second character. A one-byte piece is never shortened, so
        // start always advances.
        if (splits && end - start > 1) --end;
        pieces.push_back(Cp932ToUtf8(std::string_view(bytes).substr(start, end - start), InvalidText::Replace));
        start = end;
    }
    return pieces;
}

std::string AmountCell(Currency amount) {
    const std::int64_t yen = RoundToYen(amount, Rounding::HalfAwayFromZero).TruncYen();
    return yen == 0 ? std::string() : std::to_string(yen);
}

std::string AmountCellZero(Currency amount) {
    return std::to_string(RoundToYen(amount, Rounding::HalfAwayFromZero).TruncYen());
}

std::string FormatDecimal(std::int64_t units, int unitDecimals, int outDecimals) {
    __int128 value = units;
    // Bring to outDecimals places: scale up exactly, or divide with rounding.
    for (int d = unitDecimals; d < outDecimals; ++d) value *= 10;
    if (unitDecimals > outDecimals) {
        __int128 divisor = 1;
        for (int d = outDecimals; d < unitDecimals; ++d) divisor *= 10;
        // A raw rate of 1235 (0.1235) going to 3 decimals is divided by 10 with half-away rounding
        // to 124, which is written "0.124".
        value = DivideRounded(value, divisor, Rounding::HalfAwayFromZero);
    }
    const bool negative = value < 0;
    // The sign is taken off before splitting into integer and fraction, so -5 at 3 decimals prints
    // as "-0.005"; a signed integer part of 0 could not carry the sign.
    if (negative) value = -value;
    __int128 scale = 1;
    for (int d = 0; d < outDecimals; ++d) scale *= 10;
    std::string text = std::to_string(static_cast<std::int64_t>(value / scale));
    if (outDecimals > 0) {
        std::string frac = std::to_string(static_cast<std::int64_t>(value % scale));
        // Left-pads the fraction so that a remainder of 5 at 3 decimals prints as "005".
        frac.insert(0, static_cast<std::size_t>(outDecimals) - frac.size(), '0');
        text += "." + frac;
    }
    return negative ? "-" + text : text;
}

std::string RateCell(Currency rate) { return FormatDecimal(rate.Raw(), 4, 3); }
std::string TableRateCell3(std::int32_t units) { return FormatDecimal(units, kRateDecimals, 3); }
std::string TableRateCell5(std::int32_t units) { return FormatDecimal(units, kRateDecimals, 5); }

std::string CountCell(std::int64_t n) { return std::to_string(n); }

}  // namespace rendo
