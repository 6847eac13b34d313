/*
 * TDM holds three Firebird connections (the system database, the company data and the file manager
 * database), each with its own transactions and queries. It opens, hands over, releases and drops
 * these connections, and it asks whether other attachments use a database. Disk operations run on
 * the local file system in stand-alone mode; in server modes they go through stored procedures on
 * the system database, which is connected for the call when needed. Every database error goes
 * through DbFailure, which logs it and turns it into a message. DbFailure also decides whether the
 * run is fatal, through ctx_.DbFatal and the run-wide ctx_.RunFatal flag that other threads share.
 */
#include "acc/store/data_module.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "acc/records/app_context.h"
#include "acc/records/error_explanations.h"
#include "acc/store/transaction_guard.h"
#include "env/local_settings.h"
#include "platform/date_time.h"
#include "platform/text_case.h"
#include "platform/text_trim.h"

namespace rendo {
namespace {

namespace fs = std::filesystem;

// A host equal to this counts as no host in ConnectionString: the path is used without a "host:"
// prefix.
constexpr const char* kLocalHost = "127.0.0.1";
constexpr const char* kDefConnectFailed = "システムデータベースの接続処理に失敗しました。";
constexpr const char* kDatConnectFailed =
    "ユーザーデータベースの接続処理に失敗しました。\rDBファイルが削除、破損 または "
    "使用中の可能性がありますので接続パスを確認して下さい。";
constexpr const char* kInUseFailed = "データベースの使用情報の取得に失敗しました。";
constexpr const char* kInUseRightMissing =
    "データベースの使用情報の取得に失敗しました。\rデータベースユーザーに他のユーザーの接続を見る権限がありません。"
    "\rサーバーの管理者に、このユーザーをデータベースの所有者にするか、データベース内で RDB$ADMIN "
    "へマッピングするよう依頼して下さい。"
    "\r権限が与えられるまで、他のデータベースユーザーが使用中のデータは使用中として扱われません。";
constexpr const char* kLongToShortFailed = "サーバーからのファイル名の変換(LongToShort)に失敗しました。";
constexpr const char* kFileOperationFailed = "サーバー上のファイル操作に失敗しました。";
constexpr const char* kDropFailed = "データベースの削除に失敗しました。";
constexpr const char* kRestartText =
    "\r\r[OK]ボタンを押すとアプリケーションの終了処理に入ります。（[OK]後、何回かメッセージが表示される場合があります）"
    "\rアプリケーションが終了しましたら再起動して下さい。\r";
constexpr const char* kNetworkLostText =
    "何らかの原因でネットワークが物理的に切断されている か Firebirdサービス(RDBMS)との通信が切断されました。";
// Added only to fatal messages, and only in stand-alone mode (see DbFailure).
constexpr const char* kSharedDataNote = "\r※注意 共有サーバーのデータ利用時は自動保管されません。\r";

// Replaces the transaction's whole parameter list, so calling it twice does not add to the old
// words.
void SetTransactionParams(db::Transaction& tr, std::initializer_list<const char*> words) {
    tr.Params.Clear();
    for (const char* w : words) tr.Params.Add(w);
}

// Firebird's text spans several lines; the log keeps one line per record.
std::string OneLine(std::string s) {
    // Each CR or LF becomes one space, so the length stays the same.
    for (char& c : s)
        if (c == '\n' || c == '\r') c = ' ';
    return s;
}

// Only into a regular file: opening a FIFO put there for writing would wait for a reader.
void AppendFile(const std::string& path, const std::string& text, bool append) {
    // O_NONBLOCK keeps open from waiting on a FIFO. A file that cannot be opened is skipped
    // without any report, and a new file's mode 0666 is still reduced by the umask.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (append ? O_APPEND : 0),
                          0666);
    if (fd < 0) return;
    struct stat st {};
    // Anything that is not a regular file (FIFO, device, directory) is opened but never written or
    // truncated.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // With append false the file is first truncated, so it ends up holding only this text.
        // DbFailure uses that to keep the last error in the .txt file and every error in the .log
        // file.
        if (append || ::ftruncate(fd, 0) == 0) {
            std::string_view rest = text;
            // Partial writes go on from where they stopped and EINTR is retried. Any other error,
            // or a zero-length write, stops the loop and the rest of the text is lost.
            while (!rest.empty()) {
                const ssize_t n = ::write(fd, rest.data(), rest.size());
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                rest.remove_prefix(static_cast<std::size_t>(n));
            }
        }
    }
    ::close(fd);
}

