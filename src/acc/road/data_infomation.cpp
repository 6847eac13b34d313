/*
 * Reads, caches and writes the information shown for one company data folder: version, edition
 * name, names, fiscal dates, lock state, and whether others are using it. ReadIniFile is the entry
 * point. With an info file it reads that file, first writing it from the data itself when only the
 * data file exists. Without one, ReadFromDataList looks for a locked row in the system database's
 * data list and, when none is found, attaches the data and reads it through GetDataInfoRec. The
 * methods share the data module's queries and transactions, closing the query and committing or
 * dropping the guard before releasing the data. The permission and password checks attach the
 * data, ask, then release or hand over the attachment.
 */
#include "acc/road/data_infomation.h"

#include <filesystem>
#include <optional>
#include <utility>

#include "acc/list/data_info_file.h"
#include "acc/list/data_list.h"
#include "acc/records/app_context.h"
#include "acc/records/company_info.h"
#include "acc/records/data_helpers.h"
#include "acc/store/acc_registry.h"
#include "acc/store/company_info_store.h"
#include "acc/store/data_module.h"
#include "acc/store/data_reads.h"
#include "acc/store/query_value.h"
#include "acc/store/transaction_guard.h"
#include "platform/cp932.h"
#include "platform/text_case.h"

namespace rendo {

namespace {

// GetDataInfoRec rethrows a database error with this code instead of turning it into a message, so
// its callers receive it as a DbError.
constexpr std::int64_t kDynamicSqlError = 335544569;

// A NULL date column gives an empty text rather than a formatted date.
std::string DateText(const db::Field& f) { return f.IsNull() ? std::string{} : FormatDate(f.AsDate()); }

// The columns the company's basic settings and the data list both have, under the same names.
void ReadSharedColumns(const db::Query& q, TDataInfomationRec& rec) {
    // Every statement passed here must select all eight of these columns under these names.
    rec.DataName = q.FieldByName("ENTTEXT").AsString();
    rec.DataKind = q.FieldByName("DATATYPE").AsInteger();
    rec.CodeType = q.FieldByName("CODETYPE").AsInteger();
    rec.CompanyName = q.FieldByName("SHOUGOU").AsString();
    rec.Tantou = q.FieldByName("TANTOU").AsInteger();
    rec.Nendo = q.FieldByName("NENDO").AsInteger();
    rec.Kishu = DateText(q.FieldByName("KISHU"));
    rec.Kimatu = DateText(q.FieldByName("KIMATU"));
}

// The number read by the statement of these lines.
std::int32_t ValueOf(db::Query& q, std::initializer_list<const char*> lines) {
    // Closes and clears the shared query first, so any earlier statement on it is dropped.
    q.Close();
    q.SQL.Clear();
    for (const auto* l : lines) q.SQL.Add(l);
    q.Singleton = true;  // a count or a sum
    return ReadScalar(q);
}

AccMessage RefusalOf(const std::string& message, const std::string& detail) {
    MessageRequest r;
    r.kind = MessageKind::Error;
    r.buttons = Buttons::Ok;
    // The message and the detail go in twice: once as one text joined by a carriage return, and
    // once as two separate lines.
    r.text = message + "\r" + detail;
    r.lines = {{message}, {detail}};
    return Refusal(std::move(r));
}

constexpr const char* kInfoRecFailed = "基本情報の取得に失敗しました。\r(iniファイル)";
constexpr const char* kLockFailed = "ロック情報の取得に失敗しました。";

}  // namespace

TDataInfomation::TDataInfomation(TDM& dm) : dm_(dm) {
    const auto& ctx = dm.Ctx();
    // The edition list is built once, from the context at construction.
    VersionList.Build(ctx.CoopEdition != 0, ctx.Session.ProductMajor, ctx.Session.InstalledEditions);
}

std::string TDataInfomation::InfoFilePath(const std::string& folder) const {
    return DataInfoFilePath(folder, dm_.Settings.DataFile);
}

std::string TDataInfomation::DataFilePath(const std::string& folder) const {
    auto path = folder;
    // A slash is added only when the folder is not empty and lacks one: "/srv/co1" becomes
    // "/srv/co1/" before the file name.
    if (!path.empty() && path.back() != '/') path += '/';
    return path + dm_.Settings.DataFile;
}

AccStatus TDataInfomation::GetDataInfoRec(TDataInfomationRec& rec) {
    auto& ctx = dm_.Ctx();
    // The record is reset first, so a failed read leaves default values rather than another data's
    // values.
    rec = TDataInfomationRec{};
    bool connectedHere = false;
    std::optional<TransactionGuard> guard;
    AccMessage failure;
    // Commits the transaction if one was started and ignores a commit failure, because the values
    // have been read by then.
    auto finish = [&] {
        try {
            if (guard) guard->Commit();
        } catch (const std::exception&) {
        }
    };
    try {
        // The data is opened here only when it is not already attached; connectedHere remembers
        // whether this call did the opening.
        if (!dm_.IBDatabaseDAT.Connected()) {
            dm_.IBDatabaseDAT.Open();
            connectedHere = true;
        }
        guard.emplace(dm_.IBTransactionDAT);
        auto& q = dm_.IBQACC1;
        // The version first: it says which columns the basic settings have, so that they are read
        // in one statement (over a slow line each statement is a round trip).
        q.Close();
        q.SQL.Clear();
        q.SQL.Add("SELECT MAJOR,MINOR1,MINOR2 FROM ACCVERSION");
        q.SQL.Add("WHERE REC=1");
        q.SQL.Add("ORDER BY MAJOR,MINOR1,MINOR2");
        q.Singleton = true;
        q.Open();
        // With no version row the version stays 0.0.0. Neither optional column is then asked for,
        // and the edition name is looked up as "0.0".
        if (!q.Eof()) {
            rec.VerMajor = q.Fields(0).AsInteger();
            rec.VerMinor1 = q.Fields(1).AsInteger();
            rec.VerMinor2 = q.Fields(2).AsInteger();
        }
        q.Close();
        rec.EditionName = VersionList.EditionName(rec.VerMajor, rec.VerMinor1);
        const auto version = VersionNumber(rec.VerMajor, rec.VerMinor1, rec.VerMinor2);
        const bool cloudAvailable = ctx.CoopEdition == 0 && ctx.RunMode != RunMode::Third;
        // The cloud column needs a version strictly above 11.0.0, so 11.0.1 (720897 against
        // 720896) qualifies. READ_ONLY needs at least 12.0.0. A coop edition or the third run mode
        // never reads the cloud mark.
        const bool withCloud = cloudAvailable && version > VersionNumber(11, 0, 0);
        const bool withReadOnly = version >= VersionNumber(12, 0, 0);

        q.SQL.Clear();
        q.SQL.Add("SELECT ENTTEXT,DATATYPE,CODETYPE,SCODE1,SKANA,SHOUGOU,TANTOU,NENDO,KISHU,KIMATU,SITEN,BUMON,DATALOCK");
        // The column list is built from the version just read, so a data without these columns is
        // still read in a single statement.
        if (withCloud) q.SQL.Add(",CLOUD_LINE");
        if (withReadOnly) q.SQL.Add(",READ_ONLY");
        q.SQL.Add("FROM ACCDEF1");
        q.SQL.Add("WHERE REC=1");
        q.Singleton = true;
        q.Open();
        if (!q.Eof()) {
            ReadSharedColumns(q, rec);
            rec.DataCode = q.FieldByName("SCODE1").AsString();
            rec.CompanyKana = q.FieldByName("SKANA").AsString();
            rec.Siten = q.FieldByName("SITEN").AsInteger();
            rec.Bumon = q.FieldByName("BUMON").AsInteger();
            rec.UpdateLock = q.FieldByName("DATALOCK").AsInteger();
            // Any CLOUD_LINE above 0 is stored as 1.
            if (withCloud) rec.CloudShare = q.FieldByName("CLOUD_LINE").AsInteger() > 0 ? 1 : 0;
            if (withReadOnly) rec.ReadOnly = q.FieldByName("READ_ONLY").AsInteger();
        }
        q.Close();

        // The counts are asked for only when Siten or Bumon is above 0; otherwise they stay 0.
        if (rec.Siten > 0) {
            rec.SitenCount = ValueOf(q, {"SELECT COUNT(SCODE) AS RECCNT FROM SISETUMST", "WHERE SCODE <> ''"});
        }
        if (rec.Bumon > 0) {
            rec.BumonCount = ValueOf(q, {"SELECT COUNT(BCODE) AS RECCNT FROM BUMONMST", "WHERE BCODE <> ''"});
        }
        // Count reads both numbers in one statement. Known adds the member KnownClosedJournal to
        // the sum instead of counting closed rows. Any other mode leaves both counts at 0.
        if (Journal == JournalCount::Count) {
            // Both counts in one statement.
            q.Close();
            q.SQL.Clear();
            q.SQL.Add("SELECT (SELECT SUM(SIWAKECOUNT) FROM SISETUMST) AS SWKCNT,");
            q.SQL.Add("(SELECT COUNT(REC) FROM SIWAKE WHERE (DELFLG IN (1,2) AND TAISHAKU=1)) AS CLOSED");
            q.SQL.Add("FROM RDB$DATABASE");
            q.Singleton = true;
            q.Open();
            // With no row both counts are 0, so TotalSiwakeCount equals SiwakeCount.
            rec.SiwakeCount = q.Eof() ? 0 : q.Fields(0).AsInteger();
            const std::int32_t closed = q.Eof() ? 0 : q.Fields(1).AsInteger();
            q.Close();
            rec.TotalSiwakeCount = rec.SiwakeCount + closed;
        } else if (Journal == JournalCount::Known) {
            rec.SiwakeCount = ValueOf(q, {"SELECT SUM(SIWAKECOUNT) AS SWKCNT FROM SISETUMST"});
            rec.TotalSiwakeCount = rec.SiwakeCount + KnownClosedJournal;
        }

        try {
            // With the keys the company information reads next on the same attachment.
            PrefetchCompanyInfoRegistry(dm_);
        } catch (const std::exception&) {
            // Each key is then asked on its own.
        }
        try {
            // Each registry value falls back to 0 on its own failure, so one unreadable key does
            // not fail the whole read.
            rec.GassanKind = static_cast<std::uint8_t>(GetAccRegInt(dm_, "基本設定", "合算データ区分", "0"));
        } catch (const std::exception&) {
            rec.GassanKind = 0;
        }
        try {
            rec.UseMyNumber = GetAccRegInt(dm_, "基本設定", "＃USE", "0");
        } catch (const std::exception&) {
            rec.UseMyNumber = 0;
        }
        finish();
        return true;
    } catch (const db::DbError& e) {
        dm_.IBQACC1.Close();
        finish();
        // The query is closed and the transaction committed before the rethrow, so the caller gets
        // the shared query back closed.
        if (e.GdsCode() == kDynamicSqlError) throw;
        failure = dm_.DbFailure(e, "TDataInfomation.GetDataInfoRec", kInfoRecFailed);
    } catch (const std::exception& e) {
        dm_.IBQACC1.Close();
        finish();
        failure = TDM::ErrorDetail(kInfoRecFailed, e.what(), "TDataInfomation.GetDataInfoRec");
    }
    // A database opened by this call is closed again before the failure is returned.
    if (connectedHere) dm_.IBDatabaseDAT.Close();
    return {false, {std::move(failure)}};
}

bool TDataInfomation::WriteInfomation(const std::string& folder, std::string_view section,
                                      const TDataInfomationRec& rec) {
    return WriteDataInfoFile(InfoFilePath(folder), section, rec);
}

bool TDataInfomation::WriteState(const std::string& folder, std::uint8_t state) {
    const auto& op = dm_.Ctx().Session.Operator;
    // The last argument, false, marks the ordinary state file; WriteShareState passes true.
    return WriteDataStateFile(InfoFilePath(folder), state, op.Code, op.Name, false);
}

bool TDataInfomation::WriteShareState(const std::string& folder, std::uint8_t state) {
    const auto& op = dm_.Ctx().Session.Operator;
    return WriteDataStateFile(InfoFilePath(folder), state, op.Code, op.Name, true);
}

AccStatus TDataInfomation::ReadFromDataList(const std::string& host, const std::string& folder,
                                            TDataInfomationRec& rec) {
    auto& ctx = dm_.Ctx();
    AccStatus result{true};
    bool connectedHere = false;
    if (!dm_.IBDatabaseDEF.Connected()) {
        // result takes the outcome and messages of the connection attempt. connectedHere is set
        // only if the list is attached afterwards, so only an attachment made here is closed at
        // the end.
        result.Take(dm_.fnAccDefConnected(host));
        connectedHere = dm_.IBDatabaseDEF.Connected();
    }
    bool found = false;
    if (dm_.IBDatabaseDEF.Connected()) {
        std::optional<TransactionGuard> guard;
        auto& q = dm_.IBSQLDEF;
        try {
            guard.emplace(dm_.IBTransactionDEF);
            // The folder is compared upper-cased on both sides: upper-cased here as the parameter,
            // and through UPPER(PASNAME) in the statement.
            const auto upper = UpperAscii(folder);
            // Folders whose path contains "/DATA/", in any letter case, are listed in DATALIST and
            // all others in DATALIST_EX. Example: "/srv/data/co1" uses DATALIST.
            const std::string table = upper.find("/DATA/") != std::string::npos ? "DATALIST" : "DATALIST_EX";
            const auto& sysVer = ctx.OpeSettings.SystemVersion;
            // The rows of the folder by their keys, from the list's one pass: no index serves
            // UPPER(PASNAME), and a batch asks this of every row of the list. A folder the pass did
            // not see (registered since) is looked for in the whole table.
            TDataSentakuListCtl list(dm_);
            const auto keys = list.KnownFolderKeys(table, upper);
            // With a key the row is read by REC, name and group. Without one, any locked row of
            // the folder in the operator's group is read. The lambda returns whether a row exists;
            // found and rec are set only for a locked row.
            auto readLocked = [&](const TDataSentakuListCtl::FolderKey* key) {
                q.Close();
                q.SQL.Clear();
                q.SQL.Add("SELECT D.DATALOCK,O.OPCODE,O.OPNAME,");
                q.SQL.Add("D.ENTTEXT,D.DATACODE,D.DATATYPE,D.CODETYPE,D.SHOUGOU,D.NENDO,D.KISHU,D.KIMATU,D.TANTOU,"
                          "D.UPDATE_LOCK,D.VER_TEXT");
                q.SQL.Add(",D.VER_MAJOR,D.VER_MINOR1,D.VER_MINOR2");
                // Older system databases lack the two mark columns.
                q.SQL.Add(sysVer.Number() >= VersionNumber(11, 0, 1) ? ",D.CLOUD" : ",0 AS CLOUD");
                q.SQL.Add(sysVer.Number() >= VersionNumber(12, 0, 0) ? ",D.READ_ONLY" : ",0 AS READ_ONLY");
                q.SQL.Add("FROM " + table + " D");
                q.SQL.Add("LEFT JOIN OPERATOR O ON(D.GROUPID=O.GROUPID AND D.DATALOCK=O.OPCODE)");
                q.SQL.Add(key != nullptr ? "WHERE (D.REC=:REC)AND(UPPER(D.PASNAME)=:PASNAME)AND(D.GROUPID=:GROUPID)"
                                         : "WHERE (D.DATALOCK<>0)AND(UPPER(D.PASNAME)=:PASNAME)AND(D.GROUPID=:GROUPID)");
                q.ParamByName("PASNAME").SetString(upper);
                q.ParamByName("GROUPID").SetInteger(ctx.SysDef.GroupId);
                if (key != nullptr) q.ParamByName("REC").SetInteger(key->Rec);
                q.Open();
                // A row by its key: there (still this folder's), and whether it is locked.
                const bool there = !q.Eof();
                if (there && q.FieldByName("DATALOCK").AsInteger() != 0) {
                    found = true;
                    rec.State = DataState::Locked;
                    // Stored operator codes are relative to the group, and the full code is group
                    // * 10000 + OPCODE, as in the session's operator code. Example: group 3 and
                    // OPCODE 12 give 30012.
                    rec.OpCode = ctx.SysDef.GroupId * 10000 + q.FieldByName("OPCODE").AsInteger();
                    rec.OpName = q.FieldByName("OPNAME").AsString();
                    ReadSharedColumns(q, rec);
                    rec.DataCode = q.FieldByName("DATACODE").AsString();
                    rec.UpdateLock = q.FieldByName("UPDATE_LOCK").AsInteger();
                    rec.EditionName = q.FieldByName("VER_TEXT").AsString();
                    rec.VerMajor = q.FieldByName("VER_MAJOR").AsInteger();
                    rec.VerMinor1 = q.FieldByName("VER_MINOR1").AsInteger();
                    rec.VerMinor2 = q.FieldByName("VER_MINOR2").AsInteger();
                    // Any nonzero CLOUD is stored as 1.
                    rec.CloudShare = static_cast<std::uint8_t>(q.FieldByName("CLOUD").AsInteger() != 0);
                    rec.ReadOnly = q.FieldByName("READ_ONLY").AsInteger();
                }
                q.Close();
                return there;
            };
            bool seen = false;
            if (keys)
                for (const auto& key : *keys) {
                    // The call comes before ||, so every key is tried even after one was seen. The
                    // loop ends at the first locked row.
                    seen = readLocked(&key) || seen;
                    if (found) break;
                }
            // No known key had a row any more, or none was known, so the folder is looked for by
            // name alone.
            if (!seen) readLocked(nullptr);
            q.Close();
            guard->Commit();
        } catch (const db::DbError& e) {
            q.Close();
            result.Add(dm_.DbFailure(e, "TDataInfomation.ReadIniFile", kLockFailed));
            // The guard is dropped without a commit. When no locked row was found, the data itself
            // is still asked below.
            guard.reset();
        } catch (const std::exception& e) {
            q.Close();
            result.Add(TDM::ErrorDetail(kLockFailed, e.what(), "TDataInfomation.ReadIniFile"));
            guard.reset();
        }
    }
    if (!found) {
        // Not locked in the list, or the list could not be read: the data itself is attached and
        // read, and its use by others decides between Free and InUse.
        rec = TDataInfomationRec{};
        // A data that cannot be attached is reported as NoData, and the attach messages stay in
        // result.
        if (!result.Take(dm_.fnAccDatConnected(host, folder, DataMark::Leave))) {
            rec.State = DataState::NoData;
        } else {
            try {
                result.Take(GetDataInfoRec(rec));
            } catch (const db::DbError& e) {
                // GetDataInfoRec can rethrow a database error. Catching it here keeps the in-use
                // check and the release below running.
                result.Add(dm_.DbFailure(e, "TDataInfomation.ReadIniFile", kInfoRecFailed));
            }
            // Asked on the attachment just read through, which does not count itself: a list's or a
            // batch's look at a folder attaches it once.
            const bool inUse = result.Take(dm_.AccDatInUseByOthers());
            // With HandOver and no other user, the attachment stays open for the next step instead
            // of being released.
            if (HandOver && !inUse)
                dm_.HandOverAttachment();
            else
                result.Take(dm_.AccDatRelease(folder, DataUnmark::Keep, DataListUpdate::Skip));
            rec.State = inUse ? DataState::InUse : DataState::Free;
        }
    }
    // Closes the list only when this call opened it.
    if (connectedHere) dm_.IBDatabaseDEF.Close();
    return result;
}

AccStatus TDataInfomation::ReadIniFile(const std::string& host, const std::string& folder, TDataInfomationRec& rec) {
    rec = TDataInfomationRec{};
    // Without the info file, the system database's list is the only source.
    if (!UsesInfoFile()) return ReadFromDataList(host, folder, rec);
    namespace fs = std::filesystem;
    std::error_code ec;
    const auto infoPath = InfoFilePath(folder);
    // Both checks share ec, and any filesystem error counts as the file not being there.
    const bool hasData = fs::is_regular_file(DataFilePath(folder), ec);
    const bool hasInfo = fs::is_regular_file(infoPath, ec);
    // With neither file the result is false with no message, and rec stays default.
    if (!hasData && !hasInfo) return false;
    AccStatus result{true};
    if (hasData && !hasInfo) {
        // First look at this folder: the data itself writes the file.
        if (!result.Take(dm_.fnAccDatConnected(host, folder, DataMark::Leave))) {
            rec.State = DataState::NoData;
            return result;
        }
        TDataInfomationRec fromData;
        bool filled = false;
        try {
            // A rethrown database error is reported here, so the data is still released below.
            filled = result.Take(GetDataInfoRec(fromData));
        } catch (const db::DbError& e) {
            result.Add(dm_.DbFailure(e, "TDataInfomation.ReadIniFile", kInfoRecFailed));
        }
        if (filled) {
            fromData.State = DataState::Free;
            // The new file is written with State Free and an empty section.
            WriteInfomation(folder, "", fromData);
        }
        result.Take(dm_.AccDatRelease(folder, DataUnmark::Keep, DataListUpdate::Skip));
        // If the data could not be read, no file was written and the caller gets NoData.
        if (!filled) {
            rec.State = DataState::NoData;
            return result;
        }
    }
    // Also reached when only the info file exists. Rec keeps a copy only on this file path, not
    // after ReadFromDataList.
    rec = ReadDataInfoFile(infoPath);
    Rec = rec;
    return result;
}

AccStatus TDataInfomation::UpdateDataInfomation(const std::string& host, const std::string& folder,
                                                const TDataInfomationRec& rec) {
    constexpr const char* kFailed = "データ情報の更新に失敗しました。";
    AccStatus result;
    // Nothing is changed when the data cannot be attached, and the attach messages are returned.
    if (!result.Take(dm_.fnAccDatConnected(host, folder, DataMark::Leave))) return result;
    std::optional<TransactionGuard> guard;
    auto& q = dm_.IBQACC1;
    try {
        guard.emplace(dm_.IBTransactionDAT);
        auto name = rec.DataName;
        // A name that is blank after wide trimming keeps the stored ENTTEXT instead of clearing
        // it.
        if (TrimWide(name).empty()) {
            q.Close();
            q.SQL.Clear();
            q.SQL.Add("SELECT ENTTEXT FROM ACCDEF1 WHERE REC=1");
            q.Singleton = true;
            q.Open();
            name = q.Eof() ? std::string{} : q.Fields(0).AsString();
            q.Close();
        }
        // The name is cut to a Shift_JIS width of 40 and then trimmed again, since the cut can
        // leave trailing blanks.
        name = TrimWide(CutUtf8ToSjisWidth(name, 40));
        q.SQL.Clear();
        q.SQL.Add("SELECT MAJOR,MINOR1,MINOR2 FROM ACCVERSION WHERE REC=1");
        q.Singleton = true;
        q.Open();
        // With no version row the number is 0, so READ_ONLY is not written.
        const auto version =
            q.Eof() ? 0 : VersionNumber(q.Fields(0).AsInteger(), q.Fields(1).AsInteger(), q.Fields(2).AsInteger());
        q.Close();
        const bool withReadOnly = version >= VersionNumber(12, 0, 0);
        q.SQL.Clear();
        q.SQL.Add(std::string("UPDATE ACCDEF1 SET ENTTEXT=:ENTTEXT,DATALOCK=:DATALOCK") +
                  (withReadOnly ? ",READ_ONLY=:READ_ONLY" : ""));
        q.SQL.Add("WHERE REC=1");
        q.ParamByName("ENTTEXT").SetString(name);
        q.ParamByName("DATALOCK").SetInteger(rec.UpdateLock);
        if (withReadOnly) q.ParamByName("READ_ONLY").SetInteger(rec.ReadOnly);
        q.ExecSQL();
        q.Close();
        guard->Commit();
        // Value is set true only here, after the commit.
        result.Value = true;
    } catch (const db::DbError& e) {
        q.Close();
        result.Add(dm_.DbFailure(e, "TDM.UpdateDataInfomation", kFailed));
    } catch (const std::exception& e) {
        q.Close();
        result.Add(TDM::ErrorDetail(kFailed, e.what(), "TDM.UpdateDataInfomation"));
    }
    // The guard is dropped before the release. The release runs after a failure too, since the
    // data was attached.
    guard.reset();
    result.Take(dm_.AccDatRelease(folder, DataUnmark::Keep, DataListUpdate::Skip));
    return result;
}

AccStatus TDataInfomation::DataFileThere(const std::string& folder) {
    // DataFileKnown lets a caller that already checked skip the disk look.
    if (DataFileKnown) return true;
    // A workstation does not see the server's disk: there, only the server can say.
    if (IsServerRun(dm_.Ctx().RunMode)) return dm_.FileExists(DataFilePath(folder), dm_.Ctx().RunMode);
    std::error_code ec;
    // A filesystem error counts as no file.
    return std::filesystem::is_regular_file(DataFilePath(folder), ec);
}

AccStatus TDataInfomation::IsDataSiyouKengen(const std::string& folder) {
    constexpr const char* kFailed = "データ使用権限の問い合わせに失敗しました。";
    auto& ctx = dm_.Ctx();
    AccStatus result;
    const bool there = result.Take(DataFileThere(folder));
    // A failed look returns its messages without attaching the data.
    if (!result.Messages.empty()) return result;
    // With no data file there is nothing to restrict, so the answer is yes.
    if (!there) return true;
    // Unrestricted selection, or job level 9, grants access without attaching the data.
    if (ctx.OpeSettings.NoRestriction == 1 || ctx.Session.Operator.JobLevel == 9) return true;
    if (!result.Take(dm_.fnAccDatConnected({}, folder, DataMark::Leave))) return result;
    bool granted = false;
    try {
        granted = result.Take(fnGetExistsOpeDefSisetu(dm_));
        if (granted) granted = result.Take(dm_.fnGetAccInfo());
        if (granted) {
            std::optional<TransactionGuard> guard(std::in_place, dm_.IBTransactionDAT);
            auto& q = dm_.IBQACC1;
            q.Close();
            q.SQL.Clear();
            q.SQL.Add("SELECT COUNT(DISTINCT SCODE) AS RECCNT FROM OPDEFSISETU");
            q.SQL.Add("WHERE (OPCODE=:OPCODE) AND (SCODE <> '')");
            q.ParamByName("OPCODE").SetInteger(ctx.Session.Operator.Code);
            const auto own = ReadScalar(q);
            const auto all = ValueOf(q, {"SELECT COUNT(SCODE) AS RECCNT FROM SISETUMST", "WHERE SCODE <> ''"});
            guard->Commit();
            // Access is granted only when the operator holds every non-blank SCODE of SISETUMST.
            // Example: 3 codes held out of 5 leads to the refusal below.
            granted = own == all;
        }
        if (!granted) {
            result.Add(
                RefusalOf("このデータを扱う権限がありません、他のデータを選択して下さい。",
                          "権限を付与するには管理者でログインし、「オペレータ登録」より[選択中のデータを処理します]に"
                          "チェックを入れて下さい。"));
        }
    } catch (const db::DbError& e) {
        dm_.IBQACC1.Close();
        result.Add(dm_.DbFailure(e, "TDataInfomation.IsDataSiyouKengen", kFailed));
        granted = false;
    } catch (const std::exception& e) {
        dm_.IBQACC1.Close();
        result.Add(TDM::ErrorDetail(kFailed, e.what(), "TDataInfomation.IsDataSiyouKengen"));
        granted = false;
    }
    // The data is released on every path that got past attaching, and Value carries the final
    // answer.
    result.Take(dm_.AccDatRelease(folder, DataUnmark::Keep, DataListUpdate::Skip));
    result.Value = granted;
    return result;
}

AccStatus TDataInfomation::IsDataPasswordAuth(const std::string& folder, const DataPasswordSupply& supply,
                                              const DataPasswordQuestion& ask, bool handOver) {
    constexpr const char* kFailed = "データのパスワード認証に失敗しました。";
    constexpr const char* kMismatch = "このデータに設定されている「パスワード」と一致しませんでした。";
    auto& ctx = dm_.Ctx();
    AccStatus result;
    const bool there = result.Take(DataFileThere(folder));
    if (!result.Messages.empty()) return result;
    if (!there) return true;
    if (!result.Take(dm_.fnAccDatConnected({}, folder, DataMark::Leave))) return result;
    bool ok = false;
    try {
        if (result.Take(dm_.fnGetAccInfo())) {
            // Entries are compared after wide trimming on both sides, so surrounding blanks in the
            // entry or in the stored password do not matter.
            const auto password = TrimWide(ctx.AccInf.DataPassword);
            // An unreadable stored password is refused outright rather than treated as empty.
            if (ctx.AccInf.DataPasswordUnreadable) {
                result.Add(RefusalOf(kDataPasswordUnreadableText, "他のデータを選択して下さい。"));
            } else if (password.empty()) {
                ok = true;
            } else if (!supply.Interactive) {
                // One try without a window: a wrong password is not guessed at again.
                if (!supply.Given) {
                    result.Add(RefusalOf("このデータにはパスワードが設定されています。\r" + folder, supply.HowToGive));
                } else {
                    ok = TrimWide(*supply.Given) == password;
                    if (!ok) result.Add(RefusalOf(std::string(kMismatch) + "\r" + folder, supply.HowToGive));
                }
            } else {
                // The input box is a dialogue of its own: what came before it is told first.
                AccMessages before;
                // The messages gathered so far go to the first question instead of being returned.
                // Without ask they stay in result.
                if (ask) std::swap(before, result.Messages);
                InputRequest request;
                request.caption = "パスワードの確認";
                request.prompt = "パスワードを入力して下さい。";
                request.hint =
                    "パスワード(英数字8文字以内)を入力し、[OK]ボタンを押して下さい。"
                    "3回続けて失敗すると「データ選択」画面に戻ります。";
                request.maxLength = 8;
                request.secret = true;
                // Up to three entries are asked for, and a cancel ends the loop. Without ask no
                // entry is made, and the mismatch refusal follows.
                for (int attempt = 0; attempt < 3 && !ok && ask; ++attempt) {
                    auto entry = ask(before, request);
                    before.clear();
                    if (!entry) break;
                    ok = TrimWide(*entry) == password;
                    // After a wrong entry the prompt changes and is marked as an alert for the
                    // next try.
                    request.prompt = "正しいパスワードを入力して下さい。";
                    request.promptAlert = true;
                }
                if (!ok) result.Add(RefusalOf(kMismatch, "他のデータを選択して下さい。"));
            }
        }
    } catch (const db::DbError& e) {
        result.Add(dm_.DbFailure(e, "TDataInfomation.IsDataPasswordAuth", kFailed));
        ok = false;
    } catch (const std::exception& e) {
        result.Add(TDM::ErrorDetail(kFailed, e.what(), "TDataInfomation.IsDataPasswordAuth"));
        ok = false;
    }
    // The attachment is handed over only on success and only when handOver is set; otherwise it is
    // released.
    if (ok && handOver)
        dm_.HandOverAttachment();
    else
        result.Take(dm_.AccDatRelease(folder, DataUnmark::Keep, DataListUpdate::Skip));
    result.Value = ok;
    return result;
}

}  // namespace rendo
