/*
 * Formats one integer into a printf-style template, copies the AppInfo record into the product
 * settings, reads values of an installed product from the machine registry and compares dotted
 * version strings. FormatOneInteger is shared by the rest: CopyAppInfo fills the init-file
 * template with five numbers, ReadProductValue builds the two-digit product suffix it searches
 * for, and VersionNumber pads each version part to two digits before joining them. The
 * registry-opening overload of ReadProductValue turns any exception into an empty result.
 */
#include "env/product_settings.h"

#include <charconv>
#include <exception>
#include <vector>

#include "platform/file_paths.h"
#include "platform/machine_registry.h"
#include "platform/text_case.h"
#include "platform/text_trim.h"

namespace rendo {
namespace {

// A whole number, or nothing.
bool ParseWhole(std::string_view text, std::int64_t& value) {
    // Blanks are trimmed and one leading '+' is dropped, because from_chars rejects a plus sign.
    std::string_view t = TrimBlanks(text);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    // Overflow sets ec, and the end check rejects trailing text, so "12a" or an out-of-range
    // number both return false.
    const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    return !t.empty() && ec == std::errc() && ptr == t.data() + t.size();
}

}  // namespace

// Walks the template once and copies plain text. The first well-formed %...d takes `value`, and
// `done` then makes every later conversion pass through as written; "ini%.2d.dat" with 1 gives
// "ini01.dat".
std::string FormatOneInteger(std::string_view format, std::int64_t value) {
    std::string out;
    bool done = false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // %[0][width][.precision]d
        std::size_t j = i + 1;
        const bool zero = j < format.size() && format[j] == '0';
        std::size_t width = 0, precision = 0;
        while (j < format.size() && format[j] >= '0' && format[j] <= '9')
            width = width * 10 + static_cast<std::size_t>(format[j++] - '0');
        if (j < format.size() && format[j] == '.') {
            ++j;
            while (j < format.size() && format[j] >= '0' && format[j] <= '9')
                precision = precision * 10 + static_cast<std::size_t>(format[j++] - '0');
        }
        // A malformed or second conversion emits only '%' and the loop goes on at the next
        // character, so "%x" comes out unchanged. The cap of 64 bounds width and precision
        // padding.
        if (done || j >= format.size() || format[j] != 'd' || width > 64 || precision > 64) {
            out += '%';
            continue;
        }
        // Padding is built by hand: -5 with "%05d" gives "5", then "-5", then zeros after the
        // sign, "-0005"; with "%5d" it gives "   -5".
        std::string digits = std::to_string(value < 0 ? -value : value);
        if (digits.size() < precision) digits.insert(0, precision - digits.size(), '0');
        if (value < 0) digits.insert(0, "-");
        if (digits.size() < width) digits.insert(value < 0 && zero ? 1 : 0, width - digits.size(), zero ? '0' : ' ');
        out += digits;
        done = true;
        // Leaves i on the 'd', so the loop's increment steps past the conversion.
        i = j;
    }
    return out;
}

void CopyAppInfo(const TAppInfoRec& info, bool coopEdition, TProductSettings& prd) {
    prd.PrdSince = info.Since;
    prd.PrdOptionBlind = info.OptionBlind == 1;
    prd.PrdOptionUrl = info.OptionURL;
    prd.PrdMakerName = info.CompanyName;
    prd.PrdMakerUrl = info.URL;
    prd.PrdAppName = info.AppName;
    prd.PrdHomeDir = info.HomeDir;
    prd.PrdShareDir = info.ShareDir;
    prd.PrdServerDir = info.ServerDir;
    prd.PrdServerTempDir = info.ServerTempDir;
    prd.PrdDataDefFile = info.DataDefFile;
    prd.PrdDataFile = info.DataFile;
    prd.PrdDataBackupFile = info.DataBackupFile;
    // A template without a conversion gives the same name for all five numbers.
    prd.PrdInitFile11 = FormatOneInteger(info.DataInitFile, 11);
    prd.PrdInitFile21 = FormatOneInteger(info.DataInitFile, 21);
    prd.PrdInitFile22 = FormatOneInteger(info.DataInitFile, 22);
    prd.PrdInitFile23 = FormatOneInteger(info.DataInitFile, 23);
    prd.PrdInitFile31 = FormatOneInteger(info.DataInitFile, 31);
    prd.PrdDataIniFile = info.DataIniFile;
    prd.PrdDataListCnt = info.DataListCnt;
    prd.PrdViewDir = info.ZEzeziDataDir;
    prd.PrdFeatureDir = info.FeatureHomeDir;
    prd.PrdCashDir = info.DivuzuziDataDir;
    prd.PrdCashBackupFile = info.DivuzuziDataBackupFile;
    // Only entries 5 to 7 are replaced; the first five colours stay at their defaults.
    if (coopEdition) {
        for (std::size_t i = 0; i < kCoopThemeColors.size(); ++i) prd.ThemeColors[5 + i] = kCoopThemeColors[i];
    }
}