// Over TCP a dead server shows as a failed read or write, or as a connection shut down; those end
// the process like the network error, unless the shutdown is this process's own.
bool ConnectionLost(const db::DbError& error) {
    switch (error.GdsCode()) {
        case db::kNetworkError:
        case db::kNetworkRead:
        case db::kNetworkWrite:
            return true;
        // A shutdown that this client started itself (db::ClientShuttingDown) is not a lost
        // server.
        case db::kConnectionShutdown:
            return !db::ClientShuttingDown();
        default:
            return false;
    }
}

}  // namespace

// The DEF queries run on IBTransactionDEF, and the ACC and AccReg queries run on IBTransactionDAT.
// The file manager query and statement run on IBTransFileMan. IBTransactionDATSS shares the
// company database, but no query here is bound to it.
TDM::TDM(AppContext& ctx)
    : IBTransactionDEF(IBDatabaseDEF),
      IBTransactionDAT(IBDatabaseDAT),
      IBTransactionDATSS(IBDatabaseDAT),
      IBQSysDefGet(IBDatabaseDEF, IBTransactionDEF),
      IBQSysDefPut(IBDatabaseDEF, IBTransactionDEF),
      IBQACC1(IBDatabaseDAT, IBTransactionDAT),
      IBQACC2(IBDatabaseDAT, IBTransactionDAT),
      IBQAccReg(IBDatabaseDAT, IBTransactionDAT),
      QueryDef(IBDatabaseDEF, IBTransactionDEF),
      IBSQLDEF(IBDatabaseDEF, IBTransactionDEF),
      IBTransFileMan(IBFileMan),
      IBQueryFileMan(IBFileMan, IBTransFileMan),
      IBSQLFileMan(IBFileMan, IBTransFileMan),
      ctx_(ctx) {
    // The company database gets no default transaction here; its queries name their transaction
    // explicitly.
    IBDatabaseDEF.DefaultTransaction = &IBTransactionDEF;
    IBFileMan.DefaultTransaction = &IBTransFileMan;
    SetTransactionParams(IBTransactionDEF, {"read_committed", "rec_version", "nowait"});
    SetTransactionParams(IBTransactionDAT, {"read_committed", "rec_version", "nowait"});
    // "concurrency" gives a snapshot that sees the data as it was when the transaction started.
    // The other three are read-committed and see each commit as it happens.
    SetTransactionParams(IBTransactionDATSS, {"concurrency", "nowait"});
    SetTransactionParams(IBTransFileMan, {"read_committed", "rec_version", "nowait"});
    // Over a slow line every start and commit is a round trip: reads share one transaction.
    for (db::Transaction* t : {&IBTransactionDEF, &IBTransactionDAT, &IBTransFileMan}) t->KeepReadsOpen = true;
    // The data module is made after the application information was read.
    if (!ctx_.Prd.PrdDataDefFile.empty()) Settings.DataDefFile = ctx_.Prd.PrdDataDefFile;
    // Product settings override the file names only when given; an empty name keeps the default in
    // Settings.
    if (!ctx_.Prd.PrdDataFile.empty()) Settings.DataFile = ctx_.Prd.PrdDataFile;
    Settings.DataPasswordKey = ctx_.Tool.DataPasswordKey;
    // Registers itself in the context; the destructor clears the pointer only if it still points
    // here.
    ctx_.DM = this;
}

// Teardown order: close the queries, roll back every transaction (uncommitted work is discarded),
// then close the databases. Errors from closing or rolling back are swallowed so the rest still
// runs.
TDM::~TDM() {
    for (db::Query* q :
         {&IBQSysDefGet, &IBQSysDefPut, &IBQACC1, &IBQACC2, &QueryDef, &IBSQLDEF, &IBQueryFileMan, &IBSQLFileMan}) {
        try {
            q->Close();
        } catch (const std::exception&) {
        }
    }
    for (db::Transaction* t : {&IBTransactionDEF, &IBTransactionDAT, &IBTransactionDATSS, &IBTransFileMan}) {
        try {
            t->Rollback();
        } catch (const std::exception&) {
        }
    }
    IBDatabaseDAT.Close();
    IBFileMan.Close();
    IBDatabaseDEF.Close();
    if (ctx_.DM == this) ctx_.DM = nullptr;
}

std::string TDM::ConnectionString(RunMode runMode, const std::string& host, const std::string& folder,
                                  const std::string& file) {
    if (runMode != RunMode::StandAlone && !host.empty() && host != kLocalHost) return host + ":" + folder + "/" + file;
    return folder + "/" + file;
}

