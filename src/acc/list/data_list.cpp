/*
 * Keeps the data selection list in the system database. It reads parent rows and their child rows
 * into DataSentakuRecArray and ChildArray for display, and inserts, updates, deletes and looks up
 * single rows by key or by data folder. The read and write operations wrap their statements in
 * Guarded, which owns one transaction per call, closes both queries and routes failures to
 * Failures or kept_. SetDataPlace picks DATALIST or DATALIST_EX and the place filter that many
 * statements append, and ServerExecute sets the drive that the server-list methods bind, so it
 * must run before them. Folder lookups go through a folder index cached on the data module, and
 * UpdateDataListOnRelease rewrites a data's row from its information record, retrying on
 * concurrent-update conflicts.
 */
#include "acc/list/data_list.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <thread>
#include <unordered_map>

#include "acc/list/data_info_file.h"
#include "acc/records/app_context.h"
#include "acc/records/data_list_sort.h"
#include "acc/records/date_texts.h"
#include "acc/store/data_module.h"
#include "acc/store/query_value.h"
#include "acc/store/transaction_guard.h"
#include "platform/file_paths.h"
#include "platform/text_case.h"

namespace rendo {

namespace {

namespace fs = std::filesystem;

// Failure texts, one per operation, passed to Guarded and reported together with the name of the
// failing operation.
constexpr const char* kListFailed = "データリストの取得に失敗しました。";
constexpr const char* kServerListFailed = "共有データリストの取得に失敗しました。";
constexpr const char* kInsertFailed = "データリストの追加に失敗しました。";
constexpr const char* kUpdateFailed = "データリストの更新に失敗しました。";
constexpr const char* kDeleteFailed = "データリストの削除に失敗しました。";
constexpr const char* kChildListFailed = "(子)データリストの取得に失敗しました。";
constexpr const char* kChildUpdateFailed = "(子)データリストの更新に失敗しました。";
constexpr const char* kChildDeleteFailed = "(子)データリストの削除に失敗しました。";
constexpr const char* kMaxRecFailed = "最大のレコー番号の取得に失敗しました。";
constexpr const char* kTorokuFailed = "データリストの登録チェックに失敗しました。";
constexpr const char* kServerUpdateFailed = "共有データリストの更新に失敗しました。";
constexpr const char* kServerChildUpdateFailed = "共有(子)データリストの更新に失敗しました。";
constexpr const char* kServerChildDeleteFailed = "共有(子)データリストの削除に失敗しました。";

// Column lists that SelectListColumns joins with kSecondColumns and MarkColumns. ReadRow reads by
// field name, so the different order of ENTTEXT and SHOUGOU in the blank list does not change what
// is read; the child list adds ROWNO.
constexpr const char* kParentColumns =
    "SELECT REC,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,DATATYPE,CODETYPE,NENDO,KISHU,KIMATU,DATALOCK,KYOYULOCK,TANTOU,";
constexpr const char* kBlankColumns =
    "SELECT REC,SHOUGOU,ENTTEXT,PASNAME,NETDRIVE,DATATYPE,CODETYPE,NENDO,KISHU,KIMATU,DATALOCK,KYOYULOCK,TANTOU,";
constexpr const char* kChildColumns =
    "SELECT REC,ROWNO,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,DATATYPE,CODETYPE,NENDO,KISHU,KIMATU,DATALOCK,KYOYULOCK,TANTOU,";
constexpr const char* kSecondColumns =
    "VER_MAJOR,VER_MINOR1,VER_MINOR2,VER_TEXT,UPDATE_LOCK,GASSAN,DATACODE,DATA_STATUS,YOBI1,YOBI2,YOBI3";

// Ascending and descending order of the sort kinds 1-7 (kind 0 brings its own text).
struct SortOrder {
    const char* ascending;
    const char* descending;
};
// Indexed by sort kind. Execute maps kinds outside 0..7 to 1, and entry 0 stays empty because kind
// 0 takes the caller's order text. Kinds 2 and 7 keep NENDO descending as the second key in both
// directions, so within one name the newest year comes first.
constexpr SortOrder kSortOrders[] = {
    {"", ""},
    {"ORDER BY REC", "ORDER BY REC DESC"},
    {"ORDER BY ENTTEXT,NENDO DESC,REC", "ORDER BY ENTTEXT DESC,NENDO DESC,REC DESC"},
    {"ORDER BY NENDO,REC", "ORDER BY NENDO DESC,REC DESC"},
    {"ORDER BY KISHU,REC", "ORDER BY KISHU DESC,REC DESC"},
    {"ORDER BY UPPER(PASNAME),REC", "ORDER BY UPPER(PASNAME) DESC,REC DESC"},
    {"ORDER BY VER_MAJOR,VER_MINOR1,VER_MINOR2,REC",
     "ORDER BY VER_MAJOR DESC,VER_MINOR1 DESC,VER_MINOR2 DESC,REC DESC"},
    {"ORDER BY DATACODE,NENDO DESC,REC", "ORDER BY DATACODE DESC,NENDO DESC,REC DESC"},
};

// Parses the whole text as a 32-bit integer: "12" gives 12, while "12a" (parsing stops before the
// end), "" and out-of-range text give nullopt.
std::optional<std::int32_t> ToInt(const std::string& text) {
    std::int32_t v = 0;
    const auto* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc{} || p != end || text.empty()) return std::nullopt;
    return v;
}

// Splits a path into its non-empty components after normalising the delimiters: "/a//b/" gives
// {"a","b"}, because leading, doubled and trailing delimiters close an empty component, which is
// dropped.
std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : NormalisePathDelimiters(path)) {
        if (c == '/') {
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    return parts;
}

// A folder as the list stores it: "/" delimiters, none at the end.
std::string CleanFolder(const std::string& folder) {
    return TrimTrailingPathDelimiters(NormalisePathDelimiters(folder));
}

// A folder counts as local here when its normalised text starts with "/"; callers pass it through
// CleanFolder first.
bool IsLocalDrivePath(const std::string& path) { return !path.empty() && path.front() == '/'; }

// "yyyy/mm/dd" of the data information; zero when unreadable.
Date ParseDateText(const std::string& text) {
    int y = 0;
    unsigned m = 0, d = 0;
    // All three fields must scan. MakeDate then rejects impossible values such as month 13, and
    // both kinds of failure yield the zero Date, which SetDateParam stores as NULL.
    if (std::sscanf(text.c_str(), "%d/%u/%u", &y, &m, &d) != 3) return Date{};
    const Date date = MakeDate(y, m, d);
    return date.ok() ? date : Date{};
}

// What a data's own record says about it: company, fiscal year, kinds and version.
void CopyDataFacts(TDataListRec& row, const TDataInfomationRec& info) {
    // Only the facts read from the data itself are copied; list-only fields such as EntText, the
    // locks, Gassan and the keys are left to the caller.
    row.DataCode = info.DataCode;
    row.Shougou = info.CompanyName;
    row.Nendo = info.Nendo;
    row.Kishu = ParseDateText(info.Kishu);
    row.Kimatu = ParseDateText(info.Kimatu);
    row.DataType = info.DataKind;
    row.CodeType = info.CodeType;
    row.Tantou = info.Tantou;
    row.VerMajor = info.VerMajor;
    row.VerMinor1 = info.VerMinor1;
    row.VerMinor2 = info.VerMinor2;
    row.VerText = info.EditionName;
}

void SetDateParam(db::Param& p, const Date& d) {
    // The zero Date stands for "no date" (ReadRow maps NULL back to it), so it and invalid dates
    // are stored as NULL rather than as a value.
    if (d == Date{} || !d.ok()) {
        p.SetNull();
    } else {
        p.SetDate(d);
    }
}

// The data columns every list table shares, in the order of the write statements.
constexpr const char* kWriteColumns[] = {
    "DATACODE", "ENTTEXT",     "SHOUGOU",  "NENDO",       "KISHU",  "KIMATU",    "NETDRIVE",   "PASNAME",
    "DATATYPE", "CODETYPE",    "DATALOCK", "KYOYULOCK",   "TANTOU", "VER_MAJOR", "VER_MINOR1", "VER_MINOR2",
    "VER_TEXT", "UPDATE_LOCK", "GASSAN",   "DATA_STATUS", "YOBI1",  "YOBI2",     "YOBI3"};

void BindRow(db::Query& q, const TDataListRec& row, bool cloud, bool readOnly) {
    // Binds by name, so the statement must contain every kWriteColumns parameter. CLOUD and
    // READ_ONLY are bound only when the same flags made PrepareInsert or PrepareUpdate add them,
    // because those columns exist only on newer schemas.
    q.ParamByName("DATACODE").SetString(row.DataCode);
    q.ParamByName("ENTTEXT").SetString(row.EntText);
    q.ParamByName("SHOUGOU").SetString(row.Shougou);
    q.ParamByName("NENDO").SetInteger(row.Nendo);
    SetDateParam(q.ParamByName("KISHU"), row.Kishu);
    SetDateParam(q.ParamByName("KIMATU"), row.Kimatu);
    q.ParamByName("NETDRIVE").SetInteger(row.NetDrive);
    q.ParamByName("PASNAME").SetString(row.PasName);
    q.ParamByName("DATATYPE").SetInteger(row.DataType);
    q.ParamByName("CODETYPE").SetInteger(row.CodeType);
    q.ParamByName("DATALOCK").SetInteger(row.DataLock);
    q.ParamByName("KYOYULOCK").SetInteger(row.KyoyuLock);
    q.ParamByName("TANTOU").SetInteger(row.Tantou);
    q.ParamByName("VER_MAJOR").SetInteger(row.VerMajor);
    q.ParamByName("VER_MINOR1").SetInteger(row.VerMinor1);
    q.ParamByName("VER_MINOR2").SetInteger(row.VerMinor2);
    q.ParamByName("VER_TEXT").SetString(row.VerText);
    q.ParamByName("UPDATE_LOCK").SetInteger(row.UpdateLock);
    q.ParamByName("GASSAN").SetInteger(row.Gassan);
    q.ParamByName("DATA_STATUS").SetInteger(row.DataStatus);
    q.ParamByName("YOBI1").SetString(row.Yobi1);
    q.ParamByName("YOBI2").SetString(row.Yobi2);
    q.ParamByName("YOBI3").SetString(row.Yobi3);
    if (cloud) q.ParamByName("CLOUD").SetInteger(row.Cloud);
    if (readOnly) q.ParamByName("READ_ONLY").SetInteger(row.ReadOnly);
}

// "INSERT INTO table(keys,columns) VALUES(:keys,:columns)" over the key and data columns.
void PrepareInsert(db::Query& q, const std::string& table, std::initializer_list<const char*> keys, bool cloud,
                   bool readOnly) {
    // Key columns come first, then the shared data columns, then the optional marks. With keys
    // {"GROUPID","REC"} and no marks the text is "INSERT INTO t(GROUPID,REC,DATACODE,...,YOBI3)"
    // and "VALUES(:GROUPID,:REC,:DATACODE,...,:YOBI3)".
    std::vector<std::string> cols(keys.begin(), keys.end());
    cols.insert(cols.end(), std::begin(kWriteColumns), std::end(kWriteColumns));
    if (cloud) cols.emplace_back("CLOUD");
    if (readOnly) cols.emplace_back("READ_ONLY");
    std::string names, values;
    for (const auto& c : cols) {
        names += (names.empty() ? "" : ",") + c;
        values += (values.empty() ? ":" : ",:") + c;
    }
    // Closing first lets the query be reused right after a read; the caller binds the keys and the
    // row afterwards.
    q.Close();
    q.SQL.Clear();
    q.SQL.Add("INSERT INTO " + table + "(" + names + ")");
    q.SQL.Add("VALUES(" + values + ")");
}

// "UPDATE table SET column=:column,... WHERE <where>".
void PrepareUpdate(db::Query& q, const std::string& table, const std::string& where, bool cloud, bool readOnly) {
    std::string set;
    // Builds "DATACODE=:DATACODE,ENTTEXT=:ENTTEXT,..." in kWriteColumns order; the key columns
    // stay out of SET and appear only in where.
    for (const char* c : kWriteColumns) set += (set.empty() ? "" : ",") + std::string(c) + "=:" + c;
    if (cloud) set += ",CLOUD=:CLOUD";
    if (readOnly) set += ",READ_ONLY=:READ_ONLY";
    q.Close();
    q.SQL.Clear();
    q.SQL.Add("UPDATE " + table + " SET " + set);
    q.SQL.Add(where);
}

// Updates the row `where` names when it is there, else inserts it; bindKeys binds the key columns.
template <class BindKeys>
void WriteRow(db::Query& q, const std::string& table, const std::string& where, std::initializer_list<const char*> keys,
              const TDataListRec& row, bool cloud, bool readOnly, BindKeys&& bindKeys) {
    q.Close();
    q.SQL.Clear();
    q.SQL.Add("SELECT COUNT(REC) AS RECCNT FROM " + table);
    q.SQL.Add(where);
    // The keys are bound twice because PrepareUpdate or PrepareInsert replaces the statement text,
    // and its parameters go with it.
    bindKeys(q);
    // A count above zero means the row exists and is updated in place; zero means a new row is
    // inserted with the caller's keys.
    if (ReadScalar(q) > 0) {
        PrepareUpdate(q, table, where, cloud, readOnly);
    } else {
        PrepareInsert(q, table, keys, cloud, readOnly);
    }
    bindKeys(q);
    BindRow(q, row, cloud, readOnly);
    q.ExecSQL();
}

}  // namespace

