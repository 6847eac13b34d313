#include "platform/cp932.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/utf8.h"

namespace rendo {
namespace {

// Handles of one direction for the whole process: opening one costs far more than most of the
// texts converted. A call takes an idle handle, or opens another when every one is busy on another
// thread, and gives it back; threads that convert at once (the workers of a batch) never wait for
// each other, and the process keeps as many handles as it ever used at once.
class Converter {
public:
    Converter(const char* to, const char* from) : to_(to), from_(from), idle_{Open(to, from)} {}

    // Runs `work` with a handle in its initial state.
    template <typename Work>
    void With(Work&& work) {
        struct Lent {
            Converter& owner;
            iconv_t cd;
            ~Lent() { owner.GiveBack(cd); }
        } lent{*this, Take()};
        iconv(lent.cd, nullptr, nullptr, nullptr, nullptr);
        work(lent.cd);
    }

private:
    iconv_t Take() {
        {
            const std::lock_guard lock(mutex_);
            if (!idle_.empty()) {
                const iconv_t cd = idle_.back();
                idle_.pop_back();
                return cd;
            }
        }
        return Open(to_, from_);
    }
    void GiveBack(iconv_t cd) {
        const std::lock_guard lock(mutex_);
        idle_.push_back(cd);
    }

    static iconv_t Open(const char* to, const char* from) {
        const iconv_t cd = iconv_open(to, from);
        if (cd == reinterpret_cast<iconv_t>(-1))
            throw Cp932Error(std::string("iconv cannot convert ") + from + " to " + to);
        return cd;
    }