// Empty in stand-alone mode; otherwise the host, or "localhost" when none is given.
std::string TDM::ServiceHost(const std::string& host) const {
    if (ctx_.RunMode == RunMode::StandAlone) return {};
    return host.empty() ? "localhost" : host;
}

std::string TDM::ConnectionString(const std::string& host, const std::string& folder, const std::string& file) const {
    return ConnectionString(ctx_.RunMode, host, folder, file);
}

// Params are cleared first so that reconnecting with other settings does not pile up duplicate
// user or password entries.
void TDM::SetConnectionParams(db::Database& db, const std::string& connection) const {
    db.SQLDialect = 3;
    db.Params.Clear();
    db.DatabaseName = connection;
    // In client mode even a path on this computer is the server's to open.
    db.LocalServer = ctx_.RunMode != RunMode::StandAlone;
    db.Params.Add("user_name=" + ctx_.SysDef.DbUser);
    db.Params.Add("password=" + ctx_.SysDef.DbPassword);
    db.Params.Add("lc_ctype=SJIS_0208");
}

// An empty host falls back to the configured server name. When the system database is already
// connected, the host is ignored and no new connection is made. Open errors propagate to the
// caller.
bool TDM::OpenAccDef(const std::string& host) {
    const std::string h = host.empty() ? ctx_.SysDef.ServerName : host;
    if (IBDatabaseDEF.Connected()) return true;
    SetConnectionParams(IBDatabaseDEF, ConnectionString(h, ctx_.SysDef.SysDir, Settings.DataDefFile));
    IBDatabaseDEF.Open();
    return IBDatabaseDEF.Connected();
}

// Wraps OpenAccDef: the bool becomes the status, and an exception becomes a failure message
// instead of escaping.
AccStatus TDM::fnAccDefConnected(const std::string& host) {
    try {
        return OpenAccDef(host);
    } catch (const std::exception& e) {
        return {false, {Failure(e, "TDM.fnAccDefConnected", kDefConnectFailed)}};
    }
}

// An empty folder reuses the folder of the previous call, and the folder chosen here becomes that
// default for later calls.
AccStatus TDM::fnAccDatConnected(const std::string& host, const std::string& folder, DataMark mark) {
    const std::string h = host.empty() ? ctx_.SysDef.ServerName : host;
    const std::string f = folder.empty() ? datFolder_ : folder;
    datFolder_ = f;
    auto disconnect = [this] {
        IBQACC1.Close();
        IBQACC2.Close();
        IBTransactionDAT.Rollback();
        IBTransactionDATSS.Rollback();
        IBDatabaseDAT.Close();
    };
    const std::string connection = ConnectionString(h, f, Settings.DataFile);
    // Take-over applies only when HandOverAttachment recorded exactly this connection string and
    // the attachment is still up. In that case the queries are closed and the transactions rolled
    // back, but the attachment is kept rather than closed and reopened.
    const bool takeOver = !handedOver_.empty() && handedOver_ == connection && IBDatabaseDAT.Connected();
    // Cleared before anything can fail, so a recorded hand-over serves at most one connect call.
    handedOver_.clear();
    tookOver_ = false;
    AccStatus result;
    try {
        if (takeOver) {
            IBQACC1.Close();
            IBQACC2.Close();
            IBTransactionDAT.Rollback();
            IBTransactionDATSS.Rollback();
        } else {
            disconnect();
            SetConnectionParams(IBDatabaseDAT, connection);
            IBDatabaseDAT.Open();
        }
        // The hook runs only when marking is asked for and a hook is installed. If it fails, the
        // data is disconnected and the hook's messages are returned.
        if (mark == DataMark::InUse && Hooks.MarkDataInUse && !result.Take(Hooks.MarkDataInUse(h, f))) {
            // Unmarked data is not used: another program would take it as free.
            disconnect();
            return result;
        }
        // Tells later code that the existing attachment was reused rather than opened anew.
        tookOver_ = takeOver && IBDatabaseDAT.Connected();
        result.Value = IBDatabaseDAT.Connected();
        return result;
    } catch (const db::DbError& e) {
        try {
            disconnect();
        } catch (const std::exception&) {
        }
        result.Value = false;
        result.Add(DbFailure(e, kDatConnectOperation, kDatConnectFailed));
        // A file that cannot even be opened says nothing about damage; once the process is
        // ending nothing more is checked.
        if (e.GdsCode() != db::kIoError && !ctx_.DbFatal && Hooks.VerifyData) Hooks.VerifyData(h, f, false, true);
        return result;
    } catch (const std::exception& e) {
        try {
            disconnect();
        } catch (const std::exception&) {
        }
        result.Value = false;
        result.Add(ErrorDetail(kDatConnectFailed, e.what(), kDatConnectOperation));
        return result;
    }
}

