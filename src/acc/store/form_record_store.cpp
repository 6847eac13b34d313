/*
 * Keeps each operator's process history (OPINF) and form positions (FORMRSIZE) in the company
 * data. Every public method passes a lambda to Run, which hands it to the ReportedStatement built
 * on IBDatabaseDAT in the constructor. That statement owns its transaction and query, so these
 * writes are committed apart from the data module's shared transactions. The operator code is read
 * from the context at each call. RecordOpen and RecordClose both run OPINF_DELETE for the operator
 * and job, with "エラー終了" and "正常終了" as the state.
 */
#include "acc/store/form_record_store.h"

#include <cstdint>
#include <optional>

#include "acc/records/app_context.h"
#include "acc/store/data_module.h"
#include "acc/store/reported_statement.h"
#include "platform/date_time.h"

namespace rendo {

namespace {

constexpr const char* kHistoryFailed = "処理履歴の記録に失敗しました。";
constexpr const char* kSizeReadFailed = "画面の位置とサイズの取得に失敗しました。";
constexpr const char* kSizeWriteFailed = "画面の位置とサイズの保存に失敗しました。";

}  // namespace

// stmt_ is created here, so its transaction and query live as long as this object. The destructor
// is defaulted in this file, where ReportedStatement is a complete type, as std::unique_ptr
// requires.
TFormRecordDb::TFormRecordDb(TDM& dm) : dm_(dm), stmt_(std::make_unique<ReportedStatement>(dm, dm.IBDatabaseDAT)) {}
TFormRecordDb::~TFormRecordDb() = default;

AccStatus TFormRecordDb::Run(const char* operation, const char* message, const std::function<void(db::Query&)>& body) {
    return stmt_->Run(operation, message, body);
}

namespace {

// Leaves the query executed but still open for the caller's next statement; Run closes it at the
// end.
void CloseOpenRows(db::Query& q, std::int32_t opCode, const std::string& job, const char* state) {
    q.Close();
    q.SQL.Clear();
    q.SQL.Add("EXECUTE PROCEDURE OPINF_DELETE(:OPCODE,:JOBNAME,:STATE)");
    q.ParamByName("OPCODE").SetInteger(opCode);
    q.ParamByName("JOBNAME").SetString(job);
    q.ParamByName("STATE").SetString(state);
    q.ExecSQL();
}

}  // namespace

AccStatus TFormRecordDb::RecordOpen(const std::string& jobName) {
    const auto& sd = dm_.Ctx().SysDef;
    const std::int32_t opCode = dm_.Ctx().Session.Operator.Code;
    return Run("TBSDI.PutProcRirekiInfo", kHistoryFailed, [&](db::Query& q) {
        // Runs first and in the same transaction as the insert, so a failed insert makes Run roll
        // back the state change as well.
        CloseOpenRows(q, opCode, jobName, "エラー終了");
        q.SQL.Clear();
        q.SQL.Add("INSERT INTO OPINF(OPCODE,JOBNAME,PCNAME,OPENTIME)");
        q.SQL.Add("VALUES(:OPCODE,:JOBNAME,:PCNAME,:OPENTIME)");
        q.ParamByName("OPCODE").SetInteger(opCode);
        q.ParamByName("JOBNAME").SetString(jobName);
        q.ParamByName("PCNAME").SetString(sd.ComputerName);
        q.ParamByName("OPENTIME").SetDateTime(Now());
        q.ExecSQL();
    });
}

AccStatus TFormRecordDb::RecordClose(const std::string& jobName) {
    const std::int32_t opCode = dm_.Ctx().Session.Operator.Code;
    return Run("TBSDI.PutProcRirekiInfo", kHistoryFailed,
               [&](db::Query& q) { CloseOpenRows(q, opCode, jobName, "正常終了"); });
}

AccResult<std::optional<TFormPlace>> TFormRecordDb::GetFormSize(const std::string& formName, bool* failed) {
    std::optional<TFormPlace> place;
    AccStatus read = Run("TBSDI.GetFormSize", kSizeReadFailed, [&](db::Query& q) {
        q.Close();
        q.SQL.Clear();
        q.SQL.Add("SELECT FMTOP,FMLEFT,FMHEIGHT,FMWIDTH FROM FORMRSIZE");
        q.SQL.Add("WHERE FMNAME=:FMNAME AND OPCODE=:OPCODE");
        q.ParamByName("FMNAME").SetString(formName);
        q.ParamByName("OPCODE").SetInteger(dm_.Ctx().Session.Operator.Code);
        q.Open();
        if (!q.Eof()) {
            place = TFormPlace{q.FieldByName("FMTOP").AsInteger(), q.FieldByName("FMLEFT").AsInteger(),
                               q.FieldByName("FMHEIGHT").AsInteger(), q.FieldByName("FMWIDTH").AsInteger()};
        }
    });
    // failed may be null; those callers learn of an error only from the messages. A read error
    // leaves place as nullopt, just like a missing row, so failed is what tells the two apart.
    if (failed != nullptr) *failed = !read.Value;
    // Only the messages of the status carry over; its Value is reported through failed.
    return {place, std::move(read.Messages)};
}

AccStatus TFormRecordDb::InsertFormSize(const std::string& formName, const TFormPlace& p, std::int32_t defHeight,
                                        std::int32_t defWidth) {
    return Run("TBSDI.GetFormSize", kSizeReadFailed, [&](db::Query& q) {
        q.Close();
        q.SQL.Clear();
        q.SQL.Add("INSERT INTO FORMRSIZE");
        // No columns are named, so the values must follow FORMRSIZE's column order: operator, form
        // name, the four sizes, then the two defaults.
        q.SQL.Add("VALUES(:OPCODE ,:FNAME,:TOP,:LEFT,:HEIGHT,:WIDTH,:DEFHEIGHT,:DEFWIDTH)");
        q.ParamByName("OPCODE").SetInteger(dm_.Ctx().Session.Operator.Code);
        q.ParamByName("FNAME").SetString(formName);
        q.ParamByName("TOP").SetInteger(p.Top);
        q.ParamByName("LEFT").SetInteger(p.Left);
        q.ParamByName("HEIGHT").SetInteger(p.Height);
        q.ParamByName("WIDTH").SetInteger(p.Width);
        q.ParamByName("DEFHEIGHT").SetInteger(defHeight);
        q.ParamByName("DEFWIDTH").SetInteger(defWidth);
        q.ExecSQL();
    });
}

AccStatus TFormRecordDb::PutFormSize(const std::string& formName, const TFormPlace& p) {
    return Run("TBSDI.PutFormSize", kSizeWriteFailed, [&](db::Query& q) {
        q.Close();
        q.SQL.Clear();
        q.SQL.Add("UPDATE FORMRSIZE SET FMTOP=:FMTOP,FMLEFT=:FMLEFT,FMHEIGHT=:FMHEIGHT,FMWIDTH=:FMWIDTH");
        // When the operator has no row for the form, the update changes nothing and Run still
        // reports success.
        q.SQL.Add("WHERE OPCODE=:OPCODE AND FMNAME=:FMNAME");
        q.ParamByName("FMTOP").SetInteger(p.Top);
        q.ParamByName("FMLEFT").SetInteger(p.Left);
        q.ParamByName("FMHEIGHT").SetInteger(p.Height);
        q.ParamByName("FMWIDTH").SetInteger(p.Width);
        q.ParamByName("OPCODE").SetInteger(dm_.Ctx().Session.Operator.Code);
        q.ParamByName("FMNAME").SetString(formName);
        q.ExecSQL();
    });
}

}  // namespace rendo
