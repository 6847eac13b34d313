#include "platform/cp932.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace rendo {
namespace {

// One converter per direction for the whole process: opening one costs far more than most of the
// texts converted. A caller that finds it busy (another thread) opens its own for the call.
class Converter {
public:
    Converter(const char* to, const char* from) : to_(to), from_(from), cd_(Open(to, from)) {}

    // Runs `work` with a handle in its initial state.
    template <typename Work>
    void With(Work&& work) {
        std::unique_lock lock(mutex_, std::try_to_lock);
        if (!lock.owns_lock()) {
            const iconv_t own = Open(to_, from_);
            try {
                work(own);
            } catch (...) {
                iconv_close(own);
                throw;
            }
            iconv_close(own);
            return;
        }
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        work(cd_);
    }

private:
    static iconv_t Open(const char* to, const char* from) {
        const iconv_t cd = iconv_open(to, from);
        if (cd == reinterpret_cast<iconv_t>(-1))
            throw Cp932Error(std::string("iconv cannot convert ") + from + " to " + to);
        return cd;
    }

    const char* to_;
    const char* from_;
    iconv_t cd_;
    std::mutex mutex_;
};

// Never destroyed, so that a conversion during the exit of the process still finds it.
Converter& ToCp932() {
    static Converter* const c = new Converter("CP932", "UTF-8");
    return *c;
}
Converter& FromCp932() {
    static Converter* const c = new Converter("UTF-8", "CP932");
    return *c;
}

// Length of the UTF-8 sequence starting at s[0] (1 for a stray byte).
std::size_t Utf8SequenceLength(std::string_view s) {
    const auto c = static_cast<unsigned char>(s[0]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    return n <= s.size() ? n : s.size();
}

// Bytes below 0x80 are the same character on both sides, so only the runs of other bytes go
// through iconv. A run always ends on a whole sequence as the replacement rule counts one
// (a UTF-8 sequence, or a lead byte with whatever byte follows), so that a run converts exactly
// as it would in the middle of the whole text.
std::size_t ForeignRunEnd(std::string_view in, std::size_t i, bool fromUtf8) {
    while (i < in.size()) {
        const auto c = static_cast<unsigned char>(in[i]);
        if (c < 0x80) break;
        if (fromUtf8)
            i += Utf8SequenceLength(in.substr(i));
        else
            i += IsSjisLeadByte(c) && i + 1 < in.size() ? 2 : 1;
    }
    return i;
}

std::size_t AsciiRunEnd(std::string_view in, std::size_t i) {
    while (i + 8 <= in.size()) {
        std::uint64_t word;
        std::memcpy(&word, in.data() + i, sizeof word);
        if (word & 0x8080808080808080ULL) break;
        i += 8;
    }
    while (i < in.size() && static_cast<unsigned char>(in[i]) < 0x80) ++i;
    return i;
}

void ConvertRun(iconv_t cd, std::string_view in, std::string& out, InvalidText mode, bool fromUtf8) {
    char buf[4096];
    auto* src = const_cast<char*>(in.data());
    std::size_t left = in.size();
    while (left > 0) {
        char* dst = buf;
        std::size_t room = sizeof buf;
        const std::size_t r = iconv(cd, &src, &left, &dst, &room);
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
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
}

void Convert(std::string_view in, std::string& out, Converter& converter, InvalidText mode, bool fromUtf8) {
    std::size_t i = AsciiRunEnd(in, 0);
    out.append(in.data(), i);
    if (i == in.size()) return;
    // At most one CP932 byte per UTF-8 byte, three UTF-8 bytes per CP932 byte. Reserved only when
    // short, so that a caller's preallocated buffer is filled and never regrown.
    const std::size_t most = (in.size() - i) * (fromUtf8 ? 1 : 3);
    if (out.capacity() - out.size() < most) out.reserve(out.size() + most);
    converter.With([&](iconv_t cd) {
        while (i < in.size()) {
            const std::size_t foreign = ForeignRunEnd(in, i, fromUtf8);
            ConvertRun(cd, in.substr(i, foreign - i), out, mode, fromUtf8);
            i = AsciiRunEnd(in, foreign);
            out.append(in.data() + foreign, i - foreign);
        }
    });
}

}  // namespace

std::string Utf8ToCp932(std::string_view utf8, InvalidText mode) {
    std::string out;
    Convert(utf8, out, ToCp932(), mode, true);
    return out;
}

void AppendUtf8AsCp932(std::string_view utf8, std::string& out, InvalidText mode) {
    Convert(utf8, out, ToCp932(), mode, true);
}

std::string Cp932ToUtf8(std::string_view cp932, InvalidText mode) {
    std::string out;
    Convert(cp932, out, FromCp932(), mode, false);
    return out;
}

void AppendCp932AsUtf8(std::string_view cp932, std::string& out, InvalidText mode) {
    Convert(cp932, out, FromCp932(), mode, false);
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
