// The operator's settings row of the system database (SYSDEF) and the system facts read with it.
#include "acc/store/operator_settings_store.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

#include "acc/records/app_context.h"
#include "acc/store/data_module.h"
#include "acc/store/sys_reg.h"
#include "acc/store/transaction_guard.h"
#include "platform/text_case.h"
#include "platform/text_trim.h"

namespace rendo {

namespace {

constexpr const char* kGetSysDefFailed = "システム情報の取得に失敗しました。\rアプリケーションを終了します。";
constexpr const char* kPutSysDefFailed = "システム情報の書き込みに失敗しました。\r現在のシステム設定は保存されません。";

// Inserts the operator's SYSDEF row with defaults. These are SankakuPlus 1, the eight entries of
// ctx.Prd.ThemeColors in kThemeParams order, net and line colours from constants, and three
// dictionary values chosen by CoopEdition.
void InsertDefaultRow(TDM& dm) {
    const auto& ctx = dm.Ctx();
    auto& q = dm.IBQSysDefPut;
    q.Close();
    q.SQL.Clear();
    q.SQL.Add("INSERT INTO SYSDEF(OPCODE,SankakuPlus,ColHeaderColor,ColHeaderGradColor1,ColHeaderGradColor2,");
    q.SQL.Add("ClientColor,ClientColor1,ClientColor2,TotalColor,ActiveColor,NetColor1,NetColor2,PLineColor1,"
              "PLineColor2,DICSWITCH,DicTekAuto,DicTorAuto)");
    q.SQL.Add("VALUES(:OPCODE,1,:ColHeaderColor,:ColHeaderGradColor1,:ColHeaderGradColor2,");
    q.SQL.Add(":ClientColor,:ClientColor1,:ClientColor2,:TotalColor,:ActiveColor,:NetColor1,:NetColor2,:PLineColor1,"
              ":PLineColor2,:DICSWITCH,:DicTekAuto,:DicTorAuto)");
    q.ParamByName("OPCODE").SetInteger(ctx.Session.Operator.Code);
    // ThemeColors is read by index, so this order must match its entries: index 0 goes to
    // ColHeaderColor and index 7 to ActiveColor.
    static constexpr std::array<const char*, 8> kThemeParams = {
        "ColHeaderColor", "ColHeaderGradColor1", "ColHeaderGradColor2", "ClientColor",
        "ClientColor1",   "ClientColor2",        "TotalColor",          "ActiveColor"};
    for (std::size_t i = 0; i < kThemeParams.size(); ++i) {
        q.ParamByName(kThemeParams[i]).SetInteger(static_cast<std::int32_t>(ctx.Prd.ThemeColors[i]));
    }
    q.ParamByName("NetColor1").SetInteger(kNetColor);
    q.ParamByName("NetColor2").SetInteger(kNetColor);
    q.ParamByName("PLineColor1").SetInteger(kPLineColor);
    q.ParamByName("PLineColor2").SetInteger(kPLineColor);
    // Any non-zero CoopEdition gives DICSWITCH 2, DicTekAuto 2 and DicTorAuto 0; zero gives 0, 1
    // and 1.
    const bool coop = ctx.CoopEdition != 0;
    q.ParamByName("DICSWITCH").SetInteger(coop ? 2 : 0);
    q.ParamByName("DicTekAuto").SetInteger(coop ? 2 : 1);
    q.ParamByName("DicTorAuto").SetInteger(coop ? 0 : 1);
    q.ExecSQL();
    q.Close();
}

// Writes the eight entries as integers under the operator's code through PutSysReg, which updates
// a row that already exists instead of adding another.
void WriteDictionaryDefaults(TDM& dm) {
    static constexpr std::pair<const char*, const char*> kDefaults[] = {
        {"摘要＿辞書開く区分", "1"},   {"摘要＿連想開く区分", "0"},   {"摘要＿自動開く区分", "1"},
        {"摘要＿入力なし区分", "0"},   {"取引先＿辞書開く区分", "1"}, {"取引先＿連想開く区分", "0"},
        {"取引先＿自動開く区分", "1"}, {"取引先＿入力なし区分", "0"},
    };
    const auto opCode = dm.Ctx().Session.Operator.Code;
    for (const auto& [name, value] : kDefaults) PutSysReg(dm, opCode, name, SysRegType::Integer, value);
}

// Copies every column of the open row into SysDefColumns as name, null flag and text (empty for
// null), so fnPutSysDef writes back exactly the columns that were read.
void CopyRow(const db::Query& q, AppContext& ctx, TOperatorSettings& s) {
    s.SysDefColumns.clear();
    for (std::size_t i = 0; i < q.FieldCount(); ++i) {
        const auto& f = q.Fields(i);
        s.SysDefColumns.push_back({f.Name(), f.IsNull(), f.IsNull() ? std::string{} : f.AsString()});
    }
    // A zero gradient shows as no header at all; the package paints white and grey instead.
    for (auto [name, fallback] : {std::pair{"ColHeaderGradColor1", kWhite}, {"ColHeaderGradColor2", kDefaultGradColor2}}) {
        auto v = s.Integer(name);
        // Only a stored zero is replaced; a column for which Integer gives no value is left as it
        // is.
        if (v && *v == 0) s.SetText(name, std::to_string(fallback));
    }
    // Becomes 0 when Integer gives no value for Reserve4.
    s.Reserve4 = static_cast<std::int32_t>(s.Integer("Reserve4").value_or(0));
    ctx.SysDef.SharedAuto = s.Flag(1) ? 1 : 0;
}

// Returns the text after the first '=' of the first line whose key matches key, ignoring ASCII
// case. Empty lines between CR and LF are skipped. For example, "NAME=Abc\r\nTEL=123" with key
// "tel" gives "123": the lone "\n" line has no '=', and the next line matches. No match gives an
// empty string.
std::string SstrValue(const std::string& sstr, std::string_view key) {
    std::size_t pos = 0;
    while (pos <= sstr.size()) {
        auto end = sstr.find_first_of("\r\n", pos);
        auto line = std::string_view(sstr).substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        auto eq = line.find('=');
        if (eq != std::string_view::npos && SameAsciiNoCase(line.substr(0, eq), key)) return std::string(line.substr(eq + 1));
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    return {};
}

// Resets the office fields first, so a missing REC 10 row leaves them empty and zero. The REC 20
// row sets NoRestriction from its RESERVE1; without that row NoRestriction is 0.
void ReadSystemIni(TDM& dm, TOperatorSettings& s) {
    auto& q = dm.IBQSysDefGet;
    auto open = [&](std::int32_t rec) {
        q.Close();
        q.SQL.Clear();
        q.SQL.Add("SELECT RESERVE1,RESERVE2,RESERVE3,RESERVE4,RESERVE5,SSTR FROM SYSTEMINI");
        q.SQL.Add("WHERE REC=:REC");
        q.ParamByName("REC").SetInteger(rec);
        // Set on every call because open prepares the same query again for each row.
        q.Singleton = true;
        q.Open();
        return !q.Eof();
    };
    s.OfficeName.clear();
    s.OfficeAddress.clear();
    s.OfficeTel.clear();
    std::fill(std::begin(s.OfficeValues), std::end(s.OfficeValues), 0);
    if (open(10)) {
        const auto& sstrField = q.FieldByName("SSTR");
        auto sstr = sstrField.IsNull() ? std::string{} : sstrField.AsString();
        s.OfficeName = SstrValue(sstr, "NAME");
        s.OfficeAddress = SstrValue(sstr, "JYUSHO");
        s.OfficeTel = SstrValue(sstr, "TEL");
        s.OfficeValues[0] = q.FieldByName("RESERVE1").AsInteger();
        s.OfficeValues[1] = q.FieldByName("RESERVE2").AsInteger();
        s.OfficeValues[2] = q.FieldByName("RESERVE3").AsInteger();
    }
    // REC 20 is read even when REC 10 is missing, and the query is closed once after both reads.
    s.NoRestriction = open(20) ? q.FieldByName("RESERVE1").AsInteger() : 0;
    q.Close();
}

// Sorting puts the highest MAJOR, MINOR1, MINOR2 of VERSION first. An empty table or any
// std::exception leaves SystemVersion default-constructed, and no error is reported.
void ReadSystemVersion(TDM& dm, TOperatorSettings& s) {
    s.SystemVersion = {};
    auto& q = dm.IBSQLDEF;
    try {
        q.Close();
        q.SQL.Clear();
        q.SQL.Add("SELECT MAJOR,MINOR1,MINOR2 FROM VERSION");
        q.SQL.Add("ORDER BY MAJOR DESC,MINOR1 DESC,MINOR2 DESC");
        q.Open();
        if (!q.Eof()) {
            s.SystemVersion = {q.Fields(0).AsInteger(), q.Fields(1).AsInteger(), q.Fields(2).AsInteger()};
        }
        q.Close();
    } catch (const std::exception&) {
        s.SystemVersion = {};
        q.Close();
    }
}

// Runs `body` in a system-database transaction and commits it; after an error the transaction is
// rolled back and the error handed back.
template <class Body>
AccStatus InSysDefTransaction(TDM& dm, const char* where, const char* message, Body&& body) {
    // guard is optional, so a failure to start the transaction is also caught, and then the
    // rollback is skipped.
    std::optional<TransactionGuard> guard;
    AccStatus result(false);
    try {
        guard.emplace(dm.IBTransactionDEF);
        body();
        guard->Commit();
        return true;
    } catch (const std::exception& e) {
        result.Add(dm.Failure(e, where, message));
    }
    try {
        if (guard) guard->Rollback();
    } catch (const std::exception&) {  // the connection may be gone; nothing left to undo
    }
    return result;
}

}  // namespace

// Reads the operator's SYSDEF row and creates it with defaults and dictionary entries when it is
// missing. It then reads the SYSTEMINI office facts, three SYSREG values and the system version,
// all inside one InSysDefTransaction call.
AccStatus fnGetSysDef(TDM& dm) {
    auto& ctx = dm.Ctx();
    auto& s = ctx.OpeSettings;
    return InSysDefTransaction(dm, "TDM.fnGetSysDef", kGetSysDefFailed, [&] {
        auto& q = dm.IBQSysDefGet;
        auto openRow = [&] {
            q.Close();
            q.SQL.Clear();
            q.SQL.Add("SELECT * FROM SYSDEF WHERE OPCODE=:OPCODE");
            q.ParamByName("OPCODE").SetInteger(ctx.Session.Operator.Code);
            q.Open();
        };
        openRow();
        // Read again after the insert so that CopyRow gets every column of the stored row,
        // including those the insert did not name.
        if (q.Eof()) {
            q.Close();
            InsertDefaultRow(dm);
            WriteDictionaryDefaults(dm);
            openRow();
        }
        CopyRow(q, ctx, s);
        q.Close();

        ReadSystemIni(dm, s);

        const auto opCode = ctx.Session.Operator.Code;
        // Read under the code from GroupWideOpCode rather than the operator's code, and 1 when
        // missing; GetSysReg stores that default on the first read.
        ctx.SysDef.VerifyData =
            GetSysRegInteger(dm, GroupWideOpCode(ctx.SysDef.GroupId), "データ破損チェック区", "1");
        s.DataPlace = GetSysRegInteger(dm, opCode, "サーバのデータの場所", "0");
        // Only a stored 1 turns ShowWareki on.
        s.ShowWareki = GetSysRegInteger(dm, opCode, kShowWarekiKey, "0") == 1;

        ReadSystemVersion(dm, s);
    });
}

// Builds one UPDATE from the columns fnGetSysDef copied. For example, columns OPCODE, A and B give
// " A=:A", ",B=:B" and then the WHERE line. Every value is bound as text or as null.
AccStatus fnPutSysDef(TDM& dm) {
    auto& ctx = dm.Ctx();
    auto& s = ctx.OpeSettings;
    return InSysDefTransaction(dm, "TDM.fnPutSysDef", kPutSysDefFailed, [&] {
        auto& q = dm.IBQSysDefPut;
        q.Close();
        q.SQL.Clear();
        q.SQL.Add("UPDATE SYSDEF SET");
        std::vector<const TOperatorSettings::Column*> written;
        for (const auto& c : s.SysDefColumns) {
            // Names come from the database's own row, never from input.
            if (SameAsciiNoCase(c.Name, "OPCODE")) continue;
            q.SQL.Add(std::string(written.empty() ? " " : ",") + c.Name + "=:" + c.Name);
            written.push_back(&c);
        }
        q.SQL.Add("WHERE OPCODE=:OPCODE");
        // With no columns, for example before any fnGetSysDef, nothing runs and the call still
        // succeeds.
        if (!written.empty()) {
            for (const auto* c : written) {
                auto& p = q.ParamByName(c->Name);
                if (c->Null) {
                    p.SetNull();
                } else {
                    p.SetString(c->Text);
                }
            }
            // OPCODE is bound last from the session, because it was left out of the SET list.
            q.ParamByName("OPCODE").SetInteger(ctx.Session.Operator.Code);
            q.ExecSQL();
        }
        q.Close();
    });
}

}  // namespace rendo
