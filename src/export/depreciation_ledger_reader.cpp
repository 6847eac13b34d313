/*
 * Copies one ledger record into a LedgerRow. The constructor looks up every field once and keeps
 * pointers to them, so Read only converts the query's current record; the query must outlive the
 * reader. Required columns go through Find. The two flag columns and SYUTOKUKAGAKUCHOSEI use
 * FindField and may be null pointers, which the helpers below handle.
 */
#include "export/depreciation_ledger_reader.h"

namespace rendo {
namespace {

// Only a null pointer gives zero here; unlike Integer, the field's null state is not checked.
Currency Amount(const db::Field* f) { return f ? f->AsCurrency() : Currency{}; }
// An absent column and a null value both read as 0.
std::int32_t Integer(const db::Field* f) { return f && !f->IsNull() ? f->AsInteger() : 0; }

}  // namespace

DepreciationLedgerReader::DepreciationLedgerReader(const db::Query& query)
    : query_(query),
      kname_(Find("KNAME")),
      meisyou_(Find("MEISYOU")),
      syutodate_(Find("SYUTODATE")),
      str_(Find("SYOUKIKANSTR")),
      end_(Find("SYOUKIKANEND")),
      life_(Find("TAIYOUYY")),
      cost_(Find("SYUTOKIN")),
      endValue_(Find("MATUMISYOUKIN")),
      dep_(Find("SYOUKINKEI")),
      base_(Find("KISOKIN")),
      rate_(Find("SYOURITU")),
      ordinary_(Find("FUTUSYOUKIN")),
      additional_(Find("WARISYOUKIN")),
      residual_(Find("ZANKAHOSYOUGAKU")),
      flag250_(query.FindField("TEIRITU250")),
      flag200_(query.FindField("TEIRITU200")),
      adjustedCost_(query.FindField("SYUTOKUKAGAKUCHOSEI")),
      revisedCost_(Find("KAITEISYUTOKUKAGAKU")),
      revisedInput_(Find("ISINPKAITEISYUTOKUKAGAKU")),
      revisedCostInput_(Find("KAITEISYUTOKUKAGAKU_INPUT")) {}

// Columns every ledger has: a missing one is a database error like any other.
const db::Field* DepreciationLedgerReader::Find(const char* name) const { return &query_.FieldByName(name); }

LedgerRow DepreciationLedgerReader::Read() const {
    LedgerRow r;
    r.KNAME = kname_->AsString();
    r.MEISYOU = meisyou_->AsString();
    // A null date leaves SYUTODATE unset, yet the row builders dereference it, so such rows must
    // not reach them.
    if (!syutodate_->IsNull()) r.SYUTODATE = syutodate_->AsDate();
    r.SYOUKIKANSTR = Integer(str_);
    r.SYOUKIKANEND = Integer(end_);
    r.TAIYOUYY = Integer(life_);
    r.SYUTOKIN = Amount(cost_);
    r.MATUMISYOUKIN = Amount(endValue_);
    r.SYOUKINKEI = Amount(dep_);
    r.KISOKIN = Amount(base_);
    r.SYOURITU = Amount(rate_);  // a four-decimal column: read exactly
    r.FUTUSYOUKIN = Amount(ordinary_);
    r.WARISYOUKIN = Amount(additional_);
    r.ZANKAHOSYOUGAKU = Amount(residual_);
    // A flag stays unset when its column is absent, and ChooseRateTable then reads it as 0 through
    // value_or.
    if (flag250_) r.TEIRITU250 = Integer(flag250_);
    if (flag200_) r.TEIRITU200 = Integer(flag200_);
    r.SYUTOKUKAGAKUCHOSEI = Amount(adjustedCost_);
    r.KAITEISYUTOKUKAGAKU = Amount(revisedCost_);
    r.ISINPKAITEISYUTOKUKAGAKU = Integer(revisedInput_);
    r.KAITEISYUTOKUKAGAKU_INPUT = Amount(revisedCostInput_);
    return r;
}

}  // namespace rendo