// Covers all three databases whose transactions were set to KeepReadsOpen in the constructor.
void TDM::EndRestingReads() {
    for (db::Database* d : {&IBDatabaseDEF, &IBDatabaseDAT, &IBFileMan}) d->EndRestingReads();
}

// Leaves the company data attached and records its connection string. The next fnAccDatConnected
// call with the same string then reuses the attachment; when nothing is connected, the string is
// empty and no take-over can happen.
void TDM::HandOverAttachment() {
    IBQACC1.Close();
    IBQACC2.Close();
    IBTransactionDAT.Rollback();
    IBTransactionDATSS.Rollback();
    handedOver_ = IBDatabaseDAT.Connected() ? IBDatabaseDAT.DatabaseName : std::string();
}

// Drops any recorded hand-over, so the next connect opens a fresh attachment.
AccStatus TDM::AccDatRelease(const std::string& folder, DataUnmark unmark, DataListUpdate updateList) {
    handedOver_.clear();
    tookOver_ = false;
    const std::string f = folder.empty() ? datFolder_ : folder;
    AccStatus released{true};
    const bool clear = unmark == DataUnmark::Clear;
    const bool update = updateList == DataListUpdate::Update;
    // The release hook runs only when the mark is to be cleared or the list updated. Its database
    // errors become messages; other exceptions are ignored.
    if ((clear || update) && Hooks.ReleaseData) {
        try {
            released = Hooks.ReleaseData(f, clear, update);
        } catch (const db::DbError& e) {
            released.Add(DbFailure(e, "TDM.AccDatRelease", ""));
        } catch (const std::exception&) {
            // Releasing goes on: the data must be disconnected whatever the bookkeeping did.
        }
    }
    // The disconnect runs whatever the hook returned, and errors from closing or rolling back are
    // ignored.
    try {
        IBQACC1.Close();
        IBQACC2.Close();
        IBTransactionDAT.Rollback();
        IBTransactionDATSS.Rollback();
    } catch (const std::exception&) {
    }
    IBDatabaseDAT.Close();
    // Params are cleared so that the user name and password do not stay on the closed database.
    // The next connect sets them again through SetConnectionParams.
    IBDatabaseDAT.Params.Clear();
    return released;
}

// The file's existence is checked first, in the current run mode. If the database is already
// connected, it counts as success without comparing the host. Any exception yields false with no
// message.
AccStatus TDM::fnFileManConnected(const std::string& host) {
    AccStatus result(false);
    try {
        const std::string h = host.empty() ? ctx_.SysDef.ServerName : host;
        if (!result.Take(FileExists(ctx_.SysDef.SysDir + "/" + kFileManFile, ctx_.RunMode))) return result;
        if (IBFileMan.Connected()) {
            result.Value = true;
            return result;
        }
        SetConnectionParams(IBFileMan, ConnectionString(h, ctx_.SysDef.SysDir, kFileManFile));
        IBFileMan.Open();
        result.Value = IBFileMan.Connected();
    } catch (const std::exception&) {
        result.Value = false;
    }
    return result;
}

// kind 0 probes the system database, any other value the company data. A folder made only of
// control characters counts as blank and returns false without touching the server.
AccResult<bool> TDM::AccDatInConnection(int kind, const std::string& host, bool keepConnection,
                                        const std::string& folder) {
    if (TrimControls(folder).empty()) return false;
    const std::string h = host.empty() ? ctx_.SysDef.ServerName : host;
    db::Database& own = kind == 0 ? IBDatabaseDEF : IBDatabaseDAT;
    bool disconnected = false;
    AccResult<bool> result;
    try {
        const std::string file = kind == 0 ? Settings.DataDefFile : Settings.DataFile;
        // Unless the caller keeps it, this process's own attachment to that database is closed
        // during the probe and reopened afterwards with its unchanged params.
        if (!keepConnection && own.Connected()) {
            own.Close();
            disconnected = true;
        }
        // Asked of the database itself: its owner sees every attachment without being an
        // administrator of the whole server.
        db::Database probe;
        SetConnectionParams(probe, ConnectionString(h, folder, file));
        probe.Open();
        const bool others = result.Take(OthersAttached(probe));
        probe.Close();
        if (disconnected) {
            disconnected = false;
            own.Open();
        }
        result.Value = others;
        return result;
    } catch (const db::DbError& e) {
        result.Add(DbFailure(e, "TDM.AccDatInConnection", kInUseFailed));
    } catch (const std::exception& e) {
        result.Add(ErrorDetail(kInUseFailed, e.what(), "TDM.AccDatInConnection"));
    }
    // After a failure, the attachment closed above is reopened so that the caller keeps its
    // connection. The result is still false.
    if (disconnected) {
        try {
            own.Open();
        } catch (const db::DbError& e) {
            result.Add(DbFailure(e, "TDM.AccDatInConnection", kInUseFailed));
        } catch (const std::exception&) {
        }
    }
    result.Value = false;
    return result;
}

