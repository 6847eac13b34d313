/*
 * Holds the six schedule families in the order the loader reads and writes them. Each family pairs
 * a number and a depreciation method code with its form id, row and cell names, row builder and
 * optional closing row. Family 5 alone queries only assets acquired in the fiscal year. Family 6
 * alone skips the acquisition-date check, sums its bases and builds its closing cells. Lookups go
 * by the family number, not by position or method code.
 */
#include "export/schedule_families.h"

#include <array>

#include "export/depreciation_cell_names.h"
#include "export/depreciation_declining_balance.h"
#include "export/depreciation_equal_instalment.h"
#include "export/depreciation_lease.h"
#include "export/depreciation_lump_sum.h"
#include "export/depreciation_small_amount.h"
#include "export/depreciation_straight_line.h"

namespace rendo {
namespace {

// These are the lease family's LEASE_OTHER closing cells; with no closing builder they are written
// as default cells.
constexpr const char* kLeaseOtherCells[] = {"LEASE_BIKOU_UP", "LEASE_BIKOU_DW"};

// Adapts MakeLumpSumRow, which needs no context, to the row-builder signature the other families
// share.
CellRow LumpSumRow(const LedgerRow& row, const ScheduleContext&) { return MakeLumpSumRow(row); }

// Constant-initialised, so it is complete before any other initialisation can ask for it.
constexpr std::array<ScheduleFamily, 6> kFamilies = {{
    {1, 1, false, true, "HJK160119", "定額法", "TEIGAKU_MEISAI_19", kStraightLineCells, MakeStraightLineRow,
     {"TEIGAKU_MEISAI_19_0700", "TEIGAKU_MEISAI_19_1400", "TEIGAKU_MEISAI_19_1000"}, {}, {}, false, nullptr},
    {2, 2, false, true, "HJK160219", "定率法", "TEIRITU_MEISAI_19", kDecliningBalanceCells, MakeDecliningBalanceRow,
     {"TEIRITU_MEISAI_19_0700", "TEIRITU_MEISAI_19_1400", "TEIRITU_MEISAI_19_1000"}, {}, {}, false, nullptr},
    {3, 6, false, true, "HJK160419", "リース期間定額法", "LEASE_MEISAI", kLeaseCells, MakeLeaseRow,
     {"LEASE_MEISAI_1700", "LEASE_MEISAI_2600", ""}, "LEASE_OTHER", kLeaseOtherCells, false, nullptr},
    {4, 3, false, true, "HJK160619", "繰延資産（均等償却）", "KINTOUSHOUKYAKU_MEISAI", kEqualInstalmentCells,
     MakeEqualInstalmentRow, {"KINTOUSHOUKYAKU_MEISAI_0300", "KINTOUSHOUKYAKU_MEISAI_0600", ""}, {}, {}, false,
     nullptr},
    {5, 5, true, true, "HJK160719", "少額減価償却資産", "SHOUGAKU_MEISAI", kSmallAmountCells, MakeSmallAmountRow,
     {"SHOUGAKU_MEISAI_0500", "SHOUGAKU_MEISAI_0700", ""}, {}, {}, false, nullptr},
    {6, 4, false, false, "HJK160819", "一括償却資産", "IKKATU_MEISAI", kLumpSumCells, LumpSumRow,
     {"IKKATU_MEISAI_0200", "IKKATU_MEISAI_0400", ""}, "IKKATU_TOUKI", kLumpSumTotalCells, true,
     MakeLumpSumTotals},
}};

}  // namespace

// The loader opens one query per entry in this order, so the forms are written in it too.
std::span<const ScheduleFamily> ScheduleFamilies() { return kFamilies; }

// A linear search by number; an unknown number such as 7 gives null.
const ScheduleFamily* FindScheduleFamily(int number) {
    for (const ScheduleFamily& f : kFamilies)
        if (f.Number == number) return &f;
    return nullptr;
}

std::string_view FormName(int family) {
    const ScheduleFamily* f = FindScheduleFamily(family);
    return f != nullptr ? f->FormId : std::string_view{};
}

// Kind 1 asks for the closing row name, empty for families without one; any other kind gives the
// detail row name. For example, RowName(6, 1) is IKKATU_TOUKI.
std::string_view RowName(int family, int kind) {
    const ScheduleFamily* f = FindScheduleFamily(family);
    if (f == nullptr) return {};
    return kind == 1 ? f->ClosingRowName : f->RowName;
}

}  // namespace rendo