// The rows of the list tables by folder, read in one pass when first needed, so that a lookup by
// folder reads one row by its key instead of every row of the list (UPPER(PASNAME) has no
// index). Each candidate is checked against its row, and a folder the index does not know is
// looked for in the table: rows written since the pass cost no more than the lookup did before.
struct DataListFolderIndex {
    // Table, group and place → upper-cased folder as stored → keys in REC order.
    std::map<std::string, std::map<std::string, std::vector<TDataSentakuListCtl::FolderKey>>> Tables;
};

TDataSentakuListCtl::TDataSentakuListCtl(TDM& dm)
    : dm_(dm), q1_(dm.IBDatabaseDEF, dm.IBTransactionDEF), q2_(dm.IBDatabaseDEF, dm.IBTransactionDEF) {
    // RunMode must be set before SetDataPlace, which reads it to decide whether places apply.
    RunMode = dm.Ctx().RunMode;
    ShowWareki = dm.Ctx().OpeSettings.ShowWareki;
    SetDataPlace(0);
    const auto version = dm.Ctx().OpeSettings.SystemVersion.Number();
    // Versions before these lack the CLOUD and READ_ONLY columns; the flags steer MarkColumns,
    // PrepareInsert, PrepareUpdate and BindRow.
    hasCloud_ = version >= VersionNumber(11, 0, 1);
    hasReadOnly_ = version >= VersionNumber(12, 0, 0);
}

AppContext& TDataSentakuListCtl::Ctx() const { return dm_.Ctx(); }

void TDataSentakuListCtl::SetDataPlace(std::int32_t place) {
    // Places are ignored in stand-alone mode and in modes ordered after Third. Place 0 then
    // selects DATALIST and an empty PlaceFilter.
    if (RunMode == RunMode::StandAlone || RunMode > RunMode::Third) place = 0;
    dataPlace_ = place;
    table_ = place > 0 ? "DATALIST_EX" : "DATALIST";
}

std::string TDataSentakuListCtl::MarkColumns(const std::string& prefix) const {
    // For a schema without the column, a constant 0 under the same name keeps ReadRow's field
    // lookup working, e.g. ",0 AS CLOUD".
    std::string s = hasCloud_ ? "," + prefix + "CLOUD" : ",0 AS CLOUD";
    s += hasReadOnly_ ? "," + prefix + "READ_ONLY" : ",0 AS READ_ONLY";
    return s;
}

