#include "export/depreciation_loader.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "acc/app_context.h"
#include "acc/data_module.h"
#include "acc/transaction_guard.h"
#include "export/batch_pipeline.h"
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

// Rows handed from the reading thread to the writing one at a time, and batches waiting between
// them: enough to keep both busy, little enough to keep memory flat.
constexpr std::size_t kBatchRows = 256;
constexpr std::size_t kQueuedBatches = 8;

void CheckAcquisitionDate(const LedgerRow& row) {
    if (!AcquisitionDateSet(row))
        throw EDataExportError("取得年月が設定されていません。", ExportErrorCode::NoAcquisitionDate,
                               "資産名:" + row.MEISYOU);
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

namespace {

// The name as a message may show it: control characters as blanks.
std::string Printable(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return text;
}

// One warning for each part of the file (an asset's row, the envelope) in which the writer blanked
// characters that XML cannot hold; the file is still made. `where` names the part, and is only
// asked for then.
template <typename Where>
void WarnReplacedFields(TXmlSaveDoc& doc, UserInterface& ui, Where&& where) {
    const std::vector<std::string> fields = doc.TakeReplacedFields();
    if (fields.empty()) return;
    std::string names;
    for (const std::string& f : fields) names += (names.empty() ? "" : "、") + f;
    ui.Message(MessageKind::Warning, "XMLで使用できない文字を空白に置き換えました。\r" + where() + "\r項目: " + names,
               Buttons::Ok);
}

}  // namespace

// Assets of one family read from the ledger; the family's last batch says that its query ended.
struct THojinZeiGenka19DataMake::Batch {
    int family = 0;
    std::vector<LedgerRow> rows;
    bool last = false;
};

// Builds each asset's row and writes it at once: the form element with the family's first row, the
// closing rows after its last.
class THojinZeiGenka19DataMake::FamilyWriter {
public:
    FamilyWriter(TXmlSaveDoc& doc, const ScheduleContext& ctx, int roundingMode, UserInterface& ui,
                 TScheduleSummary* summary)
        : doc_(doc), ctx_(ctx), roundingMode_(roundingMode), ui_(ui), summary_(summary) {
        // The envelope's texts (the company name) were written before the data.
        WarnReplacedFields(doc_, ui_, [] { return std::string("基本情報"); });
        data_ = doc.AddNode(nullptr, "DATA");
    }

    // True once any family had a row.
    bool Wrote() const { return wrote_; }

    void Write(const Batch& batch) {
        if (batch.family != family_) Begin(batch.family);
        for (const LedgerRow& row : batch.rows) {
            WriteRow(Build(row));
            WarnReplacedFields(doc_, ui_, [&] {
                return "減価償却資産: " + Printable(row.MEISYOU) + "（" + std::string(FormName(family_)) + " " +
                       std::to_string(rows_) + "行目）";
            });
        }
        if (batch.last) End();
    }

private:
    void Begin(int family) {
        family_ = family;
        cellNames_ = Family(family).cellNames;
        cellNameViews_.assign(cellNames_.begin(), cellNames_.end());  // measured once, not per cell
        rowName_ = RowName(family, 0);
        form_ = nullptr;
        rows_ = 0;
        totalBase_ = Currency{};
    }

    CellRow Build(const LedgerRow& row) {
        switch (family_) {
            case 1:
                CheckAcquisitionDate(row);
                return MakeStraightLineRow(row, ctx_);
            case 2:
                CheckAcquisitionDate(row);
                return MakeDecliningBalanceRow(row, ctx_);
            case 3:
                CheckAcquisitionDate(row);
                return MakeLeaseRow(row, ctx_);
            case 4:
                CheckAcquisitionDate(row);
                return MakeEqualInstalmentRow(row, ctx_);
            case 5:
                CheckAcquisitionDate(row);
                return MakeSmallAmountRow(row, ctx_);
            default:
                totalBase_ += row.KISOKIN;
                return MakeLumpSumRow(row);
        }
    }

    void WriteRow(const CellRow& cells) {
        if (!form_) form_ = doc_.AddNode(data_, FormName(family_));
        const TXmlNode row = doc_.AddNode(form_, rowName_, std::to_string(++rows_), "line");
        for (std::size_t c = 0; c < cellNameViews_.size(); ++c)
            doc_.AddTextNode(row, cellNameViews_[c], "", "", cells[c]);
        if (summary_ != nullptr) summary_->AddRow(family_, cellNames_, cells);
    }

    void End() {
        if (rows_ == 0) return;  // a family without rows writes nothing
        wrote_ = true;
        if (family_ == 3) {
            const TXmlNode other = doc_.AddNode(form_, RowName(3, 1));
            doc_.AddTextNode(other, "LEASE_BIKOU_UP", "", "", "");
            doc_.AddTextNode(other, "LEASE_BIKOU_DW", "", "", "");
        } else if (family_ == 6) {
            const CellRow totals = MakeLumpSumTotals(totalBase_, roundingMode_);
            const TXmlNode node = doc_.AddNode(form_, RowName(6, 1));
            for (std::size_t c = 0; c < kLumpSumTotalCells.size(); ++c)
                doc_.AddTextNode(node, kLumpSumTotalCells[c], "", "", totals[c]);
        }
    }

    TXmlSaveDoc& doc_;
    const ScheduleContext& ctx_;
    const int roundingMode_;
    UserInterface& ui_;
    TScheduleSummary* const summary_;
    TXmlNode data_;
    int family_ = 0;
    std::span<const char* const> cellNames_;
    std::vector<std::string_view> cellNameViews_;
    std::string rowName_;
    TXmlNode form_;
    std::size_t rows_ = 0;
    Currency totalBase_;
    bool wrote_ = false;
};

void THojinZeiGenka19DataMake::OpenFamilyQuery(int family) {
    const int methodCode = Family(family).methodCode;
    db::Query& q = source_.Query;
    q.Close();
    q.SQL.Clear();
    q.SQL.Add("SELECT KS.*,K.KNAME FROM KS_SISAN KS");
    q.SQL.Add("INNER JOIN KAMOKUMST K ON (KS.KCODE=K.KCODE)");
    if (methodCode == 5) {
        q.SQL.Add("WHERE (KS.GSHOUHOU=5)");
        q.SQL.Add("AND (KS.SYUTODATE>=:KIKAN1 AND KS.SYUTODATE<=:KIKAN2)");
    } else {
        q.SQL.Add("WHERE KS.GSHOUHOU=" + std::to_string(methodCode));
    }
    q.SQL.Add("ORDER BY KS.KANRI,KS.REC");
    if (methodCode == 5) {
        q.ParamByName("KIKAN1").SetDateTime(Timestamp{source_.Facts.KISHU, {}});
        q.ParamByName("KIKAN2").SetDateTime(Timestamp{source_.Facts.KIMATU, {}});
    }
    q.Open();
}

// Runs on the reading thread: the families in the order their forms are written, so that each row
// can be written as soon as it is built.
void THojinZeiGenka19DataMake::ReadLedger(const std::function<bool(Batch&&)>& push) {
    db::Query& q = source_.Query;
    for (int family = 1; family <= kFamilyCount; ++family) {
        OpenFamilyQuery(family);
        const DepreciationLedgerReader reader(q);
        Batch batch{family, {}, false};
        batch.rows.reserve(kBatchRows);
        while (!q.Eof()) {
            batch.rows.push_back(reader.Read());
            q.Next();
            if (batch.rows.size() == kBatchRows) {
                if (!push(std::move(batch))) return;
                batch = Batch{family, {}, false};
                batch.rows.reserve(kBatchRows);
            }
        }
        q.Close();
        batch.last = true;
        if (!push(std::move(batch))) return;
    }
}

LoaderResult THojinZeiGenka19DataMake::MakeData(TXmlSaveDoc& doc) {
    result_ = LoaderResult::NoAsset;
    // A failed run takes back what it wrote, also from a document already streaming into its file.
    const TXmlSaveDoc::Mark before = doc.MarkPosition();
    try {
        TransactionGuard guard(source_.Transaction);
        const ScheduleContext ctx{source_.Facts, source_.Eras};
        FamilyWriter writer(doc, ctx, source_.Facts.SDAI_HASUU1, source_.Ui, Summary);
        BatchPipeline<Batch> pipeline(kQueuedBatches);
        pipeline.Run([this](const std::function<bool(Batch &&)>& push) { ReadLedger(push); },
                     [&writer](const Batch& batch) { writer.Write(batch); });
        guard.Commit();
        if (writer.Wrote()) result_ = LoaderResult::Written;
    } catch (const std::exception& e) {
        doc.Rewind(before);
        try {
            source_.Query.Close();
        } catch (const std::exception&) {  // the failure being reported is the one that matters
        }
        std::string text;
        if (const auto* dbError = dynamic_cast<const db::DbError*>(&e))
            text = "ﾃﾞｰﾀﾍﾞｰｽ ｴﾗｰ\r" + dbError->Message() + "\r\r";
        else
            text = "例外エラー\r" + std::string(e.what()) + "\r\r";
        source_.Ui.Message(MessageKind::Error, text, Buttons::Ok);
        result_ = LoaderResult::Failed;
        return result_;
    }
    return result_;
}

}  // namespace rendo