// The result is true when the count is above zero. When the database user could not see every
// user's attachments, the missing right is reported only once for this TDM.
AccResult<bool> TDM::OthersAttached(db::Database& attached) {
    const db::OtherAttachments others = db::CountOtherAttachments(attached);
    AccResult<bool> result{others.count > 0};
    if (!others.everyUser && !inUseRightReported_) {
        // Said once; the attachments of the same user still count.
        inUseRightReported_ = true;
        result.Add(ErrorDetail(kInUseRightMissing, "USER=" + ctx_.SysDef.DbUser));
    }
    return result;
}

// Uses the existing company attachment without opening a probe, and returns false when the company
// data is not connected.
AccResult<bool> TDM::AccDatInUseByOthers() {
    if (!IBDatabaseDAT.Connected()) return false;
    try {
        return OthersAttached(IBDatabaseDAT);
    } catch (const db::DbError& e) {
        return {false, {DbFailure(e, "TDM.AccDatInConnection", kInUseFailed)}};
    } catch (const std::exception& e) {
        return {false, {ErrorDetail(kInUseFailed, e.what(), "TDM.AccDatInConnection")}};
    }
}

// Uses the same host and folder defaults as fnAccDatConnected. If this process is attached to the
// same file, it first releases that attachment without clearing the mark or updating the list. It
// then opens a separate attachment just to drop the database.
AccStatus TDM::AccDatDropDatabase(const std::string& host, const std::string& folder) {
    const std::string h = host.empty() ? ctx_.SysDef.ServerName : host;
    const std::string f = folder.empty() ? datFolder_ : folder;
    AccStatus result(false);
    try {
        const std::string connection = ConnectionString(h, f, Settings.DataFile);
        // Our own connection to that file would keep the drop from happening.
        if (IBDatabaseDAT.Connected() && IBDatabaseDAT.DatabaseName == connection)
            result.Take(AccDatRelease(f, DataUnmark::Keep, DataListUpdate::Skip));
        db::Database target;
        SetConnectionParams(target, connection);
        target.Open();
        target.DropDatabase();
        result.Value = true;
    } catch (const std::exception& e) {
        result.Add(Failure(e, "TDM.AccDatDropDatabase", kDropFailed));
    }
    return result;
}

AccStatus TDM::ServerFileOperation(const std::string& mode, const std::string& path1, const std::string& path2) {
    // The mode is case-insensitive: "DExist" becomes "DEXIST". An unknown mode, an empty path, or
    // FCOPY without a target returns false before any connection is made.
    const std::string word = UpperAscii(mode);
    const bool fileOp = word == "FEXIST" || word == "FCOPY" || word == "FDEL";
    const bool dirOp = word == "DEXIST" || word == "MKDIR" || word == "RMDIR";
    if (!fileOp && !dirOp) return false;
    if (path1.empty()) return false;
    if (word == "FCOPY" && path2.empty()) return false;

    bool connectedHere = false;
    AccStatus result;
    try {
        // If the system database has to be connected for this call, it is closed again at the end
        // so the caller's connection state is unchanged.
        if (!IBDatabaseDEF.Connected()) {
            if (!result.Take(fnAccDefConnected(""))) return result;
            connectedHere = true;
        }
        TransactionGuard guard(IBTransactionDEF);
        IBSQLDEF.Close();
        IBSQLDEF.SQL.Clear();
        // File modes go to FILEOPERATION with both paths; directory modes go to DIRECTORYTEST with
        // one path.
        IBSQLDEF.SQL.Add(fileOp ? "SELECT WBOOL FROM FILEOPERATION(:MODE,:FILEPATH1,:FILEPATH2)"
                                : "SELECT WBOOL FROM DIRECTORYTEST(:MODE,:FILEPATH1)");
        IBSQLDEF.ParamByName("MODE").SetString(word);
        IBSQLDEF.ParamByName("FILEPATH1").SetString(path1);
        if (fileOp) IBSQLDEF.ParamByName("FILEPATH2").SetString(path2);
        // A question about the disk changes no table: the reads around it keep their transaction.
        IBSQLDEF.WritesNothing = word == "FEXIST" || word == "DEXIST";
        IBSQLDEF.Open();
        // True only when the procedure returns a row whose WBOOL is 1; no row counts as false.
        result.Value = !IBSQLDEF.Eof() && IBSQLDEF.FieldByName("WBOOL").AsInteger() == 1;
        IBSQLDEF.Close();
        guard.Commit();
    } catch (const std::exception& e) {
        IBSQLDEF.Close();
        result.Add(Failure(e, "TDM.ServerFileOperation", kFileOperationFailed));
        result.Value = false;
    }
    if (connectedHere) IBDatabaseDEF.Close();
    return result;
}

