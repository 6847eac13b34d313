/*
 * TScheduleSummary tallies each form's detail rows as written and lays the totals out as
 * fixed-pitch text. AddRow finds or appends the form's entry by number and adds each summed cell,
 * found by the position of its element name in the family's Cells. Forms sorts a copy by number.
 * ColumnWidths widens the default widths to fit the widest value, and Lines and Table both use
 * those widths, so the header and rows line up.
 */
#include "export/schedule_summary.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "platform/cp932.h"

namespace rendo {

namespace {

// A written amount cell: whole yen, empty for zero.
std::int64_t Yen(const std::string& cell) {
    std::int64_t value = 0;
    // from_chars leaves value at 0 when the cell is empty or starts with no digit, and stops at
    // the first non-digit, so an empty cell adds nothing.
    std::from_chars(cell.data(), cell.data() + cell.size(), value);
    return value;
}

void AddCell(std::optional<std::int64_t>& total, const char* name, std::span<const char* const> names,
             const CellRow& cells) {
    // A form with no such cell leaves the total empty, so the summary shows "-" rather than 0; the
    // same holds when the name is not among the form's cells.
    if (name == nullptr || *name == '\0') return;
    const auto it = std::find_if(names.begin(), names.end(), [name](const char* n) { return std::strcmp(n, name) == 0; });
    if (it == names.end()) return;
    const auto index = static_cast<std::size_t>(it - names.begin());
    // Once the cell is known the total gets a value even if this row is too short to hold it, so
    // the form shows 0 rather than "-".
    total = total.value_or(0) + (index < cells.size() ? Yen(cells[index]) : 0);
}

// Pads a text with blanks to `width` CP932 bytes (the columns of a fixed-pitch font).
std::string Padded(const std::string& text, std::size_t width) {
    // Widths count CP932 bytes, so each double-byte character takes two columns; text already at
    // or over the width gets no padding.
    const std::size_t used = Utf8ToCp932(text, InvalidText::Replace).size();
    return text + std::string(used < width ? width - used : 0, ' ');
}

std::string RightAligned(const std::string& text, std::size_t width) {
    const std::size_t used = Utf8ToCp932(text, InvalidText::Replace).size();
    return std::string(used < width ? width - used : 0, ' ') + text;
}

}  // namespace

// Form (id, blank, title), rows, and the three amounts.
const TScheduleSummary::Widths TScheduleSummary::kDefaultWidths{30, 5, 14, 14, 14};

TScheduleSummary::AmountCells TScheduleSummary::AmountCellsOf(int family) {
    const ScheduleFamily* f = FindScheduleFamily(family);
    return f != nullptr ? f->SummaryCells : AmountCells{"", "", ""};
}

void TScheduleSummary::AddRow(const ScheduleFamily& family, const CellRow& cells) {
    // forms_ keeps first-seen order; Forms() gives the sorted order.
    auto it = std::find_if(forms_.begin(), forms_.end(), [&family](const auto& f) { return f.Family == family.Number; });
    if (it == forms_.end()) {
        ScheduleFormSummary form;
        form.Family = family.Number;
        form.FormId = family.FormId;
        form.FormTitle = family.Title;
        forms_.push_back(std::move(form));
        it = std::prev(forms_.end());
    }
    ++it->Rows;
    const AmountCells& c = family.SummaryCells;
    AddCell(it->Cost, c.Cost, family.Cells, cells);
    AddCell(it->Depreciation, c.Depreciation, family.Cells, cells);
    AddCell(it->ClosingBook, c.ClosingBook, family.Cells, cells);
}

std::vector<ScheduleFormSummary> TScheduleSummary::Forms() const {
    std::vector<ScheduleFormSummary> forms = forms_;
    // Rows fed for form 2 and then form 1 come out as form 1, then form 2.
    std::sort(forms.begin(), forms.end(), [](const auto& a, const auto& b) { return a.Family < b.Family; });
    return forms;
}

std::string TScheduleSummary::Header() { return HeaderLine(kDefaultWidths); }

std::string TScheduleSummary::HeaderLine(const Widths& w) {
    return Padded("様式", w[0]) + RightAligned("件数", w[1]) + RightAligned("取得価額", w[2]) +
           RightAligned("当期償却額", w[3]) + RightAligned("期末帳簿価額", w[4]);
}

std::array<std::string, 5> TScheduleSummary::Cells(const ScheduleFormSummary& f) {
    return {f.FormId + " " + f.FormTitle, std::to_string(f.Rows), YenText(f.Cost), YenText(f.Depreciation),
            YenText(f.ClosingBook)};
}

// Each column as wide as its widest value, never narrower than the default. The numbers, aligned
// right, keep a blank before them; the form column ends where the row count's blanks begin.
TScheduleSummary::Widths TScheduleSummary::ColumnWidths() const {
    Widths w = kDefaultWidths;
    for (const ScheduleFormSummary& f : forms_) {
        const auto cells = Cells(f);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            // The 1 keeps a blank before each right-aligned number: "1,234,567,890,123" is 17
            // bytes and widens its column to 18.
            const std::size_t used = Utf8ToCp932(cells[i], InvalidText::Replace).size() + (i == 0 ? 0 : 1);
            w[i] = std::max(w[i], used);
        }
    }
    return w;
}

std::vector<std::string> TScheduleSummary::Lines() const {
    const Widths w = ColumnWidths();
    std::vector<std::string> lines;
    for (const ScheduleFormSummary& f : Forms()) {
        const auto c = Cells(f);
        lines.push_back(Padded(c[0], w[0]) + RightAligned(c[1], w[1]) + RightAligned(c[2], w[2]) +
                        RightAligned(c[3], w[3]) + RightAligned(c[4], w[4]));
    }
    return lines;
}

std::vector<std::string> TScheduleSummary::Table() const {
    // Built from the same widths as Lines(), unlike Header(), which keeps the defaults even when a
    // value has widened a column.
    std::vector<std::string> table{HeaderLine(ColumnWidths())};
    for (std::string& line : Lines()) table.push_back(std::move(line));
    return table;
}

std::string YenText(const std::optional<std::int64_t>& yen) {
    if (!yen) return "-";
    const bool negative = *yen < 0;
    std::string digits = std::to_string(negative ? -*yen : *yen);
    // Commas go in from the right: "1200000" gets one at 4 ("1200,000") and then at 1, giving
    // "1,200,000".
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<std::size_t>(i), ",");
    return negative ? "-" + digits : digits;
}

}  // namespace rendo
