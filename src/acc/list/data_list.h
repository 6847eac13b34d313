#pragma once
// The data list of the system database: reading it in the orders the selection dialog offers,
// keeping its rows in step with the data folders, and the shared server lists.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "acc/list/data_kensaku.h"
#include "acc/records/acc_result.h"
#include "acc/records/data_infomation_rec.h"
#include "acc/records/data_list_rec.h"
#include "db/database.h"
#include "platform/run_mode.h"

namespace rendo {

class TDM;
struct AppContext;

// What ConvLocalPathToSharePath gives back.
struct TSharePath {
    std::string PasName;
    std::int32_t NetDrive = 0;
    std::int32_t KyoyuLock = 0;
};

class TDataSentakuListCtl {
public:
    explicit TDataSentakuListCtl(TDM& dm);

    // Set by the owner from the process-wide RunMode right after creation.
    rendo::RunMode RunMode = rendo::RunMode::StandAlone;
    // Only on the controller of the shared-data selection: ServerExecute works, the data list
    // operations return at once (reads empty, checks true).
    bool ServerList = false;
    // Period texts with era dates ("令和 05/04/01") instead of "2023/04/01"; the operator's
    // setting when the controller is made.
    bool ShowWareki = false;
    // Where the failures of its operations go, in order, for the caller to show: there, or when
    // none is set, kept by the controller until its owner takes them (TakeFailures).
    AccMessages* Failures = nullptr;
    // The failures kept since they were last taken.
    AccMessages TakeFailures() { return std::exchange(kept_, {}); }
    // Set when an operation failed because another attachment was changing the same rows at once.
    bool ConflictMet = false;

    // List filters of Execute.
    std::int32_t ListFilterKind = 0;  // 0 all rows, 1 named rows, 2 blank rows
    std::int32_t NendoFilter = 0;     // used when > 0
    std::string ShougouFilter;        // used when not empty
    // The selection's conditions that the query tests itself (KensakuQueryFilter).
    TDataKensakuRec Conditions;

    // Results of the last Execute / ServerExecute.
    std::int32_t RecCount = 0;
    TDataSentakuRecArray DataSentakuRecArray;
    std::int32_t ChildCount = 0;
    TDataListArray ChildArray;

    bool HasCloudColumn() const { return hasCloud_; }
    bool HasReadOnlyColumn() const { return hasReadOnly_; }
    const std::string& TableName() const { return table_; }
    std::int32_t DataPlace() const { return dataPlace_; }
    const std::string& ServerDrive() const { return serverDrive_; }

    // Place 0 (or stand-alone, or a run mode above 2) is DATALIST; others DATALIST_EX.
    void SetDataPlace(std::int32_t place);

    // Sort kinds: 0 the given order text, 1 list order, 2 name, 3 fiscal year, 4 period,
    // 5 folder, 6 version, 7 code. Kinds 2-7 put the named rows before the blank rows.
    bool Execute(int sharedFilter, int sortKind, const std::string& customOrder, bool descending);
    // Mode 0 reads the server lists of the drive; mode 1 rebuilds them from its folders.
    bool ServerExecute(const std::string& drive, int mode);

    // Mode 0: re-read by REC (children by REC and ROWNO); mode 1: by the row's folder
    // (LocalPath, else PasName). True when the row was found.
    bool GetDataListRecord(int mode, TDataListRec& row);
    bool InsertDataListRecord(const TDataListRec& row);
    bool UpdateDataListRecord(const TDataListRec& row);
    // Deletes later registrations of the same folder (REC above the given one).
    bool DeleteDataListRecord(const std::string& folder, std::int32_t rec);
    TDataListArray GetDataListChildRecord(std::int32_t rec);
    bool UpdateDataListChildRecord(const TDataListRec& child);
    // A child row (ROWNO > 0) alone, or all children of a parent.
    bool DeleteDataListChildRecord(const TDataListRec& row);
    // MAX(REC) + n; 0 after a database error.
    std::int32_t GetDataFolderName(std::int32_t n);
    bool IsDataPathToroku(const std::string& folder);
    TSharePath ConvLocalPathToSharePath(const std::string& localFolder);
    bool GetLocalPathToData(const std::string& folder, TDataListRec& row);

    bool UpdateServerDataListRecord(TDataListRec& row);
    bool UpdateServerDataListChildRecord(const TDataListRec& child);
    bool DeleteServerDataListChildRecord(const TDataListRec& row);

    // A row of a list table by its key.
    struct FolderKey {
        std::int32_t Rec = 0;
        std::int32_t RowNo = 0;
    };

    // The keys of `table`'s rows (in REC order) registered for the folder (upper-cased), as the one
    // pass over the table found them, inside the caller's transaction; none for a folder that pass
    // did not see. A key may be stale: its row is read with the folder as a condition.
    std::optional<std::vector<FolderKey>> KnownFolderKeys(const std::string& table, const std::string& upperFolder);

    // Fills the row from the data's own information (the selection dialog's refresh).
    void SetDataListRecFromInfo(TDataListRec& row, const TDataInfomationRec& info) const;
    // Sub-folder names, leaving out the backup folders.
    static std::vector<std::string> ListSubFolders(const std::string& folder);

    // Copies a released data's facts into its data-list row (AccDatRelease's update-list step).
    // Another workstation releasing at the same moment is waited out a few times; what still fails
    // is handed back.
    static AccMessages UpdateDataListOnRelease(TDM& dm, const std::string& folder, const TDataInfomationRec& rec);
    // How often, and how long between tries, a release's row update meets another's before it fails.
    static constexpr int kReleaseTries = 6;
    static std::chrono::milliseconds ReleaseRetryWait(int failedTries);

private:
    AppContext& Ctx() const;
    std::string MarkColumns(const std::string& prefix = "") const;
    void ReadRow(const db::Query& q, TDataListRec& row) const;
    // Clears `q` and starts a SELECT of every list column from `from`.
    void SelectListColumns(db::Query& q, const char* columns, const std::string& from) const;
    // Appends the rows `q` reads to the parent array.
    void ReadParentRows(db::Query& q);
    // Appends the rows `q` reads to the child array, each also under its parent when there is one.
    void ReadChildRows(db::Query& q);
    template <class Body>
    bool Guarded(const char* operation, const char* message, bool commitOnError, Body&& body);
    void Tell(AccMessage failure);
    void BindGroup(db::Query& q, bool withPlace) const;
    // The group and the server drive the list was last read from.
    void BindServerDrive(db::Query& q) const;
    std::string PlaceFilter() const;
    void BuildKikanText(TDataListRec& row) const;
    // REC and ROWNO (0 for a parent table) of the first row of `table` registered for the folder
    // (upper-cased), inside the caller's transaction; none when no row is.
    std::optional<FolderKey> FindByFolder(db::Query& q, const std::string& table, bool withPlace,
                                          const std::string& upperFolder);
    // The folder index of `table` (its one pass read with `q` when first needed).
    std::map<std::string, std::vector<FolderKey>>& FolderIndexOf(db::Query& q, const std::string& table, bool withPlace);

    TDM& dm_;
    std::string table_ = "DATALIST";
    std::int32_t dataPlace_ = 0;
    std::string serverDrive_;
    bool hasCloud_ = false;
    bool hasReadOnly_ = false;
    db::Statement q1_;
    db::Statement q2_;
    AccMessages kept_;
};

}  // namespace rendo