std::string TDataSentakuListCtl::PlaceFilter() const {
    // Empty when no place is set, so callers can append it unconditionally. When it is not empty,
    // BindGroup with withPlace true must bind DATAPLACEREC.
    return dataPlace_ > 0 ? "AND (DATAPLACEREC=:DATAPLACEREC)" : "";
}

std::map<std::string, std::vector<TDataSentakuListCtl::FolderKey>>& TDataSentakuListCtl::FolderIndexOf(
    db::Query& q, const std::string& table, bool withPlace) {
    // The cache key combines table, group and effective place, e.g. "DATALIST/3/0". The place
    // enters the key only when the caller asks for it and a place is set, so the filtered and
    // unfiltered views of one table are cached apart.
    const bool child = table == "CHILD_DATALIST";
    const bool place = withPlace && dataPlace_ > 0;
    auto& holder = dm_.FolderIndex;
    // The index lives on the data module, so every controller built on the same module shares it,
    // including the ones UpdateDataListOnRelease creates for each try.
    if (!holder) holder = std::make_shared<DataListFolderIndex>();
    const std::string name = table + "/" + std::to_string(Ctx().SysDef.GroupId) + "/" +
                             std::to_string(place ? dataPlace_ : 0);
    // try_emplace reports whether the entry is new. Only then is the table read, once; later calls
    // return the cached map even if rows changed since.
    auto [entry, fresh] = holder->Tables.try_emplace(name);
    auto& index = entry->second;
    if (fresh) {
        q.Close();
        q.SQL.Clear();
        q.SQL.Add(std::string("SELECT REC,") + (child ? "ROWNO" : "0 AS ROWNO") + ",PASNAME FROM " + table);
        q.SQL.Add("WHERE (GROUPID=:GROUPID) " + (place ? PlaceFilter() : std::string()));
        q.SQL.Add(child ? "ORDER BY REC,ROWNO" : "ORDER BY REC");
        BindGroup(q, place);
        for (q.Open(); !q.Eof(); q.Next()) {
            // Folders are keyed upper-cased to match the UPPER(PASNAME) comparisons in
            // FindByFolder, so "/a/B" and "/A/b" share one entry; the keys stay in REC (then
            // ROWNO) order.
            index[UpperAscii(q.FieldByName("PASNAME").AsString())].push_back(
                {q.FieldByName("REC").AsInteger(), q.FieldByName("ROWNO").AsInteger()});
        }
        q.Close();
    }
    return index;
}

std::optional<std::vector<TDataSentakuListCtl::FolderKey>> TDataSentakuListCtl::KnownFolderKeys(
    const std::string& table, const std::string& upperFolder) {
    // Reads the unfiltered index of the table. nullopt means the folder was not among the rows
    // read, not that it is absent from the table now.
    const auto& index = FolderIndexOf(q1_, table, false);
    const auto known = index.find(upperFolder);
    if (known == index.end()) return std::nullopt;
    return known->second;
}

std::optional<TDataSentakuListCtl::FolderKey> TDataSentakuListCtl::FindByFolder(db::Query& q, const std::string& table,
                                                                               bool withPlace,
                                                                               const std::string& upperFolder) {
    const bool child = table == "CHILD_DATALIST";
    const bool place = withPlace && dataPlace_ > 0;
    // ROWNO is selected as a constant 0 for parent tables, so FolderKey is filled the same way for
    // both kinds of table.
    const std::string where = "WHERE (GROUPID=:GROUPID) " + (place ? PlaceFilter() : std::string());
    const std::string columns = std::string("SELECT REC,") + (child ? "ROWNO" : "0 AS ROWNO") + " FROM " + table;
    auto& index = FolderIndexOf(q, table, withPlace);
    // Runs one lookup. With a key it checks that this exact row still has the folder; without one
    // it asks for any row that has it. The first row returned is the result.
    auto readKey = [&](const std::string& condition, const FolderKey* key) -> std::optional<FolderKey> {
        q.Close();
        q.SQL.Clear();
        q.SQL.Add(columns);
        q.SQL.Add(where + condition);
        BindGroup(q, place);
        q.ParamByName("PASNAME").SetString(upperFolder);
        if (key != nullptr) {
            q.ParamByName("REC").SetInteger(key->Rec);
            if (child) q.ParamByName("ROWNO").SetInteger(key->RowNo);
        }
        q.Open();
        std::optional<FolderKey> found;
        if (!q.Eof()) found = FolderKey{q.FieldByName("REC").AsInteger(), q.FieldByName("ROWNO").AsInteger()};
        q.Close();
        return found;
    };
    // Indexed candidates are tried in order and each is read again, so a candidate whose row was
    // deleted or now has another folder simply fails and the next one is tried.
    if (const auto known = index.find(upperFolder); known != index.end()) {
        const std::string byKey = child ? "AND (REC=:REC) AND (ROWNO=:ROWNO) AND (UPPER(PASNAME)=:PASNAME)"
                                        : "AND (REC=:REC) AND (UPPER(PASNAME)=:PASNAME)";
        for (const FolderKey& key : known->second)
            if (const auto found = readKey(byKey, &key)) return found;
    }
    // Reached when the index has no candidate or none still matches. This is a full search by
    // folder, which also finds rows written after the index was built.
    const auto found = readKey("AND (UPPER(PASNAME)=:PASNAME)", nullptr);
    // The found key goes to the front, so the next lookup of this folder checks it first; for a
    // folder new to the index, index[] creates the entry.
    if (found) index[upperFolder].insert(index[upperFolder].begin(), *found);
    return found;
}

void TDataSentakuListCtl::BindGroup(db::Query& q, bool withPlace) const {
    q.ParamByName("GROUPID").SetInteger(Ctx().SysDef.GroupId);
    // DATAPLACEREC is bound only under the same condition that makes PlaceFilter non-empty, so the
    // parameters and the statement text agree.
    if (withPlace && dataPlace_ > 0) q.ParamByName("DATAPLACEREC").SetInteger(dataPlace_);
}

void TDataSentakuListCtl::BindServerDrive(db::Query& q) const {
    BindGroup(q, false);
    // serverDrive_ is set by ServerExecute; the server-list methods bind whichever drive it set
    // last.
    q.ParamByName("DRIVELETTER").SetString(serverDrive_);
}

// Runs body in a new transaction on the system database and commits it. On a database or standard
// exception it closes both queries, records the failure through Tell with the operation name, then
// commits (when commitOnError is true) or rolls back, and returns false. A database error that is
// a concurrent update also sets ConflictMet, which stays set once set.
template <class Body>
bool TDataSentakuListCtl::Guarded(const char* operation, const char* message, bool commitOnError, Body&& body) {
    std::optional<TransactionGuard> guard;
    auto finishAfterError = [&] {
        q1_.Close();
        q2_.Close();
        if (!guard) return;
        try {
            if (commitOnError) {
                guard->Commit();
            } else {
                guard->Rollback();
            }
        } catch (const db::DbError&) {  // the error is reported already; nothing more to undo
        }
    };
    try {
        guard.emplace(dm_.IBTransactionDEF);
        body();
        q1_.Close();
        q2_.Close();
        guard->Commit();
        return true;
    } catch (const db::DbError& e) {
        q1_.Close();
        q2_.Close();
        ConflictMet = ConflictMet || db::IsConcurrentUpdate(e);
        Tell(dm_.DbFailure(e, std::string("TDataSentakuListCtl.") + operation, message));
        finishAfterError();
    } catch (const std::exception& e) {
        q1_.Close();
        q2_.Close();
        Tell(TDM::ErrorDetail(message, e.what(), std::string("TDataSentakuListCtl.") + operation));
        finishAfterError();
    }
    return false;
}

// Failures lets a caller collect the messages itself, as UpdateDataListOnRelease does; otherwise
// they accumulate in kept_.
void TDataSentakuListCtl::Tell(AccMessage failure) {
    (Failures != nullptr ? *Failures : kept_).push_back(std::move(failure));
}

