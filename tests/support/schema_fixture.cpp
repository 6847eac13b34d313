/*
 * Gives each test its own copy of a fresh system or company database. The four kinds (system or
 * company, with or without optional columns) are each built at most once per process, on first
 * request, by the reference-schema builders, into one temporary folder that the process owns.
 * Later requests copy that built file, so tests never share or alter the reference itself. The
 * connection and query helpers open files with the user and parameters the tests rely on.
 */
#include "support/schema_fixture.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <stdexcept>

#include "db/reference_schema.h"

namespace rendo::test {
namespace {

namespace fs = std::filesystem;

// Each kind of reference database is built once per test process and copied for every test that
// asks for one: building takes a second or more, a copy a few milliseconds.
class ReferenceFiles {
public:
    ReferenceFiles() : owner_(::getpid()) {}
    ~ReferenceFiles() {
        // A forked child that exits normally must not take the parent's files with it.
        if (folder_.empty() || ::getpid() != owner_) return;
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    ReferenceFiles(const ReferenceFiles&) = delete;
    ReferenceFiles& operator=(const ReferenceFiles&) = delete;

    // The mutex covers both the lazy folder creation and the build, so two threads asking for the
    // same kind build it once.
    std::string Get(bool system, bool optionalColumns) {
        const std::lock_guard lock(mutex_);
        // The cached path is indexed by [system][optionalColumns]; an empty entry means that kind
        // is not built yet.
        std::string& path = paths_[system ? 1 : 0][optionalColumns ? 1 : 0];
        if (path.empty()) {
            if (folder_.empty()) {
                std::string pattern = (fs::temp_directory_path() / "rendo-reference-XXXXXX").string();
                if (::mkdtemp(pattern.data()) == nullptr)
                    throw std::runtime_error("cannot create a temporary folder: " + pattern);
                folder_ = pattern;
            }
            // For example, system with optional columns off becomes "<folder>/system-11.fdb", and
            // company with them on becomes "company-13.fdb".
            const std::string file = (fs::path(folder_) / ((system ? "system" : "company") +
                                                           std::string(optionalColumns ? "-13.fdb" : "-11.fdb")))
                                         .string();
            if (system)
                db::CreateSystemDatabase(file, kTestDbUser, "", optionalColumns);
            else
                db::CreateCompanyDatabase(file, kTestDbUser, "", optionalColumns);
            // The path is stored only after the build returns, so a build that throws is tried
            // again on the next call.
            path = file;
        }
        return path;
    }

private:
    const pid_t owner_;
    std::mutex mutex_;
    std::string folder_;
    std::string paths_[2][2];
};

// A function-local static is built on first use and destroyed at normal exit, which is when the
// destructor removes the folder.
ReferenceFiles& References() {
    static ReferenceFiles files;
    return files;
}

std::string CopyReference(bool system, bool optionalColumns, const std::string& folder, const std::string& fileName) {
    fs::create_directories(folder);
    const std::string path = (fs::path(folder) / fileName).string();
    // With default options copy_file throws if the target already exists, so each file name can be
    // made only once per folder.
    fs::copy_file(References().Get(system, optionalColumns), path);
    return path;
}

}  // namespace

std::string MakeSystemDatabase(const std::string& folder, bool optionalColumns, const std::string& fileName) {
    return CopyReference(true, optionalColumns, folder, fileName);
}

std::string MakeCompanyDatabase(const std::string& folder, bool optionalColumns, const std::string& fileName) {
    return CopyReference(false, optionalColumns, folder, fileName);
}

std::string ReferenceSystemDatabase() { return References().Get(true, true); }
std::string ReferenceCompanyDatabase() { return References().Get(false, true); }

std::unique_ptr<db::Database> OpenDatabase(const std::string& path) {
    auto db = std::make_unique<db::Database>();
    db->DatabaseName = path;
    db->Params.Add(std::string("user_name=") + kTestDbUser);
    db->Params.Add("password=");
    db->Params.Add("lc_ctype=SJIS_0208");
    db->Open();
    return db;
}

void Exec(db::Database& db, const std::string& sql) { db.ExecuteImmediate(sql); }

// The connection lives only for this call and closes when the returned pointer goes out of scope.
std::int64_t QueryInt64(const std::string& path, const std::string& sql) {
    auto db = OpenDatabase(path);
    return QueryInt64(*db, sql);
}

std::int64_t QueryInt64(db::Database& db, const std::string& sql) {
    db::Transaction tr(db);
    tr.StartTransaction();
    db::Query q(db, tr);
    q.SQL.Add(sql);
    q.Open();
    // Only the first row is read, so the statement should yield a single value, such as a COUNT.
    const auto n = q.Fields(0).AsInt64();
    q.Close();
    tr.Commit();
    return n;
}

}  // namespace rendo::test
