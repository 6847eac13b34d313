#include "export/depreciation_loader.h"

#include <span>
#include <string>

#include "acc/app_context.h"
#include "acc/data_module.h"
#include "export/data_export_error.h"
#include "export/depreciation_cell_names.h"
#include "export/depreciation_declining_balance.h"
#include "export/depreciation_equal_instalment.h"
#include "export/depreciation_lease.h"
#include "export/depreciation_ledger_reader.h"
#include "export/depreciation_lump_sum.h"
#include "export/depreciation_small_amount.h"
#include "export/depreciation_straight_line.h"

namespace rendo {
namespace {

struct FamilyInfo {
    int methodCode;
    std::span<const char* const> cellNames;
};

FamilyInfo Family(int family) {
    switch (family) {
        case 1:
            return {1, kStraightLineCells};
        case 2:
            return {2, kDecliningBalanceCells};
        case 3:
            return {6, kLeaseCells};
        case 4:
            return {3, kEqualInstalmentCells};
        case 5:
            return {5, kSmallAmountCells};
        default:
            return {4, kLumpSumCells};
    }
}

// Families in the order the ledger is read: methods 1, 2, 3, 5, 4, 6.
constexpr int kBuildOrder[] = {1, 2, 4, 5, 6, 3};

void CheckAcquisitionDate(const LedgerRow& row) {
    if (!AcquisitionDateSet(row)) throw EDataExportError("取得年月が設定されていません。", 4, "資産名:" + row.MEISYOU);
}

}  // namespace

DepreciationSource DepreciationSourceOf(AppContext& ctx) {
    CompanyFacts facts;
    facts.KISHU = ctx.AccInf.KISHU;
    facts.KIMATU = ctx.AccInf.KIMATU;
    facts.KaisiMonthIndex = ctx.AccInf.KaisiMonthIndex;
    facts.KimatuMonthIndex = ctx.AccInf.KimatuMonthIndex;
    facts.SDAI_HASUU1 = ctx.AccInf.SDAI_HASUU1;
    return DepreciationSource{ctx.DM->IBQACC1, ctx.DM->IBTransactionDAT, facts, ctx.Gengo, ctx.Ui};
}

THojinZeiGenka19DataMake::THojinZeiGenka19DataMake(const DepreciationSource& source) : source_(source) {}
THojinZeiGenka19DataMake::THojinZeiGenka19DataMake(AppContext& ctx)
    : THojinZeiGenka19DataMake(DepreciationSourceOf(ctx)) {}

std::string_view THojinZeiGenka19DataMake::FormName(int family) { return rendo::FormName(family); }
std::string_view THojinZeiGenka19DataMake::RowName(int family, int kind) { return rendo::RowName(family, kind); }

void THojinZeiGenka19DataMake::BuildFamily(int family) {
    const FamilyInfo info = Family(family);
    std::vector<CellRow>& rows = rows_[static_cast<std::size_t>(family - 1)];
    rows.clear();
    if (family == 6) lumpSumTotals_.clear();

    db::Query& q = source_.Query;
    q.Close();
    q.SQL.Clear();
    q.SQL.Add("SELECT KS.*,K.KNAME FROM KS_SISAN KS");
    q.SQL.Add("INNER JOIN KAMOKUMST K ON (KS.KCODE=K.KCODE)");
    if (info.methodCode == 5) {
        q.SQL.Add("WHERE (KS.GSHOUHOU=5)");
        q.SQL.Add("AND (KS.SYUTODATE>=:KIKAN1 AND KS.SYUTODATE<=:KIKAN2)");
    } else {
        q.SQL.Add("WHERE KS.GSHOUHOU=" + std::to_string(info.methodCode));
    }
    q.SQL.Add("ORDER BY KS.KANRI,KS.REC");
    if (info.methodCode == 5) {
        q.ParamByName("KIKAN1").SetDateTime(Timestamp{source_.Facts.KISHU, {}});
        q.ParamByName("KIKAN2").SetDateTime(Timestamp{source_.Facts.KIMATU, {}});
    }
    q.Open();

    const ScheduleContext ctx{source_.Facts, source_.Eras};
    const DepreciationLedgerReader reader(q);
    Currency totalBase;
    while (!q.Eof()) {
        const LedgerRow row = reader.Read();
        switch (family) {
            case 1:
                CheckAcquisitionDate(row);
                rows.push_back(MakeStraightLineRow(row, ctx));
                break;
            case 2:
                CheckAcquisitionDate(row);
                rows.push_back(MakeDecliningBalanceRow(row, ctx));
                break;
            case 3:
                CheckAcquisitionDate(row);
                rows.push_back(MakeLeaseRow(row, ctx));
                break;
            case 4:
                CheckAcquisitionDate(row);
                rows.push_back(MakeEqualInstalmentRow(row, ctx));
                break;
            case 5:
                CheckAcquisitionDate(row);
                rows.push_back(MakeSmallAmountRow(row, ctx));
                break;
            default:
                rows.push_back(MakeLumpSumRow(row));
                totalBase += row.KISOKIN;
                break;
        }
        q.Next();
    }
    q.Close();
    if (family == 6 && !rows.empty()) lumpSumTotals_ = MakeLumpSumTotals(totalBase, source_.Facts.SDAI_HASUU1);
    if (!rows.empty()) result_ = kResultWritten;
}

std::int32_t THojinZeiGenka19DataMake::MakeData(TXmlSaveDoc& doc) {
    result_ = kResultNoAsset;
    db::Transaction& tr = source_.Transaction;
    bool started = false;
    try {
        if (!tr.InTransaction()) {
            tr.StartTransaction();
            started = true;
        }
        for (int family : kBuildOrder) BuildFamily(family);
        if (started) tr.Commit();
    } catch (const std::exception& e) {
        try {
            source_.Query.Close();
            if (started && tr.InTransaction()) tr.Commit();
        } catch (const std::exception&) {  // the failure being reported is the one that matters
        }
        std::string text;
        if (const auto* dbError = dynamic_cast<const db::DbError*>(&e))
            text = "ﾃﾞｰﾀﾍﾞｰｽ ｴﾗｰ\r" + dbError->Message() + "\r\r";
        else
            text = "例外エラー\r" + std::string(e.what()) + "\r\r";
        source_.Ui.Message(MessageKind::Error, text, Buttons::Ok);
        for (auto& rows : rows_) rows.clear();
        lumpSumTotals_.clear();
        result_ = kResultFailed;
        return result_;
    }

    const TXmlNode data = doc.AddNode(nullptr, "DATA");
    for (int family = 1; family <= kFamilyCount; ++family) WriteFamily(doc, data, family);
    return result_;
}

void THojinZeiGenka19DataMake::WriteFamily(TXmlSaveDoc& doc, TXmlNode data, int family) const {
    const std::vector<CellRow>& rows = Rows(family);
    if (rows.empty()) return;
    const std::span<const char* const> names = Family(family).cellNames;
    const TXmlNode form = doc.AddNode(data, FormName(family));
    const std::string rowName(RowName(family, 0));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TXmlNode row = doc.AddNode(form, rowName, std::to_string(i + 1), "line");
        for (std::size_t c = 0; c < names.size(); ++c) doc.AddTextNode(row, names[c], "", "", rows[i][c]);
    }
    if (family == 3) {
        const TXmlNode other = doc.AddNode(form, RowName(3, 1));
        doc.AddTextNode(other, "LEASE_BIKOU_UP", "", "", "");
        doc.AddTextNode(other, "LEASE_BIKOU_DW", "", "", "");
    } else if (family == 6) {
        const TXmlNode totals = doc.AddNode(form, RowName(6, 1));
        for (std::size_t c = 0; c < kLumpSumTotalCells.size(); ++c)
            doc.AddTextNode(totals, kLumpSumTotalCells[c], "", "", lumpSumTotals_[c]);
    }
}

}  // namespace rendo