void TDataSentakuListCtl::BuildKikanText(TDataListRec& row) const {
    // The period text is built from the start and end dates, using the context's Gengo and the
    // ShowWareki setting.
    row.KikanText = DateTexts(Ctx().Gengo, ShowWareki).Period(row.Kishu, row.Kimatu);
}

void TDataSentakuListCtl::ReadRow(const db::Query& q, TDataListRec& row) const {
    // Missing fields read as 0, empty text or the zero Date. One reader therefore serves the
    // parent, blank and child column lists, and ROWNO stays 0 for parent rows.
    auto integer = [&](const char* name) {
        const auto* f = q.FindField(name);
        return f ? f->AsInteger() : 0;
    };
    auto text = [&](const char* name) {
        const auto* f = q.FindField(name);
        return f ? f->AsString() : std::string{};
    };
    auto date = [&](const char* name) {
        const auto* f = q.FindField(name);
        return f && !f->IsNull() ? f->AsDate() : Date{};
    };
    // Starting from a default record drops anything an earlier read left in row.
    row = TDataListRec{};
    row.REC = integer("REC");
    row.ROWNO = integer("ROWNO");
    row.GroupId = Ctx().SysDef.GroupId;
    row.DataCode = text("DATACODE");
    row.EntText = text("ENTTEXT");
    row.Shougou = text("SHOUGOU");
    row.Nendo = integer("NENDO");
    row.Kishu = date("KISHU");
    row.Kimatu = date("KIMATU");
    row.NetDrive = integer("NETDRIVE");
    // Stored delimiters are normalised, so folder comparisons elsewhere see one form.
    row.PasName = NormalisePathDelimiters(text("PASNAME"));
    row.DataType = integer("DATATYPE");
    row.CodeType = integer("CODETYPE");
    row.DataLock = integer("DATALOCK");
    row.KyoyuLock = integer("KYOYULOCK");
    row.Tantou = integer("TANTOU");
    row.VerMajor = integer("VER_MAJOR");
    row.VerMinor1 = integer("VER_MINOR1");
    row.VerMinor2 = integer("VER_MINOR2");
    row.VerText = text("VER_TEXT");
    row.UpdateLock = integer("UPDATE_LOCK");
    // GASSAN, DATA_STATUS and CLOUD are narrowed to 8 bits to fit their fields.
    row.Gassan = static_cast<std::uint8_t>(integer("GASSAN"));
    row.DataStatus = static_cast<std::uint8_t>(integer("DATA_STATUS"));
    row.Yobi1 = text("YOBI1");
    row.Yobi2 = text("YOBI2");
    row.Yobi3 = text("YOBI3");
    row.Cloud = static_cast<std::uint8_t>(integer("CLOUD"));
    row.ReadOnly = integer("READ_ONLY");
    row.DispName = row.EntText;
    BuildKikanText(row);
    // Applied last, after PasName and the display texts are set, with the system folder from the
    // context.
    ApplyLocalFolderRule(row, Ctx().SysDef.SysDir);
}

void TDataSentakuListCtl::SelectListColumns(db::Query& q, const char* columns, const std::string& from) const {
    q.Close();
    q.SQL.Clear();
    q.SQL.Add(columns);
    // MarkColumns begins with a comma, so it extends kSecondColumns directly.
    q.SQL.Add(kSecondColumns + MarkColumns());
    q.SQL.Add("FROM " + from);
}

void TDataSentakuListCtl::ReadParentRows(db::Query& q) {
    q.Open();
    // Appends without clearing, so Execute's named and blank passes add to one array in order; the
    // count query only reserved space.
    for (; !q.Eof(); q.Next()) {
        TDataSentakuRec rec;
        ReadRow(q, rec);
        DataSentakuRecArray.push_back(std::move(rec));
    }
    q.Close();
}

void TDataSentakuListCtl::ReadChildRows(db::Query& q) {
    q.Open();
    for (; !q.Eof(); q.Next()) {
        TDataListRec child;
        ReadRow(q, child);
        ChildArray.push_back(std::move(child));
        // ChildCount counts every child read, including children that have no parent.
        ++ChildCount;
    }
    q.Close();
    // Ordered here rather than by the engine, which would sort the wide rows of the whole table.
    SortChildRows(ChildArray);
    // Each child joins the first parent of its REC, found by REC in one pass over the parents.
    std::unordered_map<std::int32_t, std::size_t> parentOfRec;
    // emplace keeps the first index for a REC that appears twice, so all children of a duplicated
    // REC attach to the first parent.
    parentOfRec.reserve(DataSentakuRecArray.size());
    for (std::size_t i = 0; i < DataSentakuRecArray.size(); ++i) parentOfRec.emplace(DataSentakuRecArray[i].REC, i);
    for (auto& child : ChildArray) {
        const auto found = parentOfRec.find(child.REC);
        if (found == parentOfRec.end()) continue;  // an orphan stays in the flat array only
        auto& parent = DataSentakuRecArray[found->second];
        char ordinal[16];
        // The ordinal is the child's place under its parent, counted from 1 in sorted order and
        // padded to two digits: the first child shows "01 name", the twelfth "12 name".
        std::snprintf(ordinal, sizeof ordinal, "%.2d ", parent.ChildCount + 1);
        child.DispName = ordinal + child.EntText;
        // A copy goes to the parent; the flat ChildArray keeps its own.
        parent.Children.push_back(child);
        ++parent.ChildCount;
    }
}