    const char* to_;
    const char* from_;
    std::mutex mutex_;
    std::vector<iconv_t> idle_;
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

// Bytes of the UTF-8 sequence starting at s[0] as its lead announces, within s; a stray byte alone.
std::size_t Utf8SequenceLength(std::string_view s) {
    const std::size_t n = std::max<std::size_t>(Utf8LeadLength(static_cast<unsigned char>(s[0])), 1);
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
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    while (i + 32 <= in.size()) {
        std::uint64_t w[4];
        std::memcpy(w, in.data() + i, sizeof w);
        if ((w[0] | w[1] | w[2] | w[3]) & kHigh) break;
        i += 32;
    }
    while (i + 8 <= in.size()) {
        std::uint64_t word;
        std::memcpy(&word, in.data() + i, sizeof word);
        if (word & kHigh) break;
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

// Every character CP932 and Unicode share, in both directions, as iconv itself converts them one at
// a time (the conversion is stateless, so a character converts alone as it does inside a text).
// Whatever is not in the tables (broken sequences, characters the other side lacks) is left to iconv
// and its error handling.
class Tables {
public:
    static const Tables& Get() {
        static const Tables* const t = new Tables();  // immutable once built; never destroyed
        return *t;
    }

    // Appends the characters of a non-ASCII run from `i` on; returns where a character had no entry.
    std::size_t Encode(std::string_view in, std::size_t i, std::size_t end, std::string& out) const {
        while (i < end) {
            const auto [cp, n] = DecodeUtf8(in.substr(i, end - i));
            if (n == 0 || cp > 0xFFFF) return i;  // broken, or beyond what CP932 has
            const std::uint32_t e = encode_[cp];
            if (e == 0) return i;
            if (e >> 24 == 1) {
                out += static_cast<char>(e & 0xFF);
            } else {
                out += static_cast<char>(e >> 8 & 0xFF);
                out += static_cast<char>(e & 0xFF);
            }
            i += n;
        }
        return i;
    }

    std::size_t Decode(std::string_view in, std::size_t i, std::size_t end, std::string& out) const {
        while (i < end) {
            const auto c = static_cast<unsigned char>(in[i]);
            std::size_t n = 1;
            unsigned index = c;
            if (IsSjisLeadByte(c)) {
                if (i + 1 >= end) return i;
                index = unsigned{c} << 8 | static_cast<unsigned char>(in[i + 1]);
                n = 2;
            }
            const std::uint32_t d = decode_[index];
            if (d == 0) return i;
            const std::size_t len = d >> 24;
            for (std::size_t k = 0; k < len; ++k) out += static_cast<char>(d >> (8 * (2 - k)) & 0xFF);
            i += n;
        }
        return i;
    }

private:
    // Learnt one character at a time: every CP932 byte and pair, then, for the characters those
    // decode to, what iconv encodes each as. A character only iconv's encoder knows (a fallback such
    // as a look-alike) has no entry and goes through iconv itself.
    Tables() : encode_(0x10000, 0), decode_(0x10000, 0) {
        const iconv_t to = iconv_open("CP932", "UTF-8");
        const iconv_t from = iconv_open("UTF-8", "CP932");
        if (to != reinterpret_cast<iconv_t>(-1) && from != reinterpret_cast<iconv_t>(-1)) {
            for (unsigned c = 0x80; c <= 0xFF; ++c) {
                if (IsSjisLeadByte(static_cast<unsigned char>(c))) {
                    for (unsigned t = 0x40; t <= 0xFC; ++t) Learn(from, c << 8 | t, 2);
                } else {
                    Learn(from, c, 1);
                }
            }
            for (std::uint32_t d : decode_) {
                if (d == 0) continue;
                const std::size_t n = d >> 24;
                char utf8[3];
                for (std::size_t k = 0; k < n; ++k) utf8[k] = static_cast<char>(d >> (8 * (2 - k)) & 0xFF);
                const auto u = [&](std::size_t k) { return char32_t{static_cast<unsigned char>(utf8[k])}; };
                const char32_t cp = n == 2 ? (u(0) & 0x1F) << 6 | (u(1) & 0x3F)
                                           : (u(0) & 0x0F) << 12 | (u(1) & 0x3F) << 6 | (u(2) & 0x3F);
                if (n < 2 || encode_[cp] != 0) continue;
                char sjis[4];
                const std::size_t got = One(to, utf8, n, sjis, sizeof sjis);
                if (got == 1) encode_[cp] = 1u << 24 | static_cast<unsigned char>(sjis[0]);
                if (got == 2)
                    encode_[cp] = 2u << 24 | unsigned{static_cast<unsigned char>(sjis[0])} << 8 |
                                  static_cast<unsigned char>(sjis[1]);
            }
        }
        if (to != reinterpret_cast<iconv_t>(-1)) iconv_close(to);
        if (from != reinterpret_cast<iconv_t>(-1)) iconv_close(from);
    }

    // Bytes written when iconv converts all of `in` cleanly, else 0.
    static std::size_t One(iconv_t cd, const char* in, std::size_t size, char* out, std::size_t room) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        auto* src = const_cast<char*>(in);
        char* dst = out;
        std::size_t left = size;
        const std::size_t total = room;
        if (iconv(cd, &src, &left, &dst, &room) == static_cast<std::size_t>(-1) || left != 0) return 0;
        return total - room;
    }

    void Learn(iconv_t from, unsigned index, std::size_t size) {
        const char sjis[2] = {static_cast<char>(size == 2 ? index >> 8 : index), static_cast<char>(index & 0xFF)};
        char utf8[8];
        const std::size_t got = One(from, size == 2 ? sjis : sjis + 1, size, utf8, sizeof utf8);
        if (got == 0 || got > 3) return;
        std::uint32_t d = static_cast<std::uint32_t>(got) << 24;
        for (std::size_t k = 0; k < got; ++k) d |= std::uint32_t{static_cast<unsigned char>(utf8[k])} << (8 * (2 - k));
        decode_[index] = d;
    }

    std::vector<std::uint32_t> encode_;  // code point: byte count << 24 | CP932 bytes
    std::vector<std::uint32_t> decode_;  // byte or lead << 8 | trail: byte count << 24 | UTF-8 bytes
};

void Convert(std::string_view in, std::string& out, Converter& converter, InvalidText mode, bool fromUtf8) {
    std::size_t i = AsciiRunEnd(in, 0);
    out.append(in.data(), i);
    if (i == in.size()) return;
    // At most one CP932 byte per UTF-8 byte, three UTF-8 bytes per CP932 byte. Reserved only when
    // short, so that a caller's preallocated buffer is filled and never regrown.
    const std::size_t most = (in.size() - i) * (fromUtf8 ? 1 : 3);
    if (out.capacity() - out.size() < most) out.reserve(out.size() + most);
    const Tables& tables = Tables::Get();
    while (i < in.size()) {
        const std::size_t foreign = ForeignRunEnd(in, i, fromUtf8);
        const std::size_t stop = fromUtf8 ? tables.Encode(in, i, foreign, out) : tables.Decode(in, i, foreign, out);
        if (stop < foreign) {
            converter.With(
                [&](iconv_t cd) { ConvertRun(cd, in.substr(stop, foreign - stop), out, mode, fromUtf8); });
        }
        i = AsciiRunEnd(in, foreign);
        out.append(in.data() + foreign, i - foreign);
    }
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
