#pragma once
// One fixed asset of the ledger as the schedules read it, and the company facts they need.
// Plain values so that every schedule's cells can be computed without a database.

#include <cstdint>
#include <optional>
#include <string>

#include "acc/records/era_table.h"
#include "platform/currency.h"
#include "platform/date_time.h"

namespace rendo {

struct LedgerRow {
    std::string KNAME;              // account name, from the account master
    std::string MEISYOU;            // asset name
    std::optional<Date> SYUTODATE;  // acquisition date; nullopt when unset
    std::int32_t SYOUKIKANSTR = 0;
    std::int32_t SYOUKIKANEND = 0;
    std::int32_t TAIYOUYY = 0;
    Currency SYUTOKIN;
    Currency MATUMISYOUKIN;
    Currency SYOUKINKEI;
    Currency KISOKIN;
    Currency SYOURITU;  // four-decimal rate
    Currency FUTUSYOUKIN;
    Currency WARISYOUKIN;
    Currency ZANKAHOSYOUGAKU;
    // Columns of newer company data: nullopt when the ledger has no such column.
    std::optional<std::int32_t> TEIRITU250;
    std::optional<std::int32_t> TEIRITU200;
    Currency SYUTOKUKAGAKUCHOSEI;
    Currency KAITEISYUTOKUKAGAKU;
    std::int32_t ISINPKAITEISYUTOKUKAGAKU = 0;
    Currency KAITEISYUTOKUKAGAKU_INPUT;

    std::int32_t DepreciationMonths() const { return SYOUKIKANEND - SYOUKIKANSTR + 1; }
};

struct CompanyFacts {
    Date KISHU{};   // first day of the fiscal year
    Date KIMATU{};  // last day of the fiscal year
    std::int32_t KaisiMonthIndex = 0;
    std::int32_t KimatuMonthIndex = 11;
    std::int32_t SDAI_HASUU1 = 0;  // depreciation rounding mode

    std::int32_t FiscalMonthCount() const { return KimatuMonthIndex - KaisiMonthIndex + 1; }
};

// What every schedule row is computed from besides the asset itself.
struct ScheduleContext {
    CompanyFacts Facts;
    const EraTable& Eras;
};

// The acquisition date counts as unset when missing or equal to the stored date type's zero.
inline bool AcquisitionDateSet(const LedgerRow& row) { return row.SYUTODATE && *row.SYUTODATE != EraTable::kZeroDate; }

}  // namespace rendo
