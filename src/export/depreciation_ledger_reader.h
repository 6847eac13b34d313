#pragma once
// Reads the current asset of an open ledger query into a LedgerRow. The columns are looked up
// once per query; the columns of newer company data may be missing.

#include "db/database.h"
#include "export/depreciation_ledger_row.h"

namespace rendo {

class DepreciationLedgerReader {
public:
    explicit DepreciationLedgerReader(const db::Query& query);
    LedgerRow Read() const;

private:
    const db::Field* Find(const char* name) const;

    const db::Query& query_;
    const db::Field *kname_, *meisyou_, *syutodate_, *str_, *end_, *life_;
    const db::Field *cost_, *endValue_, *dep_, *base_, *rate_, *ordinary_, *additional_, *residual_;
    const db::Field *flag250_, *flag200_, *adjustedCost_, *revisedCost_, *revisedInput_, *revisedCostInput_;
};

}  // namespace rendo
