#include "support/schema_fixture.h"

#include <filesystem>

#include "db/reference_schema.h"

namespace rendo::test {

std::string MakeSystemDatabase(const std::string& folder, bool optionalColumns, const std::string& fileName) {
    std::filesystem::create_directories(folder);
    const std::string path = (std::filesystem::path(folder) / fileName).string();
    db::CreateSystemDatabase(path, kTestDbUser, "", optionalColumns);
    return path;
}

std::string MakeCompanyDatabase(const std::string& folder, bool optionalColumns, const std::string& fileName) {
    std::filesystem::create_directories(folder);
    const std::string path = (std::filesystem::path(folder) / fileName).string();
    db::CreateCompanyDatabase(path, kTestDbUser, "", optionalColumns);
    return path;
}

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

}  // namespace rendo::test
