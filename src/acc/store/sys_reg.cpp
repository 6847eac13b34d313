/*
 * Reads and writes named SYSREG values keyed by operator code and name, each under its own
 * TransactionGuard on IBTransactionDEF and through the shared QueryDef. GetSysReg stores and
 * returns the given default when no row exists; GetSysRegInteger and GetSysRegBool convert its
 * text. PutSysReg counts the row first, then updates it or inserts it.
 */
#include "acc/store/sys_reg.h"

#include <charconv>

#include "acc/store/data_module.h"
#include "acc/store/transaction_guard.h"
#include "platform/text_trim.h"

namespace rendo {

namespace {

bool KnownType(std::string_view type) {
    return type == SysRegType::Text || type == SysRegType::Logical || type == SysRegType::Date ||
           type == SysRegType::Integer || type == SysRegType::Amount;
}

void Bind(db::Query& q, std::int32_t opCode, std::string_view name) {
    q.ParamByName("OPCODE").SetInteger(opCode);
    q.ParamByName("SCODE").SetString(name);
}

// `statement` on the operator's one row of that name, with the keys bound.
void PrepareOnRow(db::Query& q, const char* statement, std::int32_t opCode, std::string_view name) {
    q.Close();
    q.SQL.Clear();
    q.SQL.Add(statement);
    q.SQL.Add("WHERE (OPCODE=:OPCODE) AND (SCODE=:SCODE)");
    Bind(q, opCode, name);
}

// Accepts one leading '+' after trimming spaces; anything that is not a whole int32 gives 0. For
// example, "+42" gives 42, "-7" gives -7, and "4x" or "3000000000" give 0.
std::int32_t WholeNumber(std::string_view text) {
    text = Trim(text, Padding::Spaces);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    std::int32_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    return (ec == std::errc{} && end == text.data() + text.size()) ? v : 0;
}

}  // namespace

std::string GetSysReg(TDM& dm, std::int32_t opCode, std::string_view name, std::string_view type,
                      std::string_view def) {
    auto& q = dm.QueryDef;
    TransactionGuard guard(dm.IBTransactionDEF);
    PrepareOnRow(q, "SELECT STYPE,STEXT FROM SYSREG", opCode, name);
    q.Singleton = true;
    q.Open();
    if (q.Eof()) {
        q.Close();
        try {
            // PutSysReg runs inside this guard on the same QueryDef. def is returned even when the
            // concurrent row won, and that row is not read back.
            PutSysReg(dm, opCode, name, type, def);
        } catch (const db::DbError& e) {
            // Another workstation wrote the default at the same moment.
            if (!db::LostInsertRace(e)) throw;
            q.Close();
        }
        guard.Commit();
        return std::string(def);
    }
    const auto storedType = q.FieldByName("STYPE").AsString();
    auto text = q.FieldByName("STEXT").AsString();
    q.Close();
    guard.Commit();
    // CHAR columns keep their padding.
    if (!KnownType(Trim(storedType, Padding::Spaces, TrimEnds::Right))) return "Data Type Error";
    // An empty stored text comes back as one space, which GetSysRegInteger reads as 0.
    if (text.empty()) return " ";
    return text;
}

std::int32_t GetSysRegInteger(TDM& dm, std::int32_t opCode, std::string_view name, std::string_view def) {
    return WholeNumber(GetSysReg(dm, opCode, name, SysRegType::Integer, def));
}

bool GetSysRegBool(TDM& dm, std::int32_t opCode, std::string_view name, bool def) {
    // Only the exact text TRUE counts; a padded or lower-case value gives false.
    return GetSysReg(dm, opCode, name, SysRegType::Logical, def ? "TRUE" : "FALSE") == "TRUE";
}

void PutSysReg(TDM& dm, std::int32_t opCode, std::string_view name, std::string_view type, std::string_view text) {
    auto& q = dm.QueryDef;
    TransactionGuard guard(dm.IBTransactionDEF);
    PrepareOnRow(q, "SELECT COUNT(*) AS RECCNT FROM SYSREG", opCode, name);
    q.Singleton = true;
    q.Open();
    // exists is false both for a zero count and for no result row at all.
    const bool exists = !q.Eof() && q.FieldByName("RECCNT").AsInteger() > 0;
    q.Close();
    if (exists) {
        // The update prepares the query again with the WHERE keys, while the insert binds the same
        // keys itself; both share the STYPE and STEXT binding below.
        PrepareOnRow(q, "UPDATE SYSREG SET STYPE=:STYPE,STEXT=:STEXT", opCode, name);
    } else {
        q.SQL.Clear();
        q.SQL.Add("INSERT INTO SYSREG(OPCODE,SCODE,STYPE,STEXT)");
        q.SQL.Add("VALUES(:OPCODE,:SCODE,:STYPE,:STEXT)");
        Bind(q, opCode, name);
    }
    q.ParamByName("STYPE").SetString(type);
    q.ParamByName("STEXT").SetString(text);
    q.ExecSQL();
    guard.Commit();
}

}  // namespace rendo
