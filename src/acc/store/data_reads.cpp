/*
 * Holds reads and one delete that run on the data module's shared transactions. SharedDataReads
 * starts IBTransactionDAT only when no transaction is running, and commits only what it started,
 * so the reads made between its construction and its destruction share one transaction.
 * fnGetExistsOpeDefSisetu and fnGetDataBaseVer each read through IBTransactionDAT under a
 * TransactionGuard. fnGetDataBaseVer first commits a transaction that is already running unless
 * its parameters include read_committed. DeleteLogonInfo works on IBTransactionDEF with QueryDef.
 */
#include "acc/store/data_reads.h"

#include <optional>

#include "acc/records/app_context.h"
#include "acc/store/data_module.h"
#include "acc/store/transaction_guard.h"

namespace rendo {

namespace {

// True when any parameter item equals "read_committed" exactly; an empty parameter list gives
// false.
bool ReadCommitted(const db::Transaction& tr) {
    for (const auto& word : tr.Params.Items())
        if (word == "read_committed") return true;
    return false;
}

}  // namespace

// started_ is taken before StartTransaction, so it records whether this object owns the
// transaction; this needs tr_ to be declared before started_. A transaction that is already
// running is left to its owner and is never committed here.
SharedDataReads::SharedDataReads(TDM& dm) : tr_(dm.IBTransactionDAT), started_(!tr_.InTransaction()) {
    if (started_) tr_.StartTransaction();
}

SharedDataReads::~SharedDataReads() {
    // Committed, not rolled back: the registry defaults the reads inserted stay, as they would
    // have after each read's own transaction.
    try {
        // InTransaction is checked again because a step inside the scope may already have
        // committed the transaction; fnGetDataBaseVer does this to a transaction that is not
        // read-committed.
        if (started_ && tr_.InTransaction()) tr_.Commit();
    } catch (const db::DbError&) {
        // The reads are done; a commit that fails leaves nothing they need.
    }
}

AccStatus fnGetExistsOpeDefSisetu(TDM& dm) {
    constexpr const char* kFailed = "通常使用するデータ（本・支店）の取得に失敗しました。";
    auto& ctx = dm.Ctx();
    // An unrestricted setting of 1 or an operator job level of 9 grants the right without running
    // any query.
    if (ctx.OpeSettings.NoRestriction == 1 || ctx.Session.Operator.JobLevel == 9) return true;
    std::optional<TransactionGuard> guard;
    auto& q = dm.IBQACC1;
    AccStatus granted;
    try {
        guard.emplace(dm.IBTransactionDAT);
        q.Close();
        q.SQL.Clear();
        q.SQL.Add("SELECT OD.OPCODE,OD.SCODE FROM OPDEFSISETU OD");
        q.SQL.Add("INNER JOIN OPLICENSE OL ON (OD.OPCODE=OL.OPCODE)");
        q.SQL.Add("WHERE OD.OPCODE=:OPCODE");
        q.ParamByName("OPCODE").SetInteger(ctx.Session.Operator.Code);
        q.Open();
        // Any OPDEFSISETU row of the operator that joins to OPLICENSE grants the right; no row
        // gives false.
        granted.Value = !q.Eof();
        q.Close();
    } catch (const std::exception& e) {
        q.Close();
        granted.Add(dm.Failure(e, "TDM.fnGetExistsOpeDefSisetu", kFailed));
        granted.Value = false;
    }
    // The commit is tried after both the success and the failure branch, and its own failure is
    // ignored, so granted keeps the result of the query.
    try {
        if (guard) guard->Commit();
    } catch (const std::exception&) {
    }
    return granted;
}

AccResult<std::string> fnGetDataBaseVer(TDM& dm) {
    // Starts as "0.0.0", so a missing REC=1 row leaves that value.
    AccResult<std::string> result{"0.0.0"};
    auto& tr = dm.IBTransactionDAT;
    try {
        // A fresh transaction sees the version an upgrade may just have written; a read-committed
        // one that is already running sees it as well, at every statement.
        if (tr.InTransaction() && !ReadCommitted(tr)) tr.Commit();
        TransactionGuard guard(tr);
        db::Query q(dm.IBDatabaseDAT, tr);
        q.SQL.Add("SELECT MAJOR,MINOR1,MINOR2 FROM ACCVERSION WHERE REC=1");
        q.Singleton = true;
        q.Open();
        if (!q.Eof()) {
            result.Value =
                TDataVersion{q.Fields(0).AsInteger(), q.Fields(1).AsInteger(), q.Fields(2).AsInteger()}.Text();
        }
        q.Close();
        guard.Commit();
    } catch (const db::DbError& e) {
        result.Add(dm.DbFailure(e, "TDM.fnGetDataBaseVer", "データベースのバージョンの取得に失敗しました。"));
        // Reset here because the failure may come after Value was set, for example when Close or
        // Commit throws.
        result.Value = "0.0.0";
    }
    return result;
}

AccStatus DeleteLogonInfo(TDM& dm, const TLoggedOnOperator& op) {
    auto& q = dm.QueryDef;
    std::optional<TransactionGuard> guard;
    try {
        guard.emplace(dm.IBTransactionDEF);
        q.Close();
        q.SQL.Clear();
        q.SQL.Add("DELETE FROM LOGONUSERLIST WHERE OPCODE=:OPCODE");
        q.ParamByName("OPCODE").SetInteger(op.Code);
        q.ExecSQL();
        q.Close();
        guard->Commit();
        return true;
    } catch (const std::exception& e) {
        q.Close();
        // Only std::exception is caught; the failure box goes into the returned status with false.
        return {false, {dm.Failure(e, "TDM.DeleteLogonInfo", "ログイン情報の削除に失敗しました。")}};
    }
}

}  // namespace rendo
