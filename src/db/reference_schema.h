#pragma once
// The reference schema of the two databases the accounting package creates (the SQL under sql/,
// built into the library), and the functions that make a new database file from it.

#include <string>
#include <string_view>

namespace rendo::db {

class Database;

enum class SchemaScript {
    SystemSchema,
    SystemOptionalColumns,
    SystemSeed,
    SystemOptionalSeed,
    SystemServerProcedures,
    CompanySchema,
    CompanyOptionalColumns,
    CompanySeed,
};

std::string_view ReferenceScript(SchemaScript script);      // the script's text (UTF-8)
std::string_view ReferenceScriptName(SchemaScript script);  // its file name, e.g. "system_schema.sql"

// Run the scripts of one database on a connected, empty database. Without the optional columns the
// database looks like older data (system: version 11.0.0; company: no TEIRITU250 ...).
// serverProcedures declares the file procedures of a data server; the engine that builds the
// database must find their UDR module (rendo_udr), so only a server's system database has them.
void BuildSystemSchema(Database& db, bool optionalColumns = true, bool serverProcedures = false);
void BuildCompanySchema(Database& db, bool optionalColumns = true);

// Create a new database file (default character set SJIS_0208, owned by user) and build it.
// The file must not exist. On any failure the half-made file is dropped and the error rethrown.
void CreateSystemDatabase(const std::string& path, const std::string& user, const std::string& password,
                          bool optionalColumns = true, bool serverProcedures = false);
void CreateCompanyDatabase(const std::string& path, const std::string& user, const std::string& password,
                           bool optionalColumns = true);

}  // namespace rendo::db
