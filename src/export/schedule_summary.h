#pragma once
// What the DATA section of an intermediate file holds, form by form: the number of detail rows
// and the totals of acquisition cost, this year's depreciation and closing book value. The loader
// feeds every row exactly as it writes it, so the summary is what the file says.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "export/depreciation_cells.h"
#include "export/schedule_families.h"

namespace rendo {

struct ScheduleFormSummary {
    int Family = 0;         // the form's number
    std::string FormId;     // "HJK160119"
    std::string FormTitle;  // "定額法"
    std::int64_t Rows = 0;
    // Whole yen; none when the form has no such cell.
    std::optional<std::int64_t> Cost;
    std::optional<std::int64_t> Depreciation;
    std::optional<std::int64_t> ClosingBook;
};

class TScheduleSummary {
public:
    // One detail row of a family, as written to the file.
    void AddRow(const ScheduleFamily& family, const CellRow& cells);
    void Clear() { forms_.clear(); }

    // The forms that have rows, in the order of the file.
    std::vector<ScheduleFormSummary> Forms() const;
    // One line per form, beginning with the form id, in the columns of Header() (for a fixed-pitch
    // font whose double-byte characters are two columns wide):
    // "HJK160119 定額法                  3     1,200,000       100,000       900,000".
    // Columns too narrow for a value widen to it, so amounts never run together.
    std::vector<std::string> Lines() const;
    // The header in the columns of forms of ordinary size.
    static std::string Header();
    // The header and the lines in the same columns.
    std::vector<std::string> Table() const;

    // The element names whose cells are summed for a family; empty where the form has none.
    using AmountCells = ScheduleAmountCells;
    static AmountCells AmountCellsOf(int family);

    using Widths = std::array<std::size_t, 5>;

private:
    static const Widths kDefaultWidths;
    static std::string HeaderLine(const Widths& widths);
    static std::array<std::string, 5> Cells(const ScheduleFormSummary& form);
    Widths ColumnWidths() const;

    std::vector<ScheduleFormSummary> forms_;
};

// "1,234,567"; "-" for none.
std::string YenText(const std::optional<std::int64_t>& yen);

}  // namespace rendo