// Fills the list from the local tables. sharedFilter 1 hides rows with KYOYULOCK 1, and
// NendoFilter, ShougouFilter, the place and Conditions each add an AND line. ListFilterKind 0
// reads all rows, 1 only named ones, 2 only blank ones. When ServerList is set it returns true
// without reading.
bool TDataSentakuListCtl::Execute(int sharedFilter, int sortKind, const std::string& customOrder, bool descending) {
    RecCount = 0;
    ChildCount = 0;
    DataSentakuRecArray.clear();
    ChildArray.clear();
    if (ServerList) return true;
    // In a server run the shared filter is never applied.
    if (IsServerRun(RunMode)) sharedFilter = 0;
    if (sortKind < 0 || sortKind > 7) sortKind = 1;
    // Kinds 2 to 7 split the list: named rows in the chosen order, then blank rows. Example: kind
    // 3 with ListFilterKind 0 reads the named rows by NENDO, then the blank rows by REC; kind 1
    // reads everything in one pass ordered by REC.
    const bool split = sortKind >= 2;

    std::vector<std::string> filters;
    if (sharedFilter == 1) filters.emplace_back("AND (KYOYULOCK<>1)");
    if (NendoFilter > 0) filters.emplace_back("AND (NENDO=:NENDO)");
    if (!ShougouFilter.empty()) filters.emplace_back("AND (SHOUGOU=:SHOUGOU)");
    if (dataPlace_ > 0) filters.emplace_back("AND (DATAPLACEREC=:DATAPLACEREC)");
    // Search conditions become extra lines with integer parameters, which bindFilters binds by
    // name.
    const TKensakuQueryFilter conditions = KensakuQueryFilter(Conditions);
    filters.insert(filters.end(), conditions.Lines.begin(), conditions.Lines.end());
    // Each rebuilt statement loses its parameters, so every statement below binds again through
    // this lambda.
    auto bindFilters = [&](db::Query& q) {
        BindGroup(q, true);
        if (NendoFilter > 0) q.ParamByName("NENDO").SetInteger(NendoFilter);
        if (!ShougouFilter.empty()) q.ParamByName("SHOUGOU").SetString(ShougouFilter);
        for (const auto& [name, value] : conditions.Params) q.ParamByName(name).SetInteger(value);
    };

    return Guarded("Execute", kListFailed, false, [&] {
        auto& q = q1_;
        q.Close();
        q.SQL.Clear();
        q.SQL.Add("SELECT COUNT(REC) AS RECCNT FROM " + table_);
        static const char* const kFilterKinds[] = {"WHERE (GROUPID=:GROUPID)",
                                                   "WHERE (GROUPID=:GROUPID) AND (ENTTEXT<>'')",
                                                   "WHERE (GROUPID=:GROUPID) AND (ENTTEXT='')"};
        // The count uses the same filters as the reads, so RecCount is the number of rows under
        // them; ListFilterKind values outside 0..2 are clamped.
        q.SQL.Add(kFilterKinds[std::clamp(ListFilterKind, 0, 2)]);
        for (const auto& f : filters) q.SQL.Add(f);
        bindFilters(q);
        RecCount = ReadScalar(q);
        DataSentakuRecArray.reserve(static_cast<std::size_t>(std::max(RecCount, 0)));

        // Named rows are read for kinds 0 and 1. A split order needs the ENTTEXT<>'' line even for
        // kind 0, so that blank rows are left to the pass below.
        if (ListFilterKind <= 1) {
            SelectListColumns(q, kParentColumns, table_);
            q.SQL.Add("WHERE (GROUPID=:GROUPID)");
            if (ListFilterKind == 1 || split) q.SQL.Add("AND (ENTTEXT<>'')");
            for (const auto& f : filters) q.SQL.Add(f);
            // Kind 0's order text comes from the caller's own code, never from what a user typed.
            q.SQL.Add(sortKind == 0
                          ? customOrder
                          : (descending ? kSortOrders[sortKind].descending : kSortOrders[sortKind].ascending));
            bindFilters(q);
            ReadParentRows(q);
        }
        // Blank rows follow the named ones in the split orders; "blank rows only" reads them here
        // in any order, since the pass above skipped them.
        if ((split && ListFilterKind == 0) || ListFilterKind == 2) {
            SelectListColumns(q, kBlankColumns, table_);
            q.SQL.Add("WHERE (GROUPID=:GROUPID) AND (ENTTEXT='')");
            for (const auto& f : filters) q.SQL.Add(f);
            // Blank rows have no name to sort by, so only kind 5's folder order carries over and
            // every other kind orders them by REC. PASNAME is compared here as stored, without the
            // UPPER used in kind 5's named pass.
            if (sortKind == 5) {
                q.SQL.Add(descending ? "ORDER BY PASNAME DESC,REC DESC" : "ORDER BY PASNAME,REC");
            } else {
                q.SQL.Add(descending ? "ORDER BY REC DESC" : "ORDER BY REC");
            }
            bindFilters(q);
            ReadParentRows(q);
        }

        // The child count covers the whole group; children are not filtered by place, year, name
        // or conditions.
        q.SQL.Clear();
        q.SQL.Add("SELECT COUNT(REC) AS RECCNT FROM CHILD_DATALIST");
        q.SQL.Add("WHERE (GROUPID=:GROUPID)");
        BindGroup(q, false);
        const auto childCount = ReadScalar(q);
        ChildArray.reserve(static_cast<std::size_t>(std::max(childCount, 0)));

        SelectListColumns(q, kChildColumns, "CHILD_DATALIST");
        q.SQL.Add("WHERE (GROUPID=:GROUPID)");
        BindGroup(q, false);
        ReadChildRows(q);  // in the order "ORDER BY REC,PASNAME" gives
    });
}

// Lists the shared data on a drive. Mode 1 first rebuilds the stored list for that drive from its
// folders; any other mode only reads the stored rows. Unless ServerList is set it returns true
// without reading.
bool TDataSentakuListCtl::ServerExecute(const std::string& drive, int mode) {
    if (!ServerList) return true;
    RecCount = 0;
    ChildCount = 0;
    DataSentakuRecArray.clear();
    ChildArray.clear();
    // Stored cleaned, so folder paths built from it have single delimiters and rows are keyed by
    // the same text each time.
    serverDrive_ = CleanFolder(drive);
    return Guarded("ServerExecute", kServerListFailed, false, [&] {
        auto& q = q1_;
        if (mode == 1) {
            // Both tables are emptied for this group and drive, children first.
            for (const char* table : {"CHILD_SERVERDATALIST", "SERVERDATALIST"}) {
                q.Close();
                q.SQL.Clear();
                q.SQL.Add(std::string("DELETE FROM ") + table);
                q.SQL.Add("WHERE (GROUPID=:GROUPID) AND (DRIVELETTER=:DRIVELETTER)");
                BindServerDrive(q);
                q.ExecSQL();
            }
            // One row per data folder found on the drive (in name order), with its children below it.
            std::int32_t rec = 0;
            // REC is numbered from 1 in sorted folder order, counting only folders that hold the
            // data file; ROWNO restarts at 1 under each parent. Example: folders A (data), B (no
            // data) and C (data) give REC 1 for A and REC 2 for C.
            for (const auto& name : ListSubFolders(serverDrive_)) {
                const std::string folder = serverDrive_ + "/" + name;
                if (!fs::is_regular_file(folder + "/" + dm_.Settings.DataFile)) continue;
                TDataListRec row;
                row.REC = ++rec;
                row.PasName = folder;
                row.NetDrive = 1;
                SetDataListRecFromInfo(row, ReadDataInfoFile(DataInfoFilePath(folder, dm_.Settings.DataFile)));
                PrepareInsert(q, "SERVERDATALIST", {"GROUPID", "DRIVELETTER", "REC"}, hasCloud_, hasReadOnly_);
                BindServerDrive(q);
                q.ParamByName("REC").SetInteger(row.REC);
                BindRow(q, row, hasCloud_, hasReadOnly_);
                q.ExecSQL();
                std::int32_t rowNo = 0;
                for (const auto& childName : ListSubFolders(folder)) {
                    const std::string childFolder = folder + "/" + childName;
                    if (!fs::is_regular_file(childFolder + "/" + dm_.Settings.DataFile)) continue;
                    TDataListRec child;
                    child.REC = row.REC;
                    child.ROWNO = ++rowNo;
                    child.PasName = childFolder;
                    child.NetDrive = 1;
                    SetDataListRecFromInfo(child,
                                           ReadDataInfoFile(DataInfoFilePath(childFolder, dm_.Settings.DataFile)));
                    // Every child is marked with the child merge kind, whatever its information
                    // says.
                    child.Gassan = TDataListRec::kChildGassan;
                    PrepareInsert(q, "CHILD_SERVERDATALIST", {"GROUPID", "DRIVELETTER", "REC", "ROWNO"}, hasCloud_,
                                  hasReadOnly_);
                    BindServerDrive(q);
                    q.ParamByName("REC").SetInteger(child.REC);
                    q.ParamByName("ROWNO").SetInteger(child.ROWNO);
                    BindRow(q, child, hasCloud_, hasReadOnly_);
                    q.ExecSQL();
                }
            }
        }
        SelectListColumns(q, kParentColumns, "SERVERDATALIST");
        q.SQL.Add("WHERE (GROUPID=:GROUPID) AND (DRIVELETTER=:DRIVELETTER)");
        q.SQL.Add("ORDER BY REC");
        BindServerDrive(q);
        ReadParentRows(q);
        // RecCount is the number of rows actually read, not the result of a separate count.
        RecCount = static_cast<std::int32_t>(DataSentakuRecArray.size());
        SelectListColumns(q, kChildColumns, "CHILD_SERVERDATALIST");
        q.SQL.Add("WHERE (GROUPID=:GROUPID) AND (DRIVELETTER=:DRIVELETTER)");
        q.SQL.Add("ORDER BY REC,PASNAME");
        BindServerDrive(q);
        ReadChildRows(q);
    });
}