// In modes where IsServerRun is false, apart from stand-alone, this is always false; the same
// holds for the other file helpers below.
AccStatus TDM::DExist(const std::string& path, RunMode runMode) {
    if (runMode == RunMode::StandAlone) {
        std::error_code ec;
        return fs::is_directory(path, ec);
    }
    if (IsServerRun(runMode)) return ServerFileOperation("DExist", path, "");
    return false;
}

AccStatus TDM::MkDir(const std::string& path, RunMode runMode) {
    if (runMode == RunMode::StandAlone) {
        std::error_code ec;
        // create_directory returns false for a directory that already exists, so that case also
        // reports false.
        return !path.empty() && fs::create_directory(path, ec) && !ec;
    }
    if (IsServerRun(runMode)) return ServerFileOperation("MkDir", path, "");
    return false;
}

AccStatus TDM::RmDir(const std::string& path, RunMode runMode) {
    if (runMode == RunMode::StandAlone) {
        std::error_code ec;
        if (path.empty() || !fs::is_directory(path, ec)) return false;
        // fs::remove deletes only an empty directory; a non-empty one gives an error and false.
        return fs::remove(path, ec) && !ec;
    }
    if (IsServerRun(runMode)) return ServerFileOperation("RmDir", path, "");
    return false;
}

AccStatus TDM::FileExists(const std::string& path, RunMode runMode) {
    if (runMode == RunMode::StandAlone) {
        std::error_code ec;
        // A path that names a directory is not a file here.
        return !path.empty() && fs::exists(path, ec) && !fs::is_directory(path, ec);
    }
    if (IsServerRun(runMode)) return ServerFileOperation("FExist", path, "");
    return false;
}

// Outside server modes, each path is checked on its own. In server modes, one statement per batch
// asks for every path in that batch.
AccResult<std::vector<bool>> TDM::FilesExist(const std::vector<std::string>& paths, RunMode runMode) {
    AccResult<std::vector<bool>> result{std::vector<bool>(paths.size(), false)};
    std::vector<bool>& found = result.Value;
    if (!IsServerRun(runMode)) {
        for (std::size_t i = 0; i < paths.size(); ++i) found[i] = result.Take(FileExists(paths[i], runMode));
        return result;
    }
    // The engine allows some 255 streams in one statement; each path is one.
    constexpr std::size_t kBatch = 200;
    bool connectedHere = false;
    try {
        if (!IBDatabaseDEF.Connected()) {
            if (!result.Take(fnAccDefConnected(""))) return result;
            connectedHere = true;
        }
        TransactionGuard guard(IBTransactionDEF);
        for (std::size_t from = 0; from < paths.size(); from += kBatch) {
            const std::size_t to = std::min(paths.size(), from + kBatch);
            IBSQLDEF.Close();
            IBSQLDEF.SQL.Clear();
            IBSQLDEF.SQL.Add("SELECT L.N,F.WBOOL FROM (");
            std::size_t asked = 0;
            for (std::size_t i = from; i < to; ++i) {
                if (paths[i].empty()) continue;
                // Each non-empty path becomes one row carrying its global index N. The result can
                // then be mapped back even though empty paths are skipped and stay false.
                IBSQLDEF.SQL.Add(std::string(asked++ == 0 ? "" : "UNION ALL ") + "SELECT " + std::to_string(i) +
                                 " AS N,CAST(:P" + std::to_string(i) + " AS VARCHAR(500)) AS P FROM RDB$DATABASE");
            }
            // A batch made only of empty paths sends no statement.
            if (asked == 0) continue;
            IBSQLDEF.SQL.Add(") L LEFT JOIN FILEOPERATION('FEXIST',L.P,'') F ON 1=1");
            for (std::size_t i = from; i < to; ++i)
                if (!paths[i].empty()) IBSQLDEF.ParamByName("P" + std::to_string(i)).SetString(paths[i]);
            IBSQLDEF.WritesNothing = true;
            for (IBSQLDEF.Open(); !IBSQLDEF.Eof(); IBSQLDEF.Next()) {
                const auto i = static_cast<std::size_t>(IBSQLDEF.FieldByName("N").AsInteger());
                // An index outside the vector is ignored rather than written past its end.
                if (i < found.size()) found[i] = IBSQLDEF.FieldByName("WBOOL").AsInteger() == 1;
            }
            IBSQLDEF.Close();
        }
        guard.Commit();
    } catch (const std::exception& e) {
        IBSQLDEF.Close();
        result.Add(Failure(e, "TDM.FilesExist", kFileOperationFailed));
        // After any failure, every entry reads false, including those a finished batch had already
        // set.
        std::fill(found.begin(), found.end(), false);
    }
    if (connectedHere) IBDatabaseDEF.Close();
    return result;
}

