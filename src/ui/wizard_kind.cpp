/*
 * Looks up a wizard kind code in a fixed table of eight entries and returns a reference to that
 * entry, so callers read the settings in place; any code not in the table falls back to one shared
 * default entry.
 */
#include "ui/wizard_kind.h"

#include <array>

namespace rendo {
namespace {

using PR = PeriodRule;

// Code, pages 3/9/10 kept, corporate statements, consumption tax, income tax, individual data
// only, takes rounding, periods from data, period rule.
constexpr std::array<WizardKind, 8> kKinds = {{
    {"HJ", true, true, false, true, false, false, false, false, false, PR::MidYear},
    {"RC", true, true, false, true, false, false, false, false, false, PR::MidYear},
    {"HJ_G", false, false, false, false, false, false, false, false, true, PR::None},
    {"ST_G", false, false, false, false, false, false, true, true, true, PR::None},
    {"RC_G", false, false, false, false, false, false, false, false, true, PR::None},
    {"UG_G", true, false, true, false, false, false, false, false, false, PR::AdjustmentEnd},
    {"SY", true, false, false, false, true, false, false, false, false, PR::AdjustmentStart},
    {"ST", true, false, false, false, false, true, true, false, false, PR::None},
}};

// The default keeps pages 3, 9 and 10, sets no other flag and applies no period rule.
constexpr WizardKind kOther{"", true, true, true, false, false, false, false, false, false, PR::None};

}  // namespace

const WizardKind& WizardKindOf(std::string_view code) {
    // A linear search where the first exact match wins; the comparison is case-sensitive.
    for (const WizardKind& k : kKinds)
        if (k.Code == code) return k;
    // Reached for an empty code too.
    return kOther;
}

}  // namespace rendo
