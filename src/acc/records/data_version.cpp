/*
 * Handles three-number data versions. It parses "a.b.c" texts, packs them into one 64-bit number
 * for ordering, and prints them. TSeihinVersionList builds the list of "major.minor" edition names
 * on each Build, and EditionName looks a version up in that list by its text.
 */
#include "acc/records/data_version.h"

#include <charconv>

namespace rendo {

namespace {

std::int32_t WholeNumber(std::string_view part) {
    std::int32_t value = 0;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    // The whole piece must be a number that fits in int32. An empty piece, a leading blank or '+',
    // trailing text or overflow all give 0.
    if (ec != std::errc{} || end != part.data() + part.size()) return 0;
    return value;
}

}  // namespace

std::int64_t VersionNumber(std::int32_t major, std::int32_t minor1, std::int32_t minor2) {
    // Each minor gets 8 bits, so the order holds only while the minors stay below 256. Example:
    // 12.0.0 gives 786432 and 11.0.1 gives 720897.
    return std::int64_t{major} * 65536 + std::int64_t{minor1} * 256 + std::int64_t{minor2};
}

std::int64_t TDataVersion::Number() const { return VersionNumber(Major, Minor1, Minor2); }

std::string TDataVersion::Text() const {
    return std::to_string(Major) + "." + std::to_string(Minor1) + "." + std::to_string(Minor2);
}

TDataVersion TDataVersion::Parse(std::string_view text) {
    TDataVersion v;
    std::int32_t* parts[] = {&v.Major, &v.Minor1, &v.Minor2};
    std::size_t start = 0;
    for (auto* part : parts) {
        if (start > text.size()) break;
        auto dot = text.find('.', start);
        auto piece = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        *part = WholeNumber(piece);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return v;
}

int CompareVersionText(std::string_view a, std::string_view b) {
    auto na = TDataVersion::Parse(a).Number();
    auto nb = TDataVersion::Parse(b).Number();
    return na < nb ? -1 : (na > nb ? 1 : 0);
}

void TSeihinVersionList::Build(bool coopEdition, std::int32_t productMajor, const std::vector<Entry>& installed) {
    entries_.clear();
    if (!coopEdition) {
        entries_.push_back({"1.0", "09版"});
        entries_.push_back({"2.0", "10版"});
        entries_.push_back({"3.0", "11版"});
    }
    // The name of major n is n+8 followed by 版, so with productMajor 13 the last entry here is
    // "13.0", named "21版". A productMajor below 4 adds none.
    for (std::int32_t major = 4; major <= productMajor; ++major) {
        entries_.push_back({std::to_string(major) + ".0", std::to_string(major + 8) + "版"});
    }
    entries_.insert(entries_.end(), installed.begin(), installed.end());
}

std::string TSeihinVersionList::EditionName(std::int32_t major, std::int32_t minor1) const {
    auto key = std::to_string(major) + "." + std::to_string(minor1);
    for (const auto& e : entries_) {
        // The first match wins, so the built-in entries shadow installed ones with the same text.
        if (e.Version == key) return e.Name;
    }
    return key;
}

}  // namespace rendo
