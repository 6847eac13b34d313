/*
 * Table-driven checks of the UTF-8 decoder, of trimming by padding class and end, and of the
 * ASCII-only case helpers. Each table row is checked on its own and names its input on failure.
 */
#include <gtest/gtest.h>

#include "platform/text_case.h"
#include "platform/text_trim.h"
#include "platform/utf8.h"

namespace rendo {
namespace {

// A malformed or cut-short sequence decodes to Size 0. The code point is compared only when a size
// is expected, so the 0 in the failing rows is never checked.
TEST(Utf8, DecodesWellFormedSequencesOnly) {
    const struct {
        const char* bytes;
        char32_t codePoint;
        std::size_t size;
    } cases[] = {
        {"A", U'A', 1},           {"\xC2\xA5", U'¥', 2},        {"表x", U'表', 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\xE8\xA1", 0, 0},                    // cut short
        {"\x80", 0, 0},                        // stray continuation byte
        {"\xE8" "A" "\xA1", 0, 0},             // continuation missing
        {"\xC0\x80", 0, 0},                    // overlong NUL
        {"\xF0\x8F\xBF\xBF", 0, 0},            // overlong U+FFFF
        {"\xED\xB0\x80", 0, 0},                // surrogate
        {"\xF4\x90\x80\x80", 0, 0},            // beyond U+10FFFF
        {"\xFF", 0, 0},
    };
    for (const auto& c : cases) {
        const Utf8Char ch = DecodeUtf8(c.bytes);
        EXPECT_EQ(ch.Size, c.size) << c.bytes;
        if (c.size) {
            EXPECT_EQ(ch.CodePoint, c.codePoint) << c.bytes;
        }
    }
    EXPECT_TRUE(IsValidUtf8("株式会社 A1"));
    // An empty string counts as valid UTF-8.
    EXPECT_TRUE(IsValidUtf8(""));
    EXPECT_FALSE(IsValidUtf8("株式\x8A\x94"));  // CP932 bytes inside
}

// The table fixes each padding class: Spaces trims only ' '; Blanks adds tab but not CR;
// WhiteSpace adds CR, LF, FF and VT but no other control or DEL; Controls trims every byte up to
// 0x1F and space. A string of nothing but padding trims to empty.
TEST(TextTrim, EachPaddingAndEnd) {
    const struct {
        const char* in;
        Padding padding;
        TrimEnds ends;
        const char* out;
    } cases[] = {
        {"  a b  ", Padding::Spaces, TrimEnds::Both, "a b"},
        {"\t a \t", Padding::Spaces, TrimEnds::Both, "\t a \t"},
        {"  a  ", Padding::Spaces, TrimEnds::Left, "a  "},
        {"  a  ", Padding::Spaces, TrimEnds::Right, "  a"},
        {"\t a \t\r", Padding::Blanks, TrimEnds::Both, "a \t\r"},
        {"\r\n\f\v\t a\r\n", Padding::WhiteSpace, TrimEnds::Both, "a"},
        {"\x01\x1F a\x7F", Padding::WhiteSpace, TrimEnds::Both, "\x01\x1F a\x7F"},
        {"\x01\x1F a\x1F", Padding::Controls, TrimEnds::Both, "a"},
        {"　a　", Padding::Controls, TrimEnds::Both, "　a　"},  // full-width spaces are text here
        {"   ", Padding::Spaces, TrimEnds::Right, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Trim(c.in, c.padding, c.ends), c.out) << c.in;
}

// Only a–z and A–Z change case; full-width letters, Latin-1 letters and multibyte text pass
// through byte for byte. Strings of different length never compare equal.
TEST(TextCase, AsciiLettersOnly) {
    EXPECT_EQ(UpperAscii("abz{`@ ÄäＡａ表"), "ABZ{`@ ÄäＡａ表");
    EXPECT_EQ(LowerAscii("ABZ[@ Ａ"), "abz[@ Ａ");
    EXPECT_TRUE(SameAsciiNoCase("Section", "SECTION"));
    EXPECT_FALSE(SameAsciiNoCase("ａ", "Ａ"));
    EXPECT_FALSE(SameAsciiNoCase("KEY", "KEY2"));
}

}  // namespace
}  // namespace rendo