// Reads one row into row and returns true only if it was found. Mode 0 looks up row's own key
// (REC, plus ROWNO for a child). Any other mode finds the row by folder: the parent table first,
// with the place filter, then the child table. On success row is replaced entirely by the stored
// row.
bool TDataSentakuListCtl::GetDataListRecord(int mode, TDataListRec& row) {
    if (ServerList) return false;
    bool found = false;
    // Mode 1 first maps a local working copy to the list row it came from; if that mapping fails,
    // the lookup ends.
    if (mode == 1) {
        // LocalPath is used when set, else PasName.
        const std::string folder = TrimTrailingPathDelimiters(row.LocalPath.empty() ? row.PasName : row.LocalPath);
        if (!GetLocalPathToData(folder, row)) return false;
    }
    const bool ok = Guarded("GetDataListRecord", kListFailed, false, [&] {
        auto& q = q1_;
        auto readFrom = [&](bool child, const std::string& where) {
            SelectListColumns(q, child ? kChildColumns : kParentColumns, child ? "CHILD_DATALIST" : table_);
            q.SQL.Add("WHERE (GROUPID=:GROUPID)");
            q.SQL.Add(where);
            // The place filter applies to parent rows only; BindGroup(q, !child) binds
            // DATAPLACEREC to match.
            if (!child && dataPlace_ > 0) q.SQL.Add(PlaceFilter());
            BindGroup(q, !child);
            q.ParamByName("REC").SetInteger(row.REC);
            if (child) q.ParamByName("ROWNO").SetInteger(row.ROWNO);
            q.Open();
            if (!q.Eof()) {
                TDataListRec read;
                ReadRow(q, read);
                // Child rows always report the child merge kind, whatever GASSAN holds.
                if (child) read.Gassan = TDataListRec::kChildGassan;
                row = std::move(read);
                found = true;
            }
            q.Close();
        };
        if (mode == 0) {
            if (row.IsChild()) {
                readFrom(true, "AND (REC=:REC) AND (ROWNO=:ROWNO)");
            } else {
                readFrom(false, "AND (REC=:REC)");
            }
        } else {
            // Trailing delimiters are removed so that "/A/B/" and "/A/B" look up the same index
            // entry.
            const std::string upper = UpperAscii(TrimTrailingPathDelimiters(row.PasName));
            if (const auto key = FindByFolder(q, table_, true, upper)) {
                row.REC = key->Rec;
                row.ROWNO = 0;
                readFrom(false, "AND (REC=:REC)");
            } else if (const auto childKey = FindByFolder(q, "CHILD_DATALIST", false, upper)) {
                // A folder registered as a distributed-input child.
                row.REC = childKey->Rec;
                row.ROWNO = childKey->RowNo;
                readFrom(true, "AND (REC=:REC) AND (ROWNO=:ROWNO)");
            }
        }
    });
    return ok && found;
}

// REC comes from the caller, for instance from GetDataFolderName; when a place is set,
// DATAPLACEREC joins the key columns.
bool TDataSentakuListCtl::InsertDataListRecord(const TDataListRec& row) {
    if (ServerList) return true;
    return Guarded("InsertDataListRecord", kInsertFailed, false, [&] {
        auto& q = q1_;
        if (dataPlace_ > 0) {
            PrepareInsert(q, table_, {"GROUPID", "DATAPLACEREC", "REC"}, hasCloud_, hasReadOnly_);
        } else {
            PrepareInsert(q, table_, {"GROUPID", "REC"}, hasCloud_, hasReadOnly_);
        }
        BindGroup(q, true);
        q.ParamByName("REC").SetInteger(row.REC);
        BindRow(q, row, hasCloud_, hasReadOnly_);
        q.ExecSQL();
    });
}

// Child rows go to UpdateDataListChildRecord, which inserts when the row is missing. A parent row
// is only updated, so a missing parent changes nothing.
bool TDataSentakuListCtl::UpdateDataListRecord(const TDataListRec& row) {
    if (ServerList) return true;
    if (row.IsChild()) return UpdateDataListChildRecord(row);
    return Guarded("UpdateDataListRecord", kUpdateFailed, false, [&] {
        auto& q = q1_;
        PrepareUpdate(q, table_, "WHERE (GROUPID=:GROUPID) AND (REC=:REC) " + PlaceFilter(), hasCloud_, hasReadOnly_);
        BindGroup(q, true);
        q.ParamByName("REC").SetInteger(row.REC);
        BindRow(q, row, hasCloud_, hasReadOnly_);
        q.ExecSQL();
    });
}

// Removes the rows of the group (and place) whose folder matches case-insensitively and whose REC
// is greater than rec.
bool TDataSentakuListCtl::DeleteDataListRecord(const std::string& folder, std::int32_t rec) {
    if (ServerList) return true;
    return Guarded("DeleteDataListRecord", kDeleteFailed, false, [&] {
        auto& q = q1_;
        q.Close();
        q.SQL.Clear();
        q.SQL.Add("DELETE FROM " + table_);
        q.SQL.Add("WHERE (GROUPID=:GROUPID) AND (UPPER(PASNAME)=:PASNAME) AND (REC>:REC) " + PlaceFilter());
        BindGroup(q, true);
        // The folder is cleaned and upper-cased to compare with UPPER(PASNAME).
        q.ParamByName("PASNAME").SetString(UpperAscii(CleanFolder(folder)));
        q.ParamByName("REC").SetInteger(rec);
        q.ExecSQL();
    });
}

// Reads the children of one parent REC ordered by folder, and numbers their display names "01 ",
// "02 ", ... as ReadChildRows does.
TDataListArray TDataSentakuListCtl::GetDataListChildRecord(std::int32_t rec) {
    TDataListArray children;
    if (ServerList) return children;
    Guarded("GetDataListChildRecord", kChildListFailed, false, [&] {
        auto& q = q1_;
        SelectListColumns(q, kChildColumns, "CHILD_DATALIST");
        q.SQL.Add("WHERE (GROUPID=:GROUPID) AND (REC=:REC)");
        q.SQL.Add("ORDER BY PASNAME");
        BindGroup(q, false);
        q.ParamByName("REC").SetInteger(rec);
        q.Open();
        for (; !q.Eof(); q.Next()) {
            TDataListRec child;
            ReadRow(q, child);
            char ordinal[16];
            std::snprintf(ordinal, sizeof ordinal, "%.2d ", static_cast<int>(children.size()) + 1);
            child.DispName = ordinal + child.EntText;
            children.push_back(std::move(child));
        }
        q.Close();
    });
    return children;
}

// Updates the child row with this REC and ROWNO, or inserts it when there is none.
bool TDataSentakuListCtl::UpdateDataListChildRecord(const TDataListRec& child) {
    if (ServerList) return true;
    return Guarded("UpdateDataListChildRecord", kChildUpdateFailed, false, [&] {
        WriteRow(q1_, "CHILD_DATALIST", "WHERE (GROUPID=:GROUPID) AND (REC=:REC) AND (ROWNO=:ROWNO)",
                 {"GROUPID", "REC", "ROWNO"}, child, hasCloud_, hasReadOnly_, [&](db::Query& q) {
                     BindGroup(q, false);
                     q.ParamByName("REC").SetInteger(child.REC);
                     q.ParamByName("ROWNO").SetInteger(child.ROWNO);
                 });
    });
}

bool TDataSentakuListCtl::DeleteDataListChildRecord(const TDataListRec& row) {
    if (ServerList) return true;
    return Guarded("DeleteDataListChildRecord", kChildDeleteFailed, false, [&] {
        auto& q = q1_;
        q.Close();
        q.SQL.Clear();
        q.SQL.Add("DELETE FROM CHILD_DATALIST");
        // A ROWNO of 0 or less deletes every child of REC; a positive ROWNO deletes that child
        // only.
        q.SQL.Add(row.ROWNO > 0 ? "WHERE (GROUPID=:GROUPID) AND (REC=:REC) AND (ROWNO=:ROWNO)"
                                : "WHERE (GROUPID=:GROUPID) AND (REC=:REC)");
        BindGroup(q, false);
        q.ParamByName("REC").SetInteger(row.REC);
        if (row.ROWNO > 0) q.ParamByName("ROWNO").SetInteger(row.ROWNO);
        q.ExecSQL();
    });
}

