/*
 * Fills the choice list of a group's operators. Execute clears Items and Lines, optionally puts a
 * placeholder entry first, then counts the matching operators and, when there are any, reads them
 * ordered by code. Each row goes into Items and Lines at the same position, so an index from Find
 * also picks the matching line. Queries run on the object's own transaction through a
 * TransactionGuard, so a transaction already active on it is joined and left to its owner.
 * Database errors are returned in the AccStatus, not thrown.
 */
#include "acc/store/user_list.h"

#include <optional>
#include <stdexcept>

#include "acc/records/app_context.h"
#include "acc/store/data_module.h"
#include "acc/store/query_value.h"
#include "acc/store/transaction_guard.h"

namespace rendo {

namespace {

constexpr const char* kFailed = "ユーザーリストの取得に失敗しました。";

// Builds the quoted, tab-separated form, e.g. "12" and "A" give "12", a tab, then "A", each in
// double quotes.
std::string Quoted(const std::string& a, const std::string& b) { return "\"" + a + "\"\t\"" + b + "\""; }

}  // namespace

TUserList::TUserList(TDM& dm) : dm_(dm), tr_(dm.IBDatabaseDEF), sqlDef_(dm.IBDatabaseDEF, tr_) {
    // With nowait, a locked row makes the read fail at once instead of waiting.
    tr_.Params.Add("read_committed");
    tr_.Params.Add("rec_version");
    tr_.Params.Add("nowait");
    Group = dm.Ctx().SysDef.GroupId;
}

// Linear search that returns -1 when nothing matches. The placeholder entry keeps OpCode 0, so
// Find(0) gives index 0 when FirstEntryName is set.
int TUserList::Find(std::int32_t opCode) const {
    for (std::size_t i = 0; i < Items.size(); ++i) {
        if (Items[i].OpCode == opCode) return static_cast<int>(i);
    }
    return -1;
}

AccStatus TUserList::Execute() {
    Items.clear();
    Lines.clear();
    if (!FirstEntryName.empty()) {
        TUserListRec first;
        first.Group = Group;
        first.Name = FirstEntryName;
        first.JobLevel = 9;
        Items.push_back(first);
        Lines.push_back(Quoting ? Quoted(FirstEntryName, "") : FirstEntryName);
    }
    // Held in an optional so that a failing StartTransaction inside the guard's constructor is
    // caught below; the later commit checks whether the guard exists.
    std::optional<TransactionGuard> guard;
    auto& q = sqlDef_;
    AccStatus result(false);
    try {
        guard.emplace(tr_);
        // Adds the WHERE clause shared by the count and by the first select attempt.
        auto conditions = [&] {
            q.SQL.Add("WHERE (O.GROUPID=:GROUPID) AND (O.OPCODE>=10)");
            if (ApproversOnly) q.SQL.Add("AND (SHONIN>0)");
        };
        q.Close();
        q.SQL.Clear();
        q.SQL.Add("SELECT COUNT(O.GROUPID) AS RECCNT FROM OPERATOR O");
        q.SQL.Add("INNER JOIN LEVELNAME L ON (O.JOBLEVEL=L.LEVELNO)");
        conditions();
        std::int32_t count = 0;
        try {
            q.ParamByName("GROUPID").SetInteger(Group);
            count = ReadScalar(q);
        } catch (const db::DbError&) {
            // An older database without SHONIN: count without the approvers condition.
            q.Close();
            // Without ApproversOnly the failed query never named SHONIN, so the error has another
            // cause and is passed on.
            if (!ApproversOnly) throw;
            q.SQL.Clear();
            q.SQL.Add("SELECT COUNT(O.GROUPID) AS RECCNT FROM OPERATOR O");
            q.SQL.Add("INNER JOIN LEVELNAME L ON (O.JOBLEVEL=L.LEVELNO)");
            q.SQL.Add("WHERE (O.GROUPID=:GROUPID) AND (O.OPCODE>=10)");
            q.ParamByName("GROUPID").SetInteger(Group);
            count = ReadScalar(q);
        }
        // A count of zero skips the select and leaves only the placeholder, if any.
        if (count > 0) {
            bool opened = false;
            // Attempt 1 reads every column with the conditions. Attempts 2 to 4 give 0 for
            // MYNUMBER_ADM and SHONIN and drop the approvers filter, so an older table still lists
            // its operators.
            for (int attempt = 1; attempt <= 4 && !opened; ++attempt) {
                q.Close();
                q.SQL.Clear();
                if (attempt == 1) {
                    q.SQL.Add("SELECT O.GROUPID,O.OPCODE,O.OPNAME,O.JOBLEVEL,L.NAME,O.PASWORD,O.DATAPAS,O.JIMUSHO,"
                              "O.OKINIIRI,O.KANSA,O.MYNUMBER_ADM,O.SHONIN");
                    q.SQL.Add("FROM OPERATOR O");
                    q.SQL.Add("INNER JOIN LEVELNAME L ON (O.JOBLEVEL=L.LEVELNO)");
                    conditions();
                } else {
                    q.SQL.Add("SELECT O.GROUPID,O.OPCODE,O.OPNAME,O.JOBLEVEL,L.NAME,O.PASWORD,O.DATAPAS,O.JIMUSHO,"
                              "O.OKINIIRI,O.KANSA,0 AS MYNUMBER_ADM,0 AS SHONIN");
                    q.SQL.Add("FROM OPERATOR O");
                    q.SQL.Add("INNER JOIN LEVELNAME L ON (O.JOBLEVEL=L.LEVELNO)");
                    q.SQL.Add("WHERE (O.GROUPID=:GROUPID) AND (O.OPCODE>=10)");
                }
                q.SQL.Add("ORDER BY O.OPCODE");
                try {
                    q.ParamByName("GROUPID").SetInteger(Group);
                    q.Open();
                    opened = true;
                } catch (const db::DbError&) {
                    q.Close();
                }
            }
            if (!opened) throw std::runtime_error("OPERATORテーブル参照クエリーの作成エラー");
            for (; !q.Eof(); q.Next()) {
                TUserListRec r;
                r.Group = q.FieldByName("GROUPID").AsInteger();
                r.OpCode = q.FieldByName("OPCODE").AsInteger();
                r.Name = q.FieldByName("OPNAME").AsString();
                r.JobLevel = q.FieldByName("JOBLEVEL").AsInteger();
                r.JobLevelName = q.FieldByName("NAME").AsString();
                r.Jimusho = q.FieldByName("JIMUSHO").AsInteger() != 0;
                r.Okiniiri = q.FieldByName("OKINIIRI").AsInteger() != 0;
                r.MyNumberAdm = q.FieldByName("MYNUMBER_ADM").AsInteger() != 0;
                r.Shonin = q.FieldByName("SHONIN").AsInteger() != 0;
                Lines.push_back(Quoting ? Quoted(std::to_string(r.OpCode), r.Name)
                                        : std::to_string(r.OpCode) + ":" + r.Name);
                Items.push_back(std::move(r));
            }
            q.Close();
        }
        guard->Commit();
        return true;
    } catch (const std::exception& e) {
        q.Close();
        result.Add(dm_.Failure(e, "TUserList.Execute", kFailed));
    }
    // After a failure, a transaction this guard started is committed. If that commit throws, the
    // guard's destructor rolls it back instead.
    try {
        if (guard) guard->Commit();
    } catch (const std::exception&) {
    }
    return result;
}

}  // namespace rendo
