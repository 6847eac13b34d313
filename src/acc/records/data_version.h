#pragma once
// Data versions: the three-number version of a company data or a product, its numeric order
// and the edition names the data lists show for it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rendo {

struct TDataVersion {
    std::int32_t Major = 0;
    std::int32_t Minor1 = 0;
    std::int32_t Minor2 = 0;

    // major × 65536 + minor 1 × 256 + minor 2: the order the data module compares in.
    std::int64_t Number() const;
    // "%d.%d.%d"
    std::string Text() const;
    // Splits at "."; a part that is not a whole number, or a missing part, is 0.
    static TDataVersion Parse(std::string_view text);
};

std::int64_t VersionNumber(std::int32_t major, std::int32_t minor1, std::int32_t minor2);
// Numeric order of two version texts: negative, zero or positive as a < b, a == b, a > b.
int CompareVersionText(std::string_view a, std::string_view b);

// The product version list: "major.minor" texts with the edition name shown for them.
class TSeihinVersionList {
public:
    struct Entry {
        std::string Version;  // "%d.%d"
        std::string Name;
    };

    // The built-in editions (unless coop), one entry per major version from 4 up to
    // productMajor, then the installed products' entries as given.
    void Build(bool coopEdition, std::int32_t productMajor, const std::vector<Entry>& installed = {});
    // The name of the first entry for "%d.%d" of the version; that text itself when none.
    std::string EditionName(std::int32_t major, std::int32_t minor1) const;
    const std::vector<Entry>& Entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};

}  // namespace rendo
