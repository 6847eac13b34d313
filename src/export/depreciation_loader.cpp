#include "export/depreciation_loader.h"

#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "acc/records/app_context.h"
#include "acc/store/data_module.h"
#include "acc/store/transaction_guard.h"
#include "export/batch_pipeline.h"
#include "export/data_export_error.h"
#include "export/depreciation_ledger_reader.h"
#include "export/schedule_families.h"

namespace rendo {
namespace {

// Rows handed from the reading thread to the writing one at a time, and batches waiting between
// them: enough to keep both busy, little enough to keep memory flat.
constexpr std::size_t kBatchRows = 256;
constexpr std::size_t kQueuedBatches = 8;

// The name as a message may show it: control characters as blanks.
std::string Printable(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return text;
}

void CheckAcquisitionDate(const LedgerRow& row, const EraTable& eras) {
    if (!AcquisitionDateSet(row))
        throw EDataExportError("取得年月が設定されていません。", ExportErrorCode::NoAcquisitionDate,
                               "資産名:" + row.MEISYOU);
    // The schedules give the date in its era: a date before every era of the table has none.
    if (!eras.Covers(*row.SYUTODATE)) {
        char date[32];
        std::snprintf(date, sizeof date, "%04d/%02u/%02u", static_cast<int>(row.SYUTODATE->year()),
                      static_cast<unsigned>(row.SYUTODATE->month()), static_cast<unsigned>(row.SYUTODATE->day()));
        throw EDataExportError(
            "取得年月日（" + std::string(date) + "）が元号表の範囲外です。\r資産名:" + Printable(row.MEISYOU),
            ExportErrorCode::NoAcquisitionDate, "資産名:" + row.MEISYOU);
    }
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
    const ScheduleFamily* family = nullptr;
    std::vector<LedgerRow> rows;
    bool last = false;
};

// Builds each asset's row and writes it at once: the form element with the family's first row, the
// closing rows after its last.
class THojinZeiGenka19DataMake::FamilyWriter {
public:
    FamilyWriter(TXmlSaveDoc& doc, const ScheduleContext& ctx, int roundingMode, UserInterface& ui,
                 TScheduleSummary* summary, const std::function<bool()>& keepGoing)
        : doc_(doc), ctx_(ctx), roundingMode_(roundingMode), ui_(ui), summary_(summary), keepGoing_(keepGoing) {
        // The envelope's texts (the company name) were written before the data.
        WarnReplacedFields(doc_, ui_, [] { return std::string("基本情報"); });
        data_ = doc.AddNode(nullptr, "DATA");
    }

    // True once any family had a row.
    bool Wrote() const { return wrote_; }

    void Write(const Batch& batch) {
        if (keepGoing_ && !keepGoing_()) throw EExportStopped();
        if (batch.family != family_) Begin(*batch.family);
        for (const LedgerRow& row : batch.rows) {
            WriteRow(Build(row));
            WarnReplacedFields(doc_, ui_, [&] {
                return "減価償却資産: " + Printable(row.MEISYOU) + "（" + std::string(family_->FormId) + " " +
                       std::to_string(rows_) + "行目）";
            });
        }
        if (batch.last) End();
    }

private:
    void Begin(const ScheduleFamily& family) {
        family_ = &family;
        cellNameViews_.assign(family.Cells.begin(), family.Cells.end());  // measured once, not per cell
        form_ = nullptr;
        rows_ = 0;
        totalBase_ = Currency{};
    }

    CellRow Build(const LedgerRow& row) {
        if (family_->NeedsAcquisitionDate) CheckAcquisitionDate(row, ctx_.Eras);
        if (family_->SumsBase) totalBase_ += row.KISOKIN;
        return family_->BuildRow(row, ctx_);
    }

    void WriteRow(const CellRow& cells) {
        if (!form_) form_ = doc_.AddNode(data_, family_->FormId);
        const TXmlNode row = doc_.AddNode(form_, family_->RowName, std::to_string(++rows_), "line");
        for (std::size_t c = 0; c < cellNameViews_.size(); ++c)
            doc_.AddTextNode(row, cellNameViews_[c], "", "", cells[c]);
        if (summary_ != nullptr) summary_->AddRow(*family_, cells);
    }