AccStatus TDM::FDel(const std::string& path, RunMode runMode) {
    if (runMode == RunMode::StandAlone) {
        std::error_code ec;
        // Refuses directories, so only files are deleted.
        if (path.empty() || fs::is_directory(path, ec)) return false;
        return fs::remove(path, ec) && !ec;
    }
    if (IsServerRun(runMode)) return ServerFileOperation("FDel", path, "");
    return false;
}

AccStatus TDM::FCopy(const std::string& from, const std::string& to, RunMode runMode) {
    if (runMode == RunMode::StandAlone) {
        std::error_code ec;
        if (from.empty() || to.empty()) return false;
        // An existing target is overwritten.
        fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
        return !ec;
    }
    if (IsServerRun(runMode)) return ServerFileOperation("FCopy", from, to);
    return false;
}

AccStatus TDM::FMove(const std::string& from, const std::string& to, RunMode runMode) {
    if (runMode == RunMode::StandAlone) {
        std::error_code ec;
        if (from.empty() || to.empty()) return false;
        fs::rename(from, to, ec);
        return !ec;
    }
    if (!IsServerRun(runMode)) return false;
    AccStatus result(false);
    // In server modes a move is a copy followed by a delete. The delete runs only if the copy
    // succeeded; if the delete then fails, the file exists at both paths and the result is false.
    result.Value = result.Take(FCopy(from, to, runMode)) && result.Take(FDel(from, runMode));
    return result;
}

AccResult<std::string> TDM::ServerLongToShortFileName(const std::string& longPath, RunMode runMode) {
    // A path is its own short name on this platform's disks.
    if (!IsServerRun(runMode)) return longPath;
    AccResult<std::string> result{longPath};
    bool connectedHere = false;
    try {
        if (!IBDatabaseDEF.Connected()) {
            if (!result.Take(fnAccDefConnected(""))) return result;
            connectedHere = true;
        }
        TransactionGuard guard(IBTransactionDEF);
        IBSQLDEF.Close();
        IBSQLDEF.SQL.Clear();
        IBSQLDEF.SQL.Add("SELECT SHORTNAME FROM LONGTOSHORTFILENAME(:LONGNAME)");
        IBSQLDEF.ParamByName("LONGNAME").SetString(longPath);
        IBSQLDEF.WritesNothing = true;
        IBSQLDEF.Open();
        if (!IBSQLDEF.Eof()) result.Value = IBSQLDEF.FieldByName("SHORTNAME").AsString();
        IBSQLDEF.Close();
        guard.Commit();
    } catch (const std::exception& e) {
        IBSQLDEF.Close();
        result.Add(Failure(e, "TDM.ServerLongToShortFileName", kLongToShortFailed));
        result.Value = longPath;
    }
    if (connectedHere) IBDatabaseDEF.Close();
    return result;
}

