/*
 * Makes the two reference databases from SQL scripts linked into the library. Each SchemaScript
 * maps to a text and a file name; the Build functions run those scripts in a fixed order on an
 * already connected database. The Create functions make a new file and build it through
 * CreateAndBuild. For a local path, CreateAndBuild switches synchronous writes off while building
 * and back on afterwards, and it drops the file if building fails.
 */
#include "db/reference_schema.h"

#include <firebird/Interface.h>

#include <functional>

#include "db/database.h"
#include "db/fb_common.h"
#include "db/sql_script.h"

namespace rendo::db {

namespace embedded_sql {
// Each script is given as a pointer plus a byte count, so its view is taken from the count, not
// from a terminator.
extern const char system_schema_sql[];
extern const std::size_t system_schema_sql_size;
extern const char system_optional_columns_sql[];
extern const std::size_t system_optional_columns_sql_size;
extern const char system_seed_sql[];
extern const std::size_t system_seed_sql_size;
extern const char system_optional_seed_sql[];
extern const std::size_t system_optional_seed_sql_size;
extern const char system_server_procedures_sql[];
extern const std::size_t system_server_procedures_sql_size;
extern const char company_schema_sql[];
extern const std::size_t company_schema_sql_size;
extern const char company_optional_columns_sql[];
extern const std::size_t company_optional_columns_sql_size;
extern const char company_seed_sql[];
extern const std::size_t company_seed_sql_size;
}  // namespace embedded_sql

// A value outside the listed cases yields an empty view.
std::string_view ReferenceScript(SchemaScript script) {
    using namespace embedded_sql;
    switch (script) {
    case SchemaScript::SystemSchema: return {system_schema_sql, system_schema_sql_size};
    case SchemaScript::SystemOptionalColumns: return {system_optional_columns_sql, system_optional_columns_sql_size};
    case SchemaScript::SystemSeed: return {system_seed_sql, system_seed_sql_size};
    case SchemaScript::SystemOptionalSeed: return {system_optional_seed_sql, system_optional_seed_sql_size};
    case SchemaScript::SystemServerProcedures:
        return {system_server_procedures_sql, system_server_procedures_sql_size};
    case SchemaScript::CompanySchema: return {company_schema_sql, company_schema_sql_size};
    case SchemaScript::CompanyOptionalColumns:
        return {company_optional_columns_sql, company_optional_columns_sql_size};
    case SchemaScript::CompanySeed: return {company_seed_sql, company_seed_sql_size};
    }
    return {};
}

// Uses the same cases as ReferenceScript; any other value gives an empty name.
std::string_view ReferenceScriptName(SchemaScript script) {
    switch (script) {
    case SchemaScript::SystemSchema: return "system_schema.sql";
    case SchemaScript::SystemOptionalColumns: return "system_optional_columns.sql";
    case SchemaScript::SystemSeed: return "system_seed.sql";
    case SchemaScript::SystemOptionalSeed: return "system_optional_seed.sql";
    case SchemaScript::SystemServerProcedures: return "system_server_procedures.sql";
    case SchemaScript::CompanySchema: return "company_schema.sql";
    case SchemaScript::CompanyOptionalColumns: return "company_optional_columns.sql";
    case SchemaScript::CompanySeed: return "company_seed.sql";
    }
    return {};
}

namespace {

// Hands RunSqlScript the script's file name together with its text.
void Run(Database& db, SchemaScript script) { RunSqlScript(db, ReferenceScript(script), ReferenceScriptName(script)); }

// Switches the file's synchronous writes on an embedded attachment of its own. Building commits
// every statement alone, and with synchronous writes each commit waits for the disk; the finished
// file gets them back.
void SetForcedWrites(const std::string& path, const std::string& user, bool on) {
    using namespace Firebird;
    // Any FbException from building the parameter block or attaching is swallowed, leaving the
    // setting as it was.
    try {
        fb::Status st;
        fb::Xpb dpb(st, IXpbBuilder::DPB);
        dpb->insertString(st.get(), isc_dpb_user_name, user.c_str());
        dpb->insertInt(st.get(), isc_dpb_force_write, on ? 1 : 0);
        // Limits the attachment to the embedded engine, so path is opened as a local file.
        dpb->insertString(st.get(), isc_dpb_config, "Providers=Engine12");
        const fb::OwnedProvider prov(fb::Master()->getDispatcher());
        // The attachment sets it; it is detached at once.
        const fb::OwnedAttachment att(prov->attachDatabase(st.get(), path.c_str(), dpb.Length(), dpb.Buffer()));
    } catch (const FbException&) {
        // only speed depends on it
    }
}

// Opens the new file as user, runs build on it, and leaves it closed whether build succeeds or
// fails.
void CreateAndBuild(const std::string& path, const std::string& user, const std::string& password,
                    const std::function<void(Database&)>& build) {
    Database db;
    db.DatabaseName = path;
    db.Params.Clear();
    db.Params.Add("user_name=" + user);
    db.Params.Add("password=" + password);
    db.Params.Add("lc_ctype=SJIS_0208");
    // The file's default character set matches the SJIS_0208 connection character set added above.
    db.CreateDatabase("SJIS_0208");
    // A path with no ':' counts as local, e.g. "data/sys.fdb"; "host:/data/sys.fdb" and also
    // "C:\data\sys.fdb" do not, so those keep synchronous writes throughout.
    const bool local = path.find(':') == std::string::npos;
    if (local) {
        // The creating connection is closed first so that the separate embedded attachment can
        // change the setting, then reopened for the build.
        db.Close();
        SetForcedWrites(path, user, false);
        db.Open();
    }
    try {
        build(db);
    } catch (const std::exception&) {
        // a half-built database is of no use to anybody
        try {
            // Dropping the half-built file also ends the connection; only if the drop fails is the
            // connection closed explicitly.
            db.DropDatabase();
        } catch (const std::exception&) {
            db.Close();
        }
        // Rethrows the build's original error, not one from the cleanup.
        throw;
    }
    db.Close();
    // Forced writes come back only after this connection has closed.
    if (local) SetForcedWrites(path, user, true);
}

}  // namespace

// Order is schema, optional columns, seed, optional seed, procedures; the optional seed runs only
// together with the optional columns.
void BuildSystemSchema(Database& db, bool optionalColumns, bool serverProcedures) {
    Run(db, SchemaScript::SystemSchema);
    if (optionalColumns) Run(db, SchemaScript::SystemOptionalColumns);
    Run(db, SchemaScript::SystemSeed);
    if (optionalColumns) Run(db, SchemaScript::SystemOptionalSeed);
    if (serverProcedures) Run(db, SchemaScript::SystemServerProcedures);
}

// Same pattern as the system build, with no optional seed and no procedures.
void BuildCompanySchema(Database& db, bool optionalColumns) {
    Run(db, SchemaScript::CompanySchema);
    if (optionalColumns) Run(db, SchemaScript::CompanyOptionalColumns);
    Run(db, SchemaScript::CompanySeed);
}

void CreateSystemDatabase(const std::string& path, const std::string& user, const std::string& password,
                          bool optionalColumns, bool serverProcedures) {
    // The lambda captures the flags by reference, which is safe because CreateAndBuild calls it
    // before returning.
    CreateAndBuild(path, user, password,
                   [&](Database& db) { BuildSystemSchema(db, optionalColumns, serverProcedures); });
}

void CreateCompanyDatabase(const std::string& path, const std::string& user, const std::string& password,
                           bool optionalColumns) {
    CreateAndBuild(path, user, password, [&](Database& db) { BuildCompanySchema(db, optionalColumns); });
}

}  // namespace rendo::db
