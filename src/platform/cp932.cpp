#include "platform/cp932.h"

#include <cerrno>
#include <iconv.h>
#include <memory>

namespace rendo {
namespace {

struct IconvHandle {
    iconv_t cd;
    IconvHandle(const char* to, const char* from) : cd(iconv_open(to, from)) {
        if (cd == reinterpret_cast<iconv_t>(-1))
            throw Cp932Error(std::string("iconv cannot convert ") + from + " to " + to);
    }
    ~IconvHandle() { iconv_close(cd); }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
};

// Length of the UTF-8 sequence starting at s[0] (1 for a stray byte).
std::size_t Utf8SequenceLength(std::string_view s) {
    const auto c = static_cast<unsigned char>(s[0]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    return n <= s.size() ? n : s.size();
}

std::string Convert(std::string_view in, const char* to, const char* from, InvalidText mode, bool fromUtf8) {
    IconvHandle h(to, from);
    std::string out;
    out.reserve(in.size() * 2 + 4);
    char buf[4096];
    auto* src = const_cast<char*>(in.data());
    std::size_t left = in.size();
    while (left > 0) {
        char* dst = buf;
        std::size_t room = sizeof buf;
        const std::size_t r = iconv(h.cd, &src, &left, &dst, &room);
        out.append(buf, static_cast<std::size_t>(dst - buf));
        if (r != static_cast<std::size_t>(-1)) continue;
        if (errno == E2BIG) continue;
        if (mode == InvalidText::Throw)
            throw Cp932Error(fromUtf8 ? "CP932 に変換できない文字があります。" : "CP932 として正しくないバイト列があります。");
        // Skip one character (or one byte) and write the replacement.
        std::size_t skip = 1;
        if (fromUtf8) {
            skip = Utf8SequenceLength(std::string_view(src, left));
        } else if (IsSjisLeadByte(static_cast<unsigned char>(*src)) && left >= 2) {
            skip = 2;
        }
        out += fromUtf8 ? "?" : "\xEF\xBF\xBD";
        src += skip;
        left -= skip;
        iconv(h.cd, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

}  // namespace

std::string Utf8ToCp932(std::string_view utf8, InvalidText mode) {
    return Convert(utf8, "CP932", "UTF-8", mode, true);
}

std::string Cp932ToUtf8(std::string_view cp932, InvalidText mode) {
    return Convert(cp932, "UTF-8", "CP932", mode, false);
}

bool IsSjisLeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

std::size_t SjisByteLength(std::string_view utf8) {
    return Utf8ToCp932(utf8, InvalidText::Replace).size();
}

std::string CutSjisBytes(std::string_view cp932, std::size_t width) {
    std::size_t i = 0;
    while (i < cp932.size()) {
        const std::size_t n = IsSjisLeadByte(static_cast<unsigned char>(cp932[i])) ? 2 : 1;
        if (i + n > width) break;
        i += n;
    }
    return std::string(cp932.substr(0, i < cp932.size() ? i : cp932.size()));
}

std::string CutUtf8ToSjisWidth(std::string_view utf8, std::size_t width) {
    return Cp932ToUtf8(CutSjisBytes(Utf8ToCp932(utf8, InvalidText::Replace), width), InvalidText::Replace);
}

}  // namespace rendo
