#pragma once
// The schedule forms of the DATA section, one entry per form in the order of the file: which
// assets of the ledger it lists, how a row is built, its element names and the cells the summary
// totals. A new form is one entry here, its builder and its line in the build file.

#include <span>
#include <string_view>

#include "export/depreciation_cells.h"
#include "export/depreciation_ledger_row.h"

namespace rendo {

// The element names whose cells the summary adds up; empty where the form has no such cell.
struct ScheduleAmountCells {
    const char* Cost;
    const char* Depreciation;
    const char* ClosingBook;
};

struct ScheduleFamily {
    int Number;                  // 1, 2, ...: the order of the forms in the file
    int MethodCode;              // GSHOUHOU of the ledger
    bool AcquiredInFiscalYear;   // only assets acquired within the fiscal year are listed
    bool NeedsAcquisitionDate;   // an asset without a date of acquisition stops the export
    std::string_view FormId;     // "HJK160119"
    std::string_view Title;      // "定額法", for the summary
    std::string_view RowName;    // the detail row element
    std::span<const char* const> Cells;
    CellRow (*BuildRow)(const LedgerRow&, const ScheduleContext&);
    ScheduleAmountCells SummaryCells;
    // The closing row written after the last detail row; none when the name is empty. It is
    // built from the sum of the rows' depreciation bases when SumsBase, else its cells are empty.
    std::string_view ClosingRowName;
    std::span<const char* const> ClosingCells;
    bool SumsBase;
    CellRow (*BuildClosing)(Currency totalBase, int roundingMode);
};

// Every form, in the order of the file.
std::span<const ScheduleFamily> ScheduleFamilies();
// The form numbered `number`; null when there is none.
const ScheduleFamily* FindScheduleFamily(int number);

// Element names by form number; empty for a form or kind that has no such element.
std::string_view FormName(int family);
// kind 0: the detail row; kind 1: the closing row.
std::string_view RowName(int family, int kind);

}  // namespace rendo
