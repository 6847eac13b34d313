// Splitting texts: pieces by CP932 width never split a double-byte character, never exceed the
// width (a width of 1 keeps a double-byte character whole) and give back the text when joined;
// delimiter and field splitting never cut a UTF-8 character and end (libFuzzer's timeout catches
// a loop).

#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "export/moji_bunkatu.h"
#include "fuzz_support.h"
#include "platform/cp932.h"
#include "platform/field_split.h"

using namespace rendo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const auto width = in.ConsumeIntegralInRange<std::int32_t>(-1, 40);
    const char delimiter = static_cast<char>(in.ConsumeIntegralInRange(1, 0x7F));
    const bool strict = in.ConsumeBool();
    const std::string separator = in.ConsumeRandomLengthString(4);
    const int field = in.ConsumeIntegralInRange(-1, 8);
    const std::string text = in.ConsumeRemainingBytesAsString();
    const bool utf8 = fuzz::IsUtf8(text);

    TMojiBunkatu split;
    try {
        split.SplitByWidth(text, width);
        FUZZ_CHECK(width >= 1);
        FUZZ_CHECK(split.PieceCount() >= 1);
        std::string joined;
        for (const auto& piece : split.Pieces()) {
            // Each piece converts on its own, so no double-byte character was cut.
            const std::string bytes = Utf8ToCp932(piece);
            const bool oneWideCharacter = width == 1 && bytes.size() == 2 && IsSjisLeadByte(static_cast<unsigned char>(bytes[0]));
            FUZZ_CHECK(bytes.size() <= static_cast<std::size_t>(width) || oneWideCharacter);
            FUZZ_CHECK(!piece.empty() || text.empty());
            joined += piece;
        }
        FUZZ_CHECK(joined == Cp932ToUtf8(Utf8ToCp932(text)));
    } catch (const std::invalid_argument&) {
        FUZZ_CHECK(width < 1);
    } catch (const Cp932Error&) {
        // Text CP932 cannot hold.
    }

    split.Delimiter = delimiter;
    split.ParseMode = strict ? TMojiBunkatu::Strict : TMojiBunkatu::Standard;
    split.SplitText(text);
    FUZZ_CHECK(split.PieceCount() >= 1);
    FUZZ_CHECK(static_cast<std::size_t>(split.PieceCount()) <= text.size() + 1);
    const bool quoted = text.find('"') != std::string::npos;
    for (const auto& piece : split.Pieces()) {
        if (utf8) FUZZ_CHECK(fuzz::IsUtf8(piece));
        if (!quoted) FUZZ_CHECK(piece.find(delimiter) == std::string::npos);
    }

    const std::string f = FieldSplit(text, separator, field);
    FUZZ_CHECK(f.find_first_of("\r\n") == std::string::npos);
    FUZZ_CHECK(separator.empty() || f.find(separator) == std::string::npos);
    FUZZ_CHECK(text.find(f) != std::string::npos);
    if (utf8 && fuzz::IsUtf8(separator)) FUZZ_CHECK(fuzz::IsUtf8(f));
    if (field < 1) FUZZ_CHECK(f.empty());
    return 0;
}