AccMessage TDM::DbFailure(const db::DbError& error, const std::string& operation, const std::string& message) {
    AccMessage failure;
    failure.Operation = operation;
    auto requestTerminate = [this] {
        ctx_.TerminateRequested = true;
        if (Hooks.Terminate) Hooks.Terminate();
    };
    // Once the connection is gone every later error is a consequence: say nothing more, in this
    // context or another thread's of the same run.
    if (ctx_.DbFatal || ctx_.RunFatal->load()) {
        ctx_.DbFatal = true;
        requestTerminate();
        failure.Fatal = true;
        return failure;
    }
    const std::string explanation = FbErrorExplanation(error.GdsCode(), error.SqlCode());
    const TSystemDef& sd = ctx_.SysDef;

    // The log record is two lines: a header (time, computer, operator code, serial, versions,
    // database) and the error line with its codes and the explanation.
    std::string lines = FormatTimestamp(Now()) + "," + sd.ComputerName + "," +
                        std::to_string(ctx_.Session.Operator.Code) + ",Serial=" + Settings.SerialText +
                        ",AppVer=" + Settings.AppVersionText + ",DBName=" + LoggedDatabaseName() +
                        ",DataVer=" + sd.DataVersionText + "\n";
    lines += "Error=" + operation + " [" + std::to_string(error.GdsCode()) + "] (" + std::to_string(error.SqlCode()) +
             ") " + explanation + "," + OneLine(error.Message()) + "\n";
    try {
        // Without a log folder there is nowhere to write (never the file system's root).
        if (!sd.LogDir.empty()) {
            // The .log file accumulates records; the .txt file is rewritten each time and keeps
            // only the latest.
            AppendFile(sd.LogDir + "/ErrFbAccess.log", lines, true);
            AppendFile(sd.LogDir + "/ErrFbAccess.txt", lines, false);
        }
    } catch (const std::exception&) {
        // The message still reaches the user when the log cannot be written.
    }

    std::string text;
    // A lost connection and a consistency-check error are fatal; every other error shows the
    // caller's message.
    if (ConnectionLost(error)) {
        ctx_.DbFatal = true;
        text = std::string(kNetworkLostText) + kRestartText;
    } else if (error.GdsCode() == db::kConsistencyCheck) {
        ctx_.DbFatal = true;
        text = explanation + kRestartText;
    } else {
        text = message;
    }
    // Another thread of the run may have got there first and said it.
    if (ctx_.DbFatal && ctx_.RunFatal->exchange(true)) text.clear();

    failure.Fatal = ctx_.DbFatal;
    if (!text.empty()) {
        if (ctx_.DbFatal) {
            if (ctx_.RunMode == RunMode::StandAlone) text += kSharedDataNote;
            failure.Box.kind = MessageKind::Error;
            failure.Box.buttons = Buttons::Ok;
            failure.Box.text = text;
        } else {
            // A non-fatal error shows the caller's message, followed by the GDS code, the server's
            // message and the explanation.
            failure.Box = ErrorDetail(message, "IBXエラーコード:" + std::to_string(error.GdsCode()) + "\r" +
                                                   error.Message() + "\r" + explanation)
                              .Box;
        }
    }
    if (ctx_.DbFatal) requestTerminate();
    return failure;
}

// With server "srv", the name "srv:/d/a.fdb" stays as it is and "/d/a.fdb" becomes "srv:/d/a.fdb".
// With no server name, the result starts with ":".
std::string TDM::LoggedDatabaseName() const {
    // A remote connection string names its host already.
    const std::string& server = ctx_.SysDef.ServerName;
    const std::string& name = IBDatabaseDAT.DatabaseName;
    if (!server.empty() && name.rfind(server + ":", 0) == 0) return name;
    return server + ":" + name;
}

AccMessage TDM::Failure(const std::exception& error, const std::string& operation, const std::string& message) {
    // Database errors go through DbFailure with its logging and fatal handling; anything else
    // becomes a plain error box.
    if (const auto* dbError = dynamic_cast<const db::DbError*>(&error)) return DbFailure(*dbError, operation, message);
    return ErrorDetail(message, error.what(), operation);
}

AccMessage TDM::ErrorDetail(const std::string& message, const std::string& details, const std::string& operation) {
    AccMessage failure;
    failure.Operation = operation;
    failure.Box.kind = MessageKind::Error;
    failure.Box.buttons = Buttons::Ok;
    failure.Box.text = message;
    // The details follow a blank line and the "[詳細情報]" heading; empty details leave only the
    // message.
    if (!details.empty()) failure.Box.text += "\r\r[詳細情報]\r" + details;
    return failure;
}

}  // namespace rendo