    void End() {
        if (rows_ == 0) return;  // a family without rows writes nothing
        wrote_ = true;
        if (family_->ClosingRowName.empty()) return;
        const std::span<const char* const> names = family_->ClosingCells;
        const CellRow cells = family_->BuildClosing != nullptr ? family_->BuildClosing(totalBase_, roundingMode_)
                                                               : CellRow(names.size());
        const TXmlNode node = doc_.AddNode(form_, family_->ClosingRowName);
        for (std::size_t c = 0; c < names.size(); ++c) doc_.AddTextNode(node, names[c], "", "", cells[c]);
    }

    TXmlSaveDoc& doc_;
    const ScheduleContext& ctx_;
    const int roundingMode_;
    UserInterface& ui_;
    TScheduleSummary* const summary_;
    const std::function<bool()>& keepGoing_;
    TXmlNode data_;
    const ScheduleFamily* family_ = nullptr;
    std::vector<std::string_view> cellNameViews_;
    TXmlNode form_;
    std::size_t rows_ = 0;
    Currency totalBase_;
    bool wrote_ = false;
};

void THojinZeiGenka19DataMake::OpenFamilyQuery(const ScheduleFamily& family) {
    const std::string methodCode = std::to_string(family.MethodCode);
    db::Query& q = source_.Query;
    q.Close();
    q.SQL.Clear();
    q.SQL.Add("SELECT KS.*,K.KNAME FROM KS_SISAN KS");
    q.SQL.Add("INNER JOIN KAMOKUMST K ON (KS.KCODE=K.KCODE)");
    if (family.AcquiredInFiscalYear) {
        q.SQL.Add("WHERE (KS.GSHOUHOU=" + methodCode + ")");
        q.SQL.Add("AND (KS.SYUTODATE>=:KIKAN1 AND KS.SYUTODATE<=:KIKAN2)");
    } else {
        q.SQL.Add("WHERE KS.GSHOUHOU=" + methodCode);
    }
    q.SQL.Add("ORDER BY KS.KANRI,KS.REC");
    if (family.AcquiredInFiscalYear) {
        q.ParamByName("KIKAN1").SetDateTime(Timestamp{source_.Facts.KISHU, {}});
        q.ParamByName("KIKAN2").SetDateTime(Timestamp{source_.Facts.KIMATU, {}});
    }
    q.Open();
}

// Runs on the reading thread: the families in the order their forms are written, so that each row
// can be written as soon as it is built.
void THojinZeiGenka19DataMake::ReadLedger(const std::function<bool(Batch&&)>& push) {
    db::Query& q = source_.Query;
    for (const ScheduleFamily& family : ScheduleFamilies()) {
        OpenFamilyQuery(family);
        const DepreciationLedgerReader reader(q);
        Batch batch{&family, {}, false};
        batch.rows.reserve(kBatchRows);
        while (!q.Eof()) {
            batch.rows.push_back(reader.Read());
            q.Next();
            if (batch.rows.size() == kBatchRows) {
                if (!push(std::move(batch))) return;
                batch = Batch{&family, {}, false};
                batch.rows.reserve(kBatchRows);
            }
        }
        q.Close();
        batch.last = true;
        if (!push(std::move(batch))) return;
    }
}

namespace {

// After a failure: the failure being reported is the one that matters.
void CloseQuietly(db::Query& q) {
    try {
        q.Close();
    } catch (const std::exception&) {
    }
}

}  // namespace

LoaderResult THojinZeiGenka19DataMake::MakeData(TXmlSaveDoc& doc) {
    result_ = LoaderResult::NoAsset;
    // A failed run takes back what it wrote, also from a document already streaming into its file.
    const TXmlSaveDoc::Mark before = doc.MarkPosition();
    try {
        TransactionGuard guard(source_.Transaction);
        const ScheduleContext ctx{source_.Facts, source_.Eras};
        FamilyWriter writer(doc, ctx, source_.Facts.SDAI_HASUU1, source_.Ui, Summary, KeepGoing);
        BatchPipeline<Batch> pipeline(kQueuedBatches);
        pipeline.Run([this](const std::function<bool(Batch &&)>& push) { ReadLedger(push); },
                     [&writer](const Batch& batch) { writer.Write(batch); });
        guard.Commit();
        if (writer.Wrote()) result_ = LoaderResult::Written;
    } catch (const EExportStopped&) {
        doc.Rewind(before);
        CloseQuietly(source_.Query);
        throw;
    } catch (const std::exception& e) {
        doc.Rewind(before);
        CloseQuietly(source_.Query);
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
