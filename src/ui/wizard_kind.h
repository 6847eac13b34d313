#pragma once
// The kinds of linkage the wizard form serves, one entry per kind code, with everything the kind
// decides: the pages it keeps, the rules of its pages and the blocks of its summary.

#include <string_view>

namespace rendo {

// What a click on the period panel (and leaving the conditions page) does to the period.
enum class PeriodRule {
    None,
    MidYear,          // a mid-year start forces the half or the whole year
    AdjustmentStart,  // a start on an adjustment period moves one back
    AdjustmentEnd,    // an end before an adjustment period moves onto it
};

struct WizardKind {
    std::string_view Code;      // "RC_G"
    bool ConditionsPage;        // keeps "page3"
    bool StatementPage;         // keeps "page9"
    bool OutlineFormPage;       // keeps "page10"
    // Corporate statements: the linkage memo, the statement and ledger checks at creation, the
    // period comment and the medical-corporation panel, the note on individual notes.
    bool CorporateStatements;
    // Consumption tax: the period moves as a block, no tax-treatment group or line, the tax
    // blocks of the summary and the first period the forms accept.
    bool ConsumptionTax;
    // Income tax: the link-items group, the layout by income kind and the income-kind block.
    bool IncomeTax;
    bool IndividualDataOnly;    // other data is refused on the data page
    bool TakesRounding;         // the exporter takes the data's rounding setting
    // No conditions: the summary takes the data's periods and, with a caller, is built when the
    // data page is left.
    bool PeriodsFromData;
    PeriodRule Period;
};

// The entry of a kind code; a code outside the table (or none) keeps every page and decides
// nothing.
const WizardKind& WizardKindOf(std::string_view code);

}  // namespace rendo
