#pragma once
// The data module: connections to the system database, the company database and the
// file-manager database, their transactions and reusable queries, the server file operations
// and the one place a database error is put into words.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "acc/records/acc_result.h"
#include "db/database.h"
#include "platform/run_mode.h"

namespace rendo {

struct AppContext;
struct TACCINF;
struct DataListFolderIndex;
struct AccRegRows;

// Whether connecting to a company database also marks the data in use.
enum class DataMark { Leave, InUse };
// Whether releasing a company database also clears its in-use mark.
enum class DataUnmark { Keep, Clear };
// Whether releasing copies the data's facts into its data-list row.
enum class DataListUpdate { Skip, Update };

// Values the data module takes from start-up (application information, process settings).
// The file names start as the product settings give them (these defaults when empty).
struct TDMSettings {
    std::string DataDefFile = "ovaccdef.fdb";  // system database file name
    std::string DataFile = "ovacc.fdb";        // company database file name
    std::string SerialText;                    // "Serial=" of the error log
    std::string AppVersionText;                // "AppVer=" of the error log
    std::string DataPasswordKey;               // key of the registry's scrambled data password
};

// Steps other parts of the program plug in. Unset hooks do nothing.
struct TDMHooks {
    // After fnAccDatConnected connected with DataMark::InUse: mark the data in use.
    // Failed when the mark could not be written: the connection is then given up.
    std::function<AccStatus(const std::string& host, const std::string& folder)> MarkDataInUse;
    // After a failed connection (not an I/O error): VerifyData(host, folder, force, silent).
    std::function<int(const std::string& host, const std::string& folder, bool force, bool silent)> VerifyData;
    // AccDatRelease's information-file and data-list steps, run while the data is still connected.
    // Failed when the in-use mark could not be removed.
    std::function<AccStatus(const std::string& folder, bool unmark, bool updateList)> ReleaseData;
    // Asked once the process entered the fatal state (lost network, consistency check).
    std::function<void()> Terminate;
};

// The operation a failed attachment of the company database is reported under.
inline constexpr const char* kDatConnectOperation = "TDM.fnAccDatConnected";

class TDM {
public:
    explicit TDM(AppContext& ctx);
    ~TDM();
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    AppContext& Ctx() const { return ctx_; }
    TDMSettings Settings;
    TDMHooks Hooks;

    // Components, named as the rest of the program knows them.
    db::Database IBDatabaseDEF;
    db::Transaction IBTransactionDEF;  // read_committed, rec_version, nowait
    db::Database IBDatabaseDAT;
    db::Transaction IBTransactionDAT;    // read_committed, rec_version, nowait
    db::Transaction IBTransactionDATSS;  // concurrency, nowait (a snapshot)
    db::Query IBQSysDefGet;
    db::Query IBQSysDefPut;
    db::Query IBQACC1;
    db::Query IBQACC2;
    // The registry lookup, prepared once per attachment: a data's reads look up dozens of keys.
    db::Query IBQAccReg;
    db::Query QueryDef;
    db::Statement IBSQLDEF;
    db::Database IBFileMan;
    db::Transaction IBTransFileMan;  // read_committed, rec_version, nowait
    db::Query IBQueryFileMan;
    db::Statement IBSQLFileMan;

    static constexpr const char* kFileManFile = "ovfileman.fdb";

    // The count of corrected and deleted journal lines taken when this process marked the data
    // of Folder in use; the later steps reuse it while the mark is ours (acc/road/data_opening.cpp).
    struct HeldJournalCount {
        std::string Folder;
        std::optional<std::int32_t> Closed;
    } HeldJournal;
    // Data-list rows by folder, read once for the lookups by folder (acc/list/data_list.cpp).
    std::shared_ptr<DataListFolderIndex> FolderIndex;
    // Registry texts read through the company database's attachment (acc/acc_registry.cpp).
    std::shared_ptr<AccRegRows> AccRegCache;

    // "host:folder/file" for a remote server (not stand-alone, host neither empty nor "127.0.0.1"),
    // else the local path "folder/file". In client mode a local path still goes to the server
    // on this computer (db::Database::LocalServer), never to the embedded engine.
    static std::string ConnectionString(RunMode runMode, const std::string& host, const std::string& folder,
                                        const std::string& file);
    std::string ConnectionString(const std::string& host, const std::string& folder, const std::string& file) const;
    // Server name of the validation and server-properties services: none (local) in stand-alone,
    // else the host, "localhost" when it is empty.
    std::string ServiceHost(const std::string& host) const;

