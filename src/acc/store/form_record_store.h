#pragma once
// What the library's base dialog keeps in the company database: the process history of its
// openings (OPINF) and each operator's place and size of a form (FORMRSIZE). Statements run in
// a read-committed, no-wait transaction of their own; a failure gives false and comes back with
// its box for the caller to show.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "acc/records/acc_result.h"

namespace rendo {

class TDM;
class ReportedStatement;
namespace db {
class Query;
}

struct TFormPlace {
    std::int32_t Top = 0;
    std::int32_t Left = 0;
    std::int32_t Height = 0;
    std::int32_t Width = 0;
};

class TFormRecordDb {
public:
    explicit TFormRecordDb(TDM& dm);
    ~TFormRecordDb();

    // Opening: rows the operator left open for the job become "エラー終了", then a new row.
    AccStatus RecordOpen(const std::string& jobName);
    // Closing: the open rows become "正常終了".
    AccStatus RecordClose(const std::string& jobName);
    // nullopt when there is no row (or it cannot be read: `failed` then says so).
    AccResult<std::optional<TFormPlace>> GetFormSize(const std::string& formName, bool* failed = nullptr);
    AccStatus InsertFormSize(const std::string& formName, const TFormPlace& place, std::int32_t defHeight,
                             std::int32_t defWidth);
    AccStatus PutFormSize(const std::string& formName, const TFormPlace& place);

private:
    AccStatus Run(const char* operation, const char* message, const std::function<void(db::Query&)>& body);

    TDM& dm_;
    std::unique_ptr<ReportedStatement> stmt_;
};

}  // namespace rendo
