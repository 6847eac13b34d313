#pragma once
// Runs isql-style SQL scripts: statements end with the current terminator (";", changed by
// "SET TERM"), comments and quoted texts are skipped while looking for it.

#include <string>
#include <string_view>
#include <vector>

namespace rendo::db {

class Database;

struct ScriptStatement {
    std::string text;  // without the terminator and without comments before it
    int line = 0;      // 1-based line of the statement's first character
};

// Splits a script into the statements to execute. "SET TERM" is applied and dropped, and so are
// isql's own commands (COMMIT, SET NAMES, SET SQL DIALECT, SET AUTODDL ...). Text after the last
// terminator that holds more than blanks and comments counts as a last statement.
// Throws std::invalid_argument for a quoted text or comment that does not end.
std::vector<ScriptStatement> SplitSqlScript(std::string_view script);

// Executes each statement of the script on the connected database, each in its own transaction.
// A failing statement throws DbError with its message followed by the script name and line.
void RunSqlScript(Database& db, std::string_view script, std::string_view scriptName = {});

}  // namespace rendo::db