// Returns the highest REC in the current table and place plus n, e.g. 41 and n 1 give 42. It
// returns 0 when ServerList is set or the read fails.
std::int32_t TDataSentakuListCtl::GetDataFolderName(std::int32_t n) {
    if (ServerList) return 0;
    std::int32_t result = 0;
    // commitOnError is true here: the body only reads, so a failure commits rather than rolls
    // back.
    const bool ok = Guarded("GetDataFolderName", kMaxRecFailed, true, [&] {
        auto& q = q1_;
        q.Close();
        q.SQL.Clear();
        q.SQL.Add("SELECT MAX(REC) AS MAXREC FROM " + table_);
        q.SQL.Add("WHERE (GROUPID=:GROUPID) " + PlaceFilter());
        BindGroup(q, true);
        result = ReadScalar(q) + n;
    });
    return ok ? result : 0;
}

// True when some row of the current table and place has this folder (compared case-insensitively,
// after cleaning). A failed lookup reads as false, and ServerList mode reports true.
bool TDataSentakuListCtl::IsDataPathToroku(const std::string& folder) {
    if (ServerList) return true;
    bool registered = false;
    Guarded("IsDataPathToroku", kTorokuFailed, true, [&] {
        registered = FindByFolder(q1_, table_, true, UpperAscii(CleanFolder(folder))).has_value();
    });
    return registered;
}

// Maps a local folder in stand-alone mode to the shared folder of its list row. The result keeps
// localFolder unchanged, with NetDrive and KyoyuLock at their defaults, when the folder is
// registered itself, does not start with "/", or names no REC.
TSharePath TDataSentakuListCtl::ConvLocalPathToSharePath(const std::string& localFolder) {
    TSharePath result;
    result.PasName = localFolder;
    if (RunMode != RunMode::StandAlone || ServerList) return result;
    const std::string folder = CleanFolder(localFolder);
    if (!IsLocalDrivePath(folder)) return result;
    Guarded("ConvLocalPathToSharePath", kListFailed, false, [&] {
        auto& q = q1_;
        const std::string upper = UpperAscii(folder);
        // A folder that is itself in either list needs no mapping.
        for (const char* table : {"DATALIST", "CHILD_DATALIST"}) {
            if (FindByFolder(q, table, false, upper)) return;
        }
        // A working copy lies under a part named DATA or CB_DATA (in any case) followed by the
        // REC. Example: "/x/Data/12/sub/y" gives REC 12 and the rest "sub/y", so the result is row
        // 12's cleaned PASNAME followed by "/sub/y".
        const auto parts = SplitPath(folder);
        auto data = std::find_if(parts.begin(), parts.end(), [](const std::string& p) {
            const auto u = UpperAscii(p);
            return u == "DATA" || u == "CB_DATA";
        });
        if (data == parts.end() || data + 1 == parts.end()) return;
        const auto rec = ToInt(*(data + 1));
        if (!rec) return;
        std::string rest;
        for (auto it = data + 2; it != parts.end(); ++it) rest += (rest.empty() ? "" : "/") + *it;
        q.SQL.Clear();
        q.SQL.Add("SELECT PASNAME,NETDRIVE,KYOYULOCK FROM DATALIST");
        q.SQL.Add("WHERE (GROUPID=:GROUPID) AND (REC=:REC)");
        BindGroup(q, false);
        q.ParamByName("REC").SetInteger(*rec);
        q.Open();
        if (!q.Eof()) {
            result.PasName = CleanFolder(q.FieldByName("PASNAME").AsString());
            if (!rest.empty()) result.PasName += "/" + rest;
            result.NetDrive = q.FieldByName("NETDRIVE").AsInteger();
            result.KyoyuLock = q.FieldByName("KYOYULOCK").AsInteger();
        }
        q.Close();
    });
    return result;
}

// Outside stand-alone mode it returns true and leaves row untouched. Otherwise row.PasName becomes
// the cleaned folder, and nothing more is done when that folder is registered or not local. A
// local, unregistered folder is taken as a working copy and mapped to its list row. Returns false
// only when the guarded lookup fails.
bool TDataSentakuListCtl::GetLocalPathToData(const std::string& folderArg, TDataListRec& row) {
    if (RunMode != RunMode::StandAlone) return true;
    const std::string folder = CleanFolder(folderArg);
    row.PasName = folder;
    const bool ok = Guarded("GetLocalPathToData", kListFailed, false, [&] {
        auto& q = q1_;
        // The kind of row as it stands on entry decides which table is searched.
        const bool child = row.IsChild();
        const bool registered = FindByFolder(q, child ? "CHILD_DATALIST" : "DATALIST", false, UpperAscii(folder)).has_value();
        if (registered || !IsLocalDrivePath(folder)) return;
        // Not registered itself: a working copy under the system folder, named by its list row.
        const auto parts = SplitPath(folder);
        if (!child) {
            // A parent working copy is named by its REC: a last part of "12" selects REC 12 in
            // DATALIST. A last part that is not an integer leaves row as set above.
            const auto rec = parts.empty() ? std::nullopt : ToInt(parts.back());
            if (!rec) return;
            q.SQL.Clear();
            q.SQL.Add("SELECT REC,PASNAME,NETDRIVE FROM DATALIST");
            q.SQL.Add("WHERE (GROUPID=:GROUPID) AND (REC=:REC)");
            BindGroup(q, false);
            q.ParamByName("REC").SetInteger(*rec);
            q.Open();
            if (!q.Eof()) {
                row.REC = *rec;
                row.PasName = NormalisePathDelimiters(q.FieldByName("PASNAME").AsString());
                row.NetDrive = q.FieldByName("NETDRIVE").AsInteger();
            }
            q.Close();
            return;
        }
        // A child working copy sits at "<REC>/<child folder name>". The second-to-last part gives
        // REC, and the last part is matched case-insensitively against the last part of each
        // child's PASNAME; the first match wins.
        const auto rec = parts.size() < 2 ? std::nullopt : ToInt(parts[parts.size() - 2]);
        if (!rec) return;
        const std::string last = UpperAscii(parts.back());
        q.SQL.Clear();
        q.SQL.Add("SELECT REC,ROWNO,PASNAME,NETDRIVE FROM CHILD_DATALIST");
        q.SQL.Add("WHERE (GROUPID=:GROUPID) AND (REC=:REC)");
        BindGroup(q, false);
        q.ParamByName("REC").SetInteger(*rec);
        q.Open();
        for (; !q.Eof(); q.Next()) {
            const auto pas = NormalisePathDelimiters(q.FieldByName("PASNAME").AsString());
            const auto pasParts = SplitPath(pas);
            if (pasParts.empty() || UpperAscii(pasParts.back()) != last) continue;
            row.REC = *rec;
            row.ROWNO = q.FieldByName("ROWNO").AsInteger();
            row.PasName = pas;
            row.NetDrive = q.FieldByName("NETDRIVE").AsInteger();
            break;
        }
        q.Close();
    });
    // Applied even when the lookup failed or found nothing, to whatever row holds by then.
    ApplyLocalFolderRule(row, Ctx().SysDef.SysDir);
    return ok;
}

