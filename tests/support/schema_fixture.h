#pragma once
// Fresh databases built from the reference schema, for tests. Each test adds its own rows. Every kind
// is built once per test process; a test gets a copy.

#include <cstdint>
#include <memory>
#include <string>

#include "db/database.h"

namespace rendo::test {

// The database user the helpers create and connect with (the package's default user; the embedded
// engine does not check passwords).
inline constexpr const char* kTestDbUser = "ORVANE";

// Creates "<folder>/<fileName>" as a system database (optional columns: version 13.0.0 with CLOUD,
// READ_ONLY, MYNUMBER_ADM, SHONIN; without: version 11.0.0) and returns its path.
std::string MakeSystemDatabase(const std::string& folder, bool optionalColumns = true,
                               const std::string& fileName = "ovaccdef.fdb");

// Creates "<folder>/<fileName>" as a company database (the folder is created when missing) and
// returns its path. Without optional columns it has no TEIRITU250, TEIRITU200,
// SYUTOKUKAGAKUCHOSEI, no ACCDEF1 cloud/read-only/... columns and no TUSIN_ID.
std::string MakeCompanyDatabase(const std::string& folder, bool optionalColumns = true,
                                const std::string& fileName = "ovacc.fdb");

// The process's empty reference databases (optional columns), for a demo built from copies.
std::string ReferenceSystemDatabase();
std::string ReferenceCompanyDatabase();

// A connected database object on the file, with the parameters the data module uses
// (user, password, lc_ctype SJIS_0208).
std::unique_ptr<db::Database> OpenDatabase(const std::string& path);

// Executes one statement with UTF-8 literals (fixture rows); commits.
void Exec(db::Database& db, const std::string& sql);

// The first column of the first row of `sql`, read in a transaction of its own on `db`.
std::int64_t QueryInt64(db::Database& db, const std::string& sql);
// As above over a connection of its own to the database file at `path` (a count the program under
// test left behind).
std::int64_t QueryInt64(const std::string& path, const std::string& sql);

}  // namespace rendo::test
