#pragma once
// The conditions that narrow the data selection list: the record kept per operator in the system
// database (KENSAKUJYOKEN), the fixed conditions a caller passes as process parameters, and the
// test a data-list row must pass to be shown.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "acc/records/acc_result.h"
#include "acc/records/data_list_rec.h"

namespace rendo {

class TDM;
class ReportedStatement;
namespace db {
class Query;
}

struct TDataKensakuRec {
    std::int32_t OpCode = 0;
    std::int32_t ListType = 0;  // the selection dialog's list is 0
    std::int32_t JyokenUse = 0;  // 1: apply the conditions at every opening
    std::int32_t DataType = 0;   // 0 none; -13 kinds 1 and 3
    std::int32_t CodeType = 0;   // 0 any
    std::string DataCode;        // start of the data code
    std::string DataName;        // text the data name contains
    std::int32_t Tanto = 0;      // person in charge; 0 none
    std::string DataVer;         // version text "major.minor" (or "major")
    std::string DataVer2;        // kept empty
    std::int32_t VerCompare = 0;  // 0 equal major.minor, 1 equal major, 2 at least
    std::string SeihinName;
    std::int32_t SortKind = 1;  // the list's sort kind (1 list order ... 7 code)
    std::int32_t SortDesc = 0;

    // Clears the conditions, keeping the owner and the sort.
    void ClearConditions();
    bool HasConditions() const;
};

// Whether a row passes every active condition (children are not tested by the dialog).
bool PassesKensaku(const TDataListRec& row, const TDataKensakuRec& conditions);

// The conditions a data-list query tests itself: lines of its WHERE clause and the integer
// parameters they bind. A row the lines let through may still fail PassesKensaku (name and code
// conditions are left to it); a row they hold back always fails it.
struct TKensakuQueryFilter {
    std::vector<std::string> Lines;
    std::vector<std::pair<std::string, std::int32_t>> Params;
};
TKensakuQueryFilter KensakuQueryFilter(const TDataKensakuRec& conditions);
// Text made full-width (ASCII and half-width katakana) for the name condition.
std::string ToFullWidth(const std::string& utf8);

// The process parameters of the data selection dialog.
class EDataSentakuParams : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TDataSentakuParams {
    int SyoriType = 0;
    int FormStyle = 0;
    bool JyokenSet = false;
    bool ManualFree = false;
    std::string OnlySASyori;
    std::string OnlySABackupPath;
    // The fixed conditions (only with JyokenSet).
    TDataKensakuRec Fixed;
};

// Reads the "key=value" lines; a SyoriType above 5 raises "処理タイプに範囲外の値が設定されました。".
TDataSentakuParams ParseDataSentakuParams(const std::vector<std::string>& lines);
// The wizard's parameter text for its exporter's kind class and product number.
std::string WizardDataSentakuParams(int kindClass, const std::string& productNumber);

// KENSAKUJYOKEN of one operator and list type, in a transaction of its own. A failure gives false
// and comes back with its box for the caller to show.
class TDataKensakuStore {
public:
    explicit TDataKensakuStore(TDM& dm);
    ~TDataKensakuStore();

    // Reads the row into `rec` (its OpCode and ListType say which); inserts the defaults when
    // there is none.
    AccStatus SelectRecord(TDataKensakuRec& rec);
    AccStatus UpdateRecord(const TDataKensakuRec& rec);
    AccStatus UpdateRecordSortField(const TDataKensakuRec& rec);

private:
    AccStatus Run(const char* operation, const char* message, const std::function<void(db::Query&)>& body);

    std::unique_ptr<ReportedStatement> stmt_;
};

}  // namespace rendo
