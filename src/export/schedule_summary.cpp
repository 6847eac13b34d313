#include "export/schedule_summary.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "platform/cp932.h"

namespace rendo {

namespace {

struct FormDef {
    const char* Id;
    const char* Title;
    TScheduleSummary::AmountCells Cells;
};

// Family 1 to 6 in file order, with the cells that carry the three amounts in each form.
constexpr FormDef kForms[] = {
    {"HJK160119", "定額法", {"TEIGAKU_MEISAI_19_0700", "TEIGAKU_MEISAI_19_1400", "TEIGAKU_MEISAI_19_1000"}},
    {"HJK160219", "定率法", {"TEIRITU_MEISAI_19_0700", "TEIRITU_MEISAI_19_1400", "TEIRITU_MEISAI_19_1000"}},
    {"HJK160419", "リース期間定額法", {"LEASE_MEISAI_1700", "LEASE_MEISAI_2600", ""}},
    {"HJK160619", "繰延資産（均等償却）", {"KINTOUSHOUKYAKU_MEISAI_0300", "KINTOUSHOUKYAKU_MEISAI_0600", ""}},
    {"HJK160719", "少額減価償却資産", {"SHOUGAKU_MEISAI_0500", "SHOUGAKU_MEISAI_0700", ""}},
    {"HJK160819", "一括償却資産", {"IKKATU_MEISAI_0200", "IKKATU_MEISAI_0400", ""}},
};

// A written amount cell: whole yen, empty for zero.
std::int64_t Yen(const std::string& cell) {
    std::int64_t value = 0;
    std::from_chars(cell.data(), cell.data() + cell.size(), value);
    return value;
}

void AddCell(std::optional<std::int64_t>& total, const char* name, std::span<const char* const> names,
             const CellRow& cells) {
    if (name == nullptr || *name == '\0') return;
    const auto it = std::find_if(names.begin(), names.end(), [name](const char* n) { return std::strcmp(n, name) == 0; });
    if (it == names.end()) return;
    const auto index = static_cast<std::size_t>(it - names.begin());
    total = total.value_or(0) + (index < cells.size() ? Yen(cells[index]) : 0);
}

// Pads a text with blanks to `width` CP932 bytes (the columns of a fixed-pitch font).
std::string Padded(const std::string& text, std::size_t width) {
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
    if (family < 1 || family > 6) return {"", "", ""};
    return kForms[family - 1].Cells;
}

void TScheduleSummary::AddRow(int family, std::span<const char* const> cellNames, const CellRow& cells) {
    if (family < 1 || family > 6) return;
    auto it = std::find_if(forms_.begin(), forms_.end(), [family](const auto& f) { return f.Family == family; });
    if (it == forms_.end()) {
        ScheduleFormSummary form;
        form.Family = family;
        form.FormId = kForms[family - 1].Id;
        form.FormTitle = kForms[family - 1].Title;
        forms_.push_back(std::move(form));
        it = std::prev(forms_.end());
    }
    ++it->Rows;
    const AmountCells& c = kForms[family - 1].Cells;
    AddCell(it->Cost, c.Cost, cellNames, cells);
    AddCell(it->Depreciation, c.Depreciation, cellNames, cells);
    AddCell(it->ClosingBook, c.ClosingBook, cellNames, cells);
}

std::vector<ScheduleFormSummary> TScheduleSummary::Forms() const {
    std::vector<ScheduleFormSummary> forms = forms_;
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
    std::vector<std::string> table{HeaderLine(ColumnWidths())};
    for (std::string& line : Lines()) table.push_back(std::move(line));
    return table;
}

std::string YenText(const std::optional<std::int64_t>& yen) {
    if (!yen) return "-";
    const bool negative = *yen < 0;
    std::string digits = std::to_string(negative ? -*yen : *yen);
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<std::size_t>(i), ",");
    return negative ? "-" + digits : digits;
}

}  // namespace rendo