std::string ReadProductValue(const MachineRegistry& registry, const TAppInfoRec& info, int product, int edition,
                             std::string_view name) {
    // No key configured, or a key absent from the registry, reads as not installed.
    if (info.RegKey.empty() || !registry.KeyExists(info.RegKey)) return {};
    const std::vector<std::string> subKeys = registry.SubKeyNames(info.RegKey);
    const std::string prefix = LowerAscii(info.ZaimuRegKey);
    const std::string pattern = prefix + FormatOneInteger("%.2d", product);
    // Subkeys are tried from last to first, so the last matching name in SubKeyNames order wins.
    // The match is a case-insensitive substring test: product 13 looks for the lowered prefix
    // followed by "13".
    for (auto it = subKeys.rbegin(); it != subKeys.rend(); ++it) {
        if (LowerAscii(*it).find(pattern) == std::string::npos) continue;
        std::string value = registry.ReadString(info.RegKey + "\\" + *it, name);
        // For "rootdir" a folder is built: the value without its trailing delimiter, then "/", the
        // prefix and product + 8 in two digits (13 gives "21"). Edition 1 then adds 'b'. A bare
        // "/" root is cleared first so the result does not start with "//".
        if (LowerAscii(name) == "rootdir") {
            value = ExcludeTrailingPathDelimiter(NormalisePathDelimiters(value));
            if (value == "/") value.clear();
            value += "/" + prefix + FormatOneInteger("%.2d", product + 8);
            if (edition > 0 && edition < 26) value += static_cast<char>('a' + edition);
        }
        return value;
    }
    return {};
}

// Any std::exception from opening or reading the registry gives an empty string, the same as an
// absent value.
std::string ReadProductValue(const TAppInfoRec& info, int product, int edition, std::string_view name) {
    try {
        const MachineRegistry registry;
        return ReadProductValue(registry, info, product, edition, name);
    } catch (const std::exception&) {
        return {};
    }
}

// More than three dot-separated parts leave all three numbers at 0, so the result is 0. A part
// that is not a whole number counts as 0. Each part is padded to two digits, so "13.0.0" gives
// "130000" and "1.2" gives "010200", which is 10200.
std::int64_t VersionNumber(std::string_view version) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const auto dot = version.find('.', start);
        parts.push_back(version.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    std::int64_t n[3] = {0, 0, 0};
    if (parts.size() <= 3) {
        for (std::size_t i = 0; i < parts.size(); ++i) {
            std::int64_t v = 0;
            // Out of the 32-bit range counts as not a number.
            if (ParseWhole(parts[i], v) && v >= INT32_MIN && v <= INT32_MAX) n[i] = v;
        }
    }
    std::string text;
    for (const auto part : n) text += FormatOneInteger("%.2d", part);
    std::int64_t number = 0;
    // A part above 99 takes more digits, so the joined text can exceed the 32-bit range; such a
    // version returns 0.
    if (!ParseWhole(text, number) || number > INT32_MAX) return 0;
    return number;
}

// An empty or unparsable installed version gives 0 and is refused, even when the required version
// is also 0.
bool CheckVersion(std::string_view installed, std::string_view required) {
    const std::int64_t have = VersionNumber(installed);
    return have > 0 && have >= VersionNumber(required);
}

}  // namespace rendo