    // Connections. Empty host: ServerName; empty folder: the folder of the company data connected last.
    // A failed connection comes back with its message for the caller to show. The system database:
    // OpenAccDef lets the error reach the caller, who words it (the logon).
    AccStatus fnAccDefConnected(const std::string& host);
    bool OpenAccDef(const std::string& host);
    AccStatus fnAccDatConnected(const std::string& host, const std::string& folder, DataMark mark);
    // The company database stays attached for the next fnAccDatConnected of the same data, which
    // takes it over instead of attaching again: the engine would otherwise drop the database at
    // the detach and build it anew. Any other connection or release detaches it as usual.
    void HandOverAttachment();
    // The last fnAccDatConnected took over a handed-over attachment: the company information
    // read just before it (Ctx().AccInf) is the data's.
    bool TookOverAttachment() const { return tookOver_; }
    // Ends the read transactions left open on the server for the next step: a face calls it when
    // it waits for the operator, since an open transaction holds back the server's garbage
    // collection for everybody.
    void EndRestingReads();
    // The company database is attached only for the connection that is to take it over: no data
    // is open yet.
    bool HoldsHandedOver() const { return !handedOver_.empty() && IBDatabaseDAT.Connected(); }
    // Failed when the in-use mark stays (the data is disconnected all the same).
    AccStatus AccDatRelease(const std::string& folder, DataUnmark unmark, DataListUpdate updateList);
    // A failure of the server to say whether the file is there comes back with its box.
    AccStatus fnFileManConnected(const std::string& host);
    // Whether others are attached to the database (kind 0 the system database, else the company
    // data); false as well when that cannot be asked.
    AccResult<bool> AccDatInConnection(int kind, const std::string& host, bool keepConnection,
                                       const std::string& folder);
    // The same question asked on the company database this module has attached: attachments other
    // than ours. False when none is attached or the question fails.
    AccResult<bool> AccDatInUseByOthers();
    AccStatus AccDatDropDatabase(const std::string& host, const std::string& folder);
    const std::string& DatFolder() const { return datFolder_; }

    // File operations on the database server: "FEXIST", "FCOPY", "FDEL", "DEXIST", "MKDIR", "RMDIR"
    // (any letter case). Other words, an empty path, or FCOPY without a second path: false.
    AccStatus ServerFileOperation(const std::string& mode, const std::string& path1, const std::string& path2);
    // By run mode: stand-alone the local disk, client and third mode the server, other values false.
    // A failure of the server comes back with its box.
    AccStatus DExist(const std::string& path, RunMode runMode);
    AccStatus MkDir(const std::string& path, RunMode runMode);
    AccStatus RmDir(const std::string& path, RunMode runMode);
    AccStatus FileExists(const std::string& path, RunMode runMode);
    // FileExists of each path; in the client modes the server is asked about a batch of paths in
    // one statement instead of a round trip each. A failure is told once and counts as absent.
    AccResult<std::vector<bool>> FilesExist(const std::vector<std::string>& paths, RunMode runMode);
    AccStatus FDel(const std::string& path, RunMode runMode);
    AccStatus FCopy(const std::string& from, const std::string& to, RunMode runMode);
    AccStatus FMove(const std::string& from, const std::string& to, RunMode runMode);
    // The path itself when the server cannot say.
    AccResult<std::string> ServerLongToShortFileName(const std::string& longPath, RunMode runMode);

    // Company information into Ctx().AccInf.
    AccStatus fnGetAccInfo();

    // A database error put into words, where it happened: the log lines, the run's fatal state
    // with the request to end, and the box for the user. The box is the message with the error's
    // details; the lost connection's own text when the run must end; none when the message is
    // empty (logged only) or the end was told already.
    AccMessage DbFailure(const db::DbError& error, const std::string& operation, const std::string& message);
    // A failed operation: a database error as DbFailure, any other error as the error box with its
    // text as the details.
    AccMessage Failure(const std::exception& error, const std::string& operation, const std::string& message);
    // Error box: the message, and after two line breaks "[詳細情報]" and the details when given.
    static AccMessage ErrorDetail(const std::string& message, const std::string& details,
                                  const std::string& operation = {});

private:
    std::string handedOver_;  // the connection of the attachment kept by HandOverAttachment
    bool tookOver_ = false;
    void SetConnectionParams(db::Database& db, const std::string& connection) const;
    std::string LoggedDatabaseName() const;

    AppContext& ctx_;
    bool inUseRightReported_ = false;
    AccResult<bool> OthersAttached(db::Database& attached);
    std::string datFolder_;
};

}  // namespace rendo
