/*
 * Turns a text into upper-case hexadecimal and back with a key. Each CP932 byte of the text is
 * XORed with a mask drawn from the key byte at that position. A check byte computed over the plain
 * bytes goes in front. UnscrambleText undoes ScrambleText only with the same key, and it verifies
 * the check byte before converting back to UTF-8.
 */
#include "acc/records/data_password.h"

#include <cstdint>

#include "platform/cp932.h"

namespace rendo {
namespace {

std::uint8_t MaskByte(std::string_view key, std::size_t i) {
    // The key repeats over the positions, and the position itself is folded in, so equal bytes at
    // different positions give different output.
    const auto k = static_cast<std::uint8_t>(key[i % key.size()]);
    return static_cast<std::uint8_t>(k ^ static_cast<std::uint8_t>(i * 31 + 7));
}

std::uint8_t CheckByte(std::string_view bytes) {
    std::uint8_t sum = 0x5A;
    // A running byte hash over the plain bytes, wrapping at 256 on every step.
    for (char c : bytes) sum = static_cast<std::uint8_t>(sum * 33 + static_cast<std::uint8_t>(c));
    return sum;
}

// Accepts both letter cases; -1 marks a character that is not a hexadecimal digit.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string ScrambleText(std::string_view plain, std::string_view key) {
    if (key.empty()) return {};
    const std::string bytes = Utf8ToCp932(plain, InvalidText::Replace);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    auto put = [&](std::uint8_t b) {
        out += kHex[b >> 4];
        out += kHex[b & 0x0F];
    };
    // Position 0 carries the check byte, and text byte i is masked at position i+1; UnscrambleText
    // relies on this numbering. A text of n bytes gives 2(n+1) characters.
    put(static_cast<std::uint8_t>(CheckByte(bytes) ^ MaskByte(key, 0)));
    for (std::size_t i = 0; i < bytes.size(); ++i)
        put(static_cast<std::uint8_t>(static_cast<std::uint8_t>(bytes[i]) ^ MaskByte(key, i + 1)));
    return out;
}

std::optional<std::string> UnscrambleText(std::string_view scrambled, std::string_view key) {
    // Each byte needs two hex characters and the check byte needs at least one pair, so an odd or
    // shorter text cannot be valid.
    if (key.empty() || scrambled.size() < 2 || scrambled.size() % 2 != 0) return std::nullopt;
    std::string raw;
    for (std::size_t i = 0; i < scrambled.size(); i += 2) {
        const int hi = HexValue(scrambled[i]);
        const int lo = HexValue(scrambled[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        raw += static_cast<char>(hi * 16 + lo);
    }
    // raw[0] is the check byte. Byte i of raw is unmasked with position i, which matches the i+1
    // numbering used when scrambling.
    const auto check = static_cast<std::uint8_t>(static_cast<std::uint8_t>(raw[0]) ^ MaskByte(key, 0));
    std::string bytes;
    for (std::size_t i = 1; i < raw.size(); ++i)
        bytes += static_cast<char>(static_cast<std::uint8_t>(raw[i]) ^ MaskByte(key, i));
    if (CheckByte(bytes) != check) return std::nullopt;
    // Bytes that are not valid CP932 give nullopt rather than an exception.
    try {
        return Cp932ToUtf8(bytes);
    } catch (const Cp932Error&) {
        return std::nullopt;
    }
}

}  // namespace rendo
