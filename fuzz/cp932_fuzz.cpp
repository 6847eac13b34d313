// CP932 text: the converter agrees with iconv's CP932 in both directions (the fast tables must not
// change a result), what CP932 can hold round-trips, replacement never throws and gives what the
// other side can hold, and cuts keep double-byte characters whole.

#include <iconv.h>

#include <optional>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/cp932.h"

namespace {

using namespace rendo;

// The whole text through one iconv call; nullopt when iconv refuses any of it.
std::optional<std::string> Iconv(const char* to, const char* from, std::string_view in) {
    const iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) fuzz::Fail(__FILE__, __LINE__, "iconv_open");
    std::string out(in.size() * 4 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    std::size_t left = in.size();
    char* dst = out.data();
    std::size_t room = out.size();
    const std::size_t r = iconv(cd, &src, &left, &dst, &room);
    iconv_close(cd);
    if (r == static_cast<std::size_t>(-1) || left != 0) return std::nullopt;
    out.resize(out.size() - room);
    return out;
}

std::optional<std::string> Decode(std::string_view bytes) {
    try {
        return Cp932ToUtf8(bytes);
    } catch (const Cp932Error&) {
        return std::nullopt;
    }
}

std::optional<std::string> Encode(std::string_view utf8) {
    try {
        return Utf8ToCp932(utf8);
    } catch (const Cp932Error&) {
        return std::nullopt;
    }
}

// Walks CP932 bytes character by character; false when a lead byte has no trail byte.
bool WholeCharacters(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (IsSjisLeadByte(static_cast<unsigned char>(bytes[i])) && ++i >= bytes.size()) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    // The input as CP932 bytes.
    const auto decoded = Decode(input);
    FUZZ_CHECK(decoded == Iconv("UTF-8", "CP932", input));
    if (decoded) {
        FUZZ_CHECK(fuzz::IsUtf8(*decoded));
        // Bytes with two spellings of one character come back in iconv's spelling, which reads the same.
        const auto again = Encode(*decoded);
        FUZZ_CHECK(again.has_value());
        FUZZ_CHECK(Decode(*again) == decoded);
    }
    const std::string replaced = Cp932ToUtf8(input, InvalidText::Replace);
    FUZZ_CHECK(fuzz::IsUtf8(replaced));
    if (decoded) FUZZ_CHECK(replaced == *decoded);

    // The input as UTF-8 text.
    const auto encoded = Encode(input);
    FUZZ_CHECK(encoded == Iconv("CP932", "UTF-8", input));
    if (encoded) {
        // A few characters CP932 lacks are written as a look-alike (U+301C as the bytes of U+FF5E,
        // U+00A5 as 0x5C), so the text read back may differ; read back, it writes the same bytes.
        const auto back = Decode(*encoded);
        FUZZ_CHECK(back.has_value());
        FUZZ_CHECK(Encode(*back) == encoded);
    }
    const std::string question = Utf8ToCp932(input, InvalidText::Replace);
    FUZZ_CHECK(Decode(question).has_value());
    if (encoded) FUZZ_CHECK(question == *encoded);
    if (fuzz::IsUtf8(input)) FUZZ_CHECK(SjisByteLength(input) == question.size());

    // Cuts to every width up to a little past the end.
    const std::size_t limit = std::min<std::size_t>(size + 2, 40);
    for (std::size_t width = 0; width <= limit; ++width) {
        const std::string cut = CutSjisBytes(input, width);
        FUZZ_CHECK(cut.size() <= width);
        FUZZ_CHECK(input.substr(0, cut.size()) == cut);
        if (WholeCharacters(input)) FUZZ_CHECK(WholeCharacters(cut));
        if (encoded) {
            const std::string utf8Cut = CutUtf8ToSjisWidth(input, width);
            const std::string readBack = *Decode(*encoded);
            FUZZ_CHECK(readBack.substr(0, utf8Cut.size()) == utf8Cut);
            FUZZ_CHECK(SjisByteLength(utf8Cut) <= width);
            FUZZ_CHECK(Decode(Utf8ToCp932(utf8Cut)) == utf8Cut);
        }
    }
    return 0;
}
