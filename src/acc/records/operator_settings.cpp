/*
 * Finds, reads and changes the operator's SYSDEF columns by name, ignoring ASCII letter case, and
 * reads the data folder from them.
 */
#include "acc/records/operator_settings.h"

#include <charconv>

#include "platform/text_case.h"
#include "platform/text_trim.h"

namespace rendo {

const TOperatorSettings::Column* TOperatorSettings::Find(std::string_view name) const {
    for (const auto& c : SysDefColumns) {
        if (SameAsciiNoCase(c.Name, name)) return &c;
    }
    return nullptr;
}

std::optional<std::int64_t> TOperatorSettings::Integer(std::string_view name) const {
    const auto* c = Find(name);
    // A missing or NULL column gives nullopt. Left blanks are skipped, and parsing stops at the
    // first character that is not part of the number, so " 12ab" gives 12.
    if (!c || c->Null) return std::nullopt;
    std::int64_t v = 0;
    const auto text = Trim(c->Text, Padding::Spaces, TrimEnds::Left);
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc{}) return std::nullopt;
    (void)end;
    return v;
}

void TOperatorSettings::SetText(std::string_view name, std::string text) {
    // Every column with a matching name is set, and an unknown name adds nothing.
    for (auto& c : SysDefColumns) {
        if (SameAsciiNoCase(c.Name, name)) {
            c.Null = false;
            c.Text = std::move(text);
        }
    }
}

std::string TOperatorSettings::DataDir() const {
    // Without a DataDir column the folder is an empty text.
    const auto* dataDir = Find("DataDir");
    return dataDir ? std::string(Trim(dataDir->Text, Padding::Spaces, TrimEnds::Right)) : std::string{};
}

}  // namespace rendo
