/*
 * Tests TMojiBunkatu, which splits text in two ways: by byte width measured in CP932, so
 * double-byte characters are never cut, or into delimited fields under a standard or strict parse
 * mode. Its Piece accessor tolerates bad indices. Each case uses a fresh object so no pieces carry
 * over.
 */
#include "export/moji_bunkatu.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/cp932.h"

namespace rendo {
namespace {

using Pieces = std::vector<std::string>;

TEST(MojiBunkatu, SplitByWidthKeepsDoubleByteCharactersWhole) {
    // "a" plus seven kanji is 15 bytes and the eighth would make 17, so the first cut moves to 15.
    // Width 1 lets a two-byte kanji exceed the width rather than split it, and empty text still
    // gives one empty piece.
    const struct {
        const char* label;
        std::string text;
        int width;
        Pieces pieces;
    } cases[] = {
        {"20 single bytes", "ABCDEFGHIJKLMNOPQRST", 16, {"ABCDEFGHIJKLMNOP", "QRST"}},
        {"16th byte starts a kanji", "ABCDEFGHIJKLMNO漢字", 16, {"ABCDEFGHIJKLMNO", "漢字"}},
        {"exact fit", "固定資産台帳の名称", 18, {"固定資産台帳の名称"}},
        {"odd start shifts every cut", "a固定資産台帳の名称です", 16, {"a固定資産台帳の", "名称です"}},
        {"half-width katakana are one byte", "ｺﾃｲｼｻﾝﾀﾞｲﾁｮｳﾉﾒｲｼｮｳ", 16, {"ｺﾃｲｼｻﾝﾀﾞｲﾁｮｳﾉﾒｲｼ", "ｮｳ"}},
        {"empty text", "", 16, {""}},
        {"width 1 keeps a kanji whole", "a漢b", 1, {"a", "漢", "b"}},
    };
    for (const auto& c : cases) {
        TMojiBunkatu m;
        m.SplitByWidth(c.text, c.width);
        EXPECT_EQ(m.Pieces(), c.pieces) << c.label;
        EXPECT_EQ(m.PieceCount(), static_cast<int>(c.pieces.size())) << c.label;
    }
}

TEST(MojiBunkatu, SplitByWidthRefusesWhatItCannotMeasure) {
    TMojiBunkatu m;
    EXPECT_THROW(m.SplitByWidth("abc", 0), std::invalid_argument);
    // Text with a character CP932 cannot encode throws rather than being measured.
    EXPECT_THROW(m.SplitByWidth("\xF0\x9F\x98\x80", 16), Cp932Error);
}

TEST(MojiBunkatu, SplitTextStandardAndStrict) {
    // Mode 0 ends a piece at a blank and skips leading blanks. Mode 1 keeps inner blanks, trims
    // the ends and ends a piece at a control character. Both keep a quoted delimiter inside its
    // piece, and a trailing delimiter adds an empty piece.
    const struct {
        const char* label;
        std::uint8_t mode;
        char delimiter;
        std::string text;
        Pieces pieces;
    } cases[] = {
        {"plain", 0, ',', "a,b,c", {"a", "b", "c"}},
        {"blanks end a piece", 0, ',', "a b,c", {"a", "b", "c"}},
        {"quoted keeps blanks and doubled quotes", 0, ',', "\"a b\",\"x\"\"y\"", {"a b", "x\"y"}},
        {"empty middle and trailing", 0, ',', "a,,b,", {"a", "", "b", ""}},
        {"leading blanks skipped", 0, ',', "  a , b", {"a", "b"}},
        {"multi-byte text", 0, ',', "資産,台帳", {"資産", "台帳"}},
        {"empty text", 0, ',', "", {""}},
        {"strict keeps inner blanks, trims", 1, ',', " a b , c ", {"a b", "c"}},
        {"strict trailing delimiter", 1, ',', "a,", {"a", ""}},
        {"strict control character ends a piece", 1, ',', "a\tb,c", {"a", "b", "c"}},
        {"strict quoted", 1, ',', "\"a,b\",c", {"a,b", "c"}},
        {"other delimiter", 1, ';', "a;b c", {"a", "b c"}},
        {"strict empty text", 1, ',', "", {""}},
    };
    for (const auto& c : cases) {
        TMojiBunkatu m;
        // SplitText reads ParseMode and Delimiter, so both must be set before it is called.
        m.ParseMode = c.mode;
        m.Delimiter = c.delimiter;
        m.SplitText(c.text);
        EXPECT_EQ(m.Pieces(), c.pieces) << c.label;
    }
}

TEST(MojiBunkatu, PieceOutsideTheRangeIsEmpty) {
    TMojiBunkatu m;
    m.SplitText("a,b");
    // Indices are zero-based; negative or past-the-end indices return an empty string instead of
    // throwing.
    EXPECT_EQ(m.Piece(1), "b");
    EXPECT_EQ(m.Piece(-1), "");
    EXPECT_EQ(m.Piece(2), "");
}

}  // namespace
}  // namespace rendo