// Writes a row of the current drive's shared list. An existing REC is updated. REC 0 or an unknown
// REC instead gets the drive's highest REC plus 1 (e.g. 7 gives 8), which is written back into row
// before the insert.
bool TDataSentakuListCtl::UpdateServerDataListRecord(TDataListRec& row) {
    return Guarded("UpdateServerDataListRecord", kServerUpdateFailed, false, [&] {
        auto& q = q1_;
        auto bindKeys = [&] {
            BindServerDrive(q);
            q.ParamByName("REC").SetInteger(row.REC);
        };
        bool exists = false;
        if (row.REC > 0) {
            q.Close();
            q.SQL.Clear();
            q.SQL.Add("SELECT COUNT(REC) AS RECCNT FROM SERVERDATALIST");
            q.SQL.Add("WHERE (GROUPID=:GROUPID) AND (DRIVELETTER=:DRIVELETTER) AND (REC=:REC)");
            bindKeys();
            exists = ReadScalar(q) > 0;
        }
        if (exists) {
            PrepareUpdate(q, "SERVERDATALIST", "WHERE (GROUPID=:GROUPID) AND (DRIVELETTER=:DRIVELETTER) AND (REC=:REC)",
                          hasCloud_, hasReadOnly_);
        } else {
            q.Close();
            q.SQL.Clear();
            q.SQL.Add("SELECT MAX(REC) AS MAXREC FROM SERVERDATALIST");
            q.SQL.Add("WHERE (GROUPID=:GROUPID) AND (DRIVELETTER=:DRIVELETTER)");
            BindServerDrive(q);
            row.REC = ReadScalar(q) + 1;
            PrepareInsert(q, "SERVERDATALIST", {"GROUPID", "DRIVELETTER", "REC"}, hasCloud_, hasReadOnly_);
        }
        bindKeys();
        BindRow(q, row, hasCloud_, hasReadOnly_);
        q.ExecSQL();
    });
}

// Updates or inserts one child of the current drive's shared list, keyed by REC and ROWNO.
bool TDataSentakuListCtl::UpdateServerDataListChildRecord(const TDataListRec& child) {
    return Guarded("UpdateServerDataListChildRecord", kServerChildUpdateFailed, false, [&] {
        WriteRow(q1_, "CHILD_SERVERDATALIST",
                 "WHERE (GROUPID=:GROUPID) AND (DRIVELETTER=:DRIVELETTER) AND (REC=:REC) AND (ROWNO=:ROWNO)",
                 {"GROUPID", "DRIVELETTER", "REC", "ROWNO"}, child, hasCloud_, hasReadOnly_, [&](db::Query& q) {
                     BindServerDrive(q);
                     q.ParamByName("REC").SetInteger(child.REC);
                     q.ParamByName("ROWNO").SetInteger(child.ROWNO);
                 });
    });
}

// Deletes the drive's shared child rows at the folder or below it. The prefix ends with "/", so
// "/S/A" removes "/S/A" and "/S/A/B" but not "/S/AB"; both sides are compared upper-cased.
bool TDataSentakuListCtl::DeleteServerDataListChildRecord(const TDataListRec& row) {
    return Guarded("DeleteServerDataListChildRecord", kServerChildDeleteFailed, false, [&] {
        auto& q = q1_;
        const std::string folder = UpperAscii(CleanFolder(row.PasName));
        q.Close();
        q.SQL.Clear();
        q.SQL.Add("DELETE FROM CHILD_SERVERDATALIST");
        q.SQL.Add("WHERE (GROUPID=:GROUPID) AND (DRIVELETTER=:DRIVELETTER)");
        q.SQL.Add("AND ((UPPER(PASNAME)=:PASNAME) OR (UPPER(PASNAME) STARTING WITH :PREFIX))");
        BindServerDrive(q);
        q.ParamByName("PASNAME").SetString(folder);
        q.ParamByName("PREFIX").SetString(folder + "/");
        q.ExecSQL();
    });
}

// Builds a list row from a data's information record, on top of the keys, folder and NetDrive
// already in row.
void TDataSentakuListCtl::SetDataListRecFromInfo(TDataListRec& row, const TDataInfomationRec& info) const {
    const auto& sd = Ctx().SysDef;
    CopyDataFacts(row, info);
    row.EntText = info.DataName;
    row.UpdateLock = info.UpdateLock;
    row.Cloud = info.CloudShare;
    row.ReadOnly = info.ReadOnly;
    // A locked data's DataLock is its operator code modulo GroupId×10000, e.g. group 3 and code
    // 30025 give 25. It is 0 when the data is not locked or GroupId is 0, which also keeps the
    // modulo from dividing by zero.
    row.DataLock = info.State == DataState::Locked && sd.GroupId != 0 ? info.OpCode % (sd.GroupId * 10000) : 0;
    // KyoyuLock is only ever set to 1 here, never cleared, so a value already in row stays when
    // the share state differs.
    if (info.ShareState == 2 && info.ShareOpCode == Ctx().Session.Operator.Code) row.KyoyuLock = 1;
    if (row.ROWNO > 0) row.Gassan = TDataListRec::kChildGassan;
    // An empty name, or a name IsBlankSlotName accepts on a network row, is replaced by the
    // company name.
    if (row.EntText.empty() || (row.NetDrive == 1 && IsBlankSlotName(row.EntText))) row.EntText = row.Shougou;
    row.DispName = row.EntText;
    BuildKikanText(row);
    ApplyLocalFolderRule(row, sd.SysDir);
}

// Returns the names of the directories directly under folder, sorted by byte value. Entries that
// are not directories are skipped, and so are two backup folder names, compared upper-cased. An
// error opening or advancing the listing ends it quietly with the names gathered so far, so a
// missing folder gives an empty list.
std::vector<std::string> TDataSentakuListCtl::ListSubFolders(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_directory(ec)) continue;
        const auto name = it->path().filename().string();
        const auto upper = UpperAscii(name);
        if (upper == "DODOZIDIVEZ_BACKUP" || upper == "PALVRINZAIMU_BACKUP") continue;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::chrono::milliseconds TDataSentakuListCtl::ReleaseRetryWait(int failedTries) {
    // 50, 100, 200, 400, 800 ms: about 1.5 s in all, longer than another release takes.
    return std::chrono::milliseconds(50) * (1 << std::min(failedTries - 1, 4));
}

// Rewrites the list row of a released data folder from its information record. Each try builds a
// fresh controller whose failures go to a local list, so only the last try's messages are
// returned. A folder with no list row ends the call at once. An update or commit that fails on a
// concurrent update is tried again after ReleaseRetryWait, up to kReleaseTries tries, unless the
// database is marked fatal.
AccMessages TDataSentakuListCtl::UpdateDataListOnRelease(TDM& dm, const std::string& folder,
                                                         const TDataInfomationRec& rec) {
    auto& ctx = dm.Ctx();
    // Without a connection nothing is done and no message is returned.
    if (!dm.IBDatabaseDEF.Connected()) return {};
    for (int tries = 1;; ++tries) {
        AccMessages failures;
        TDataSentakuListCtl ctl(dm);
        ctl.RunMode = ctx.RunMode;
        ctl.Failures = &failures;
        {
            // The lookup and the update share one transaction of the system database, begun anew
            // for each try so that it sees what the other release committed.
            TransactionGuard guard(dm.IBTransactionDEF);
            ctl.SetDataPlace(ctx.OpeSettings.DataPlace);
            TDataListRec row;
            row.PasName = folder;
            row.LocalPath = folder;
            // Mode 1 finds the row by folder, first mapping a working copy in stand-alone mode.
            if (!ctl.GetDataListRecord(1, row)) return failures;
            row.GroupId = ctx.SysDef.GroupId;
            CopyDataFacts(row, rec);
            // A child row stays a child: its merge kind says where the row lives.
            if (!row.IsChild()) row.Gassan = rec.GassanKind;
            // Cloud comes from rec as well, because CopyDataFacts does not copy it.
            row.Cloud = rec.CloudShare;
            // An update failure is recorded by Guarded in failures and sets ConflictMet; the guard
            // is then left without a commit.
            if (ctl.UpdateDataListRecord(row)) {
                try {
                    guard.Commit();
                    return failures;
                } catch (const db::DbError& e) {
                    // A commit error decides the retry on its own: ConflictMet reflects only this
                    // error.
                    ctl.ConflictMet = db::IsConcurrentUpdate(e);
                    failures.push_back(dm.DbFailure(e, "TDataSentakuListCtl.UpdateDataListRecord", kUpdateFailed));
                }
            }
        }
        // Retries only after a concurrent-update conflict, while tries remain and the database is
        // usable.
        if (!ctl.ConflictMet || tries >= kReleaseTries || ctx.DbFatal) return failures;
        std::this_thread::sleep_for(ReleaseRetryWait(tries));
    }
}

}  // namespace rendo
