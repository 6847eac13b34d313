#pragma once
// The depreciation loader: reads the fixed-asset ledger once per depreciation method and
// writes the schedule families into the DATA section of the intermediate file. The ledger is
// read on a thread of its own while the rows already read are built and written, so no family is
// ever held whole in memory.

#include <cstdint>
#include <functional>
#include <string_view>

#include "db/database.h"
#include "export/depreciation_cells.h"
#include "export/depreciation_ledger_row.h"
#include "export/schedule_summary.h"
#include "export/xml_save_doc.h"
#include "platform/user_interface.h"

namespace rendo {

struct AppContext;
struct ScheduleFamily;

// Results of the accounting-data loaders' MakeData.
enum class LoaderResult : std::int32_t {
    Written = 1,         // data written
    NoAsset = 3,         // nothing to write
    SummaryFailed = 5,   // the accounts could not be totalled
    EmptyPrintName = 6,  // a statement item without a print name
    Failed = 16,         // already reported to the user
};

// Common base of the accounting-data loaders.
class TZaimuDataLoad {
public:
    virtual ~TZaimuDataLoad() = default;
};

// Where the loader reads from and reports to.
struct DepreciationSource {
    db::Query& Query;              // the company query (IBQACC1)
    db::Transaction& Transaction;  // its transaction (IBTransactionDAT)
    CompanyFacts Facts;
    const EraTable& Eras;
    UserInterface& Ui;
};

// The company query, the company facts, the era table and the user interface of the context.
// The data module must exist.
DepreciationSource DepreciationSourceOf(AppContext& ctx);

class THojinZeiGenka19DataMake : public TZaimuDataLoad {
public:
    explicit THojinZeiGenka19DataMake(const DepreciationSource& source);
    explicit THojinZeiGenka19DataMake(AppContext& ctx);

    // Written, NoAsset (no asset in any family) or Failed (already reported to the user;
    // the document is left as it was).
    LoaderResult MakeData(TXmlSaveDoc& doc);

    static std::string_view FormName(int family);
    static std::string_view RowName(int family, int kind);

    LoaderResult Result() const { return result_; }
    // Fed with every detail row as it is written; none when null.
    TScheduleSummary* Summary = nullptr;
    // Asked between batches of rows; false stops the run with EExportStopped, the document left
    // as it was.
    std::function<bool()> KeepGoing;

private:
    struct Batch;
    class FamilyWriter;

    void ReadLedger(const std::function<bool(Batch&&)>& push);
    void OpenFamilyQuery(const ScheduleFamily& family);

    DepreciationSource source_;
    LoaderResult result_ = LoaderResult::NoAsset;
};

}  // namespace rendo
