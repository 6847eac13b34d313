#include "platform/cp932.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace rendo {
namespace {

struct RoundTrip { const char* utf8; const char* cp932; };

TEST(Cp932, RoundTripsTheCharactersShiftJisGetsWrong) {
    const RoundTrip cases[] = {
        {"～", "\x81\x60"}, {"①", "\x87\x40"}, {"髙", "\xFB\xFC"}, {"\\", "\x5C"}, {"~", "\x7E"},
        {"ｱｲ", "\xB1\xB2"}, {"株式会社", "\x8A\x94\x8E\xAE\x89\xEF\x8E\xD0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToCp932(c.utf8), c.cp932) << c.utf8;
        EXPECT_EQ(Cp932ToUtf8(c.cp932), c.utf8) << c.utf8;
    }
}

// Threads converting at once (the workers of a batch export) each get a handle of their own: a
// handle shared mid-conversion, or one given back in a shift state, would garble the text. A
// failed conversion gives its handle back too.
TEST(Cp932, ThreadsConvertingAtOnceGetWhatOneThreadGets) {
    const std::vector<std::string> texts = {"株式会社～①髙", "ｱｲｳ 建物附属設備 12", "医療法人社団 健康会", "\\~ｶﾞ"};
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (std::size_t t = 0; t < wrong.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                const std::string& text = texts[(t + static_cast<std::size_t>(i)) % texts.size()];
                if (Cp932ToUtf8(Utf8ToCp932(text)) != text) ++wrong[t];
                if (i % 100 != 0) continue;
                try {
                    Utf8ToCp932("a\xF0\x9F\x98\x80");
                    ++wrong[t];
                } catch (const Cp932Error&) {
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    for (std::size_t t = 0; t < wrong.size(); ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

TEST(Cp932, InvalidInputThrowsOrIsReplacedNeverShortened) {
    EXPECT_THROW(Utf8ToCp932("a\xF0\x9F\x98\x80" "b"), Cp932Error);  // emoji has no CP932 form
    EXPECT_EQ(Utf8ToCp932("a\xF0\x9F\x98\x80" "b", InvalidText::Replace), "a?b");
    EXPECT_THROW(Cp932ToUtf8("a\x81"), Cp932Error);                    // lone lead byte
    EXPECT_EQ(Cp932ToUtf8("a\x81", InvalidText::Replace), "a\xEF\xBF\xBD");
    EXPECT_EQ(Cp932ToUtf8("\xA0" "b", InvalidText::Replace), "\xEF\xBF\xBD" "b");
}

// ASCII bytes skip the converter, yet a character whose bytes reach into ASCII (a trail byte of
// 0x40-0x7E, or the bytes a broken sequence swallows) must convert as it did inside the whole text.
TEST(Cp932, AsciiNextToOtherBytesConvertsAsOneText) {
    EXPECT_EQ(Cp932ToUtf8("\x95\x5C" "a"), "表a");
    EXPECT_EQ(Cp932ToUtf8("a\x81" "a-"), "a∥-");
    EXPECT_EQ(Cp932ToUtf8("a\x81 b", InvalidText::Replace), "a\xEF\xBF\xBD" "b");  // the space goes with it
    EXPECT_EQ(Utf8ToCp932("ab\xE3\x81" "cd", InvalidText::Replace), "ab?d");
    EXPECT_EQ(Utf8ToCp932("\x80" "x漢", InvalidText::Replace), "?x\x8A\xBF");
    // Overlong forms and surrogates are not characters, whatever code point their bits spell.
    EXPECT_THROW(Utf8ToCp932("\xE0\x81\x81"), Cp932Error);
    EXPECT_THROW(Utf8ToCp932("\xC1\x81"), Cp932Error);
    EXPECT_THROW(Utf8ToCp932("\xED\xA0\x80"), Cp932Error);
    std::string appended = "<";
    AppendUtf8AsCp932("表>", appended);
    EXPECT_EQ(appended, "<\x95\x5C>");
}

TEST(Cp932, ByteWidthKeepsDoubleByteCharactersWhole) {
    EXPECT_TRUE(IsSjisLeadByte(0x81));
    EXPECT_TRUE(IsSjisLeadByte(0xFC));
    EXPECT_FALSE(IsSjisLeadByte(0xA0));
    EXPECT_FALSE(IsSjisLeadByte(0x7F));
    EXPECT_EQ(SjisByteLength("aｱ漢"), 4u);
    // 15 single bytes then a double-byte character: cutting to 16 must drop it whole.
    EXPECT_EQ(CutUtf8ToSjisWidth("123456789012345漢", 16), "123456789012345");
    EXPECT_EQ(CutUtf8ToSjisWidth("12345678901234漢", 16), "12345678901234漢");
    EXPECT_EQ(CutSjisBytes("\x8A\x94", 1), "");
    EXPECT_EQ(CutSjisBytes("ab", 5), "ab");
}

}  // namespace
}  // namespace rendo
