/*
 * Splits an isql-style script into statements and runs them. SplitSqlScript scans the text once,
 * keeping the current terminator and line number. It skips comments and steps over quoted texts
 * and q-literals whole, so a terminator inside them is never matched. At each terminator the
 * pending text goes to finish, which applies SET TERM, drops isql's own commands and keeps the
 * rest with its first line. RunSqlScript executes the kept statements in order and adds the script
 * name and line to the first failure.
 */
#include "db/sql_script.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "db/database.h"
#include "platform/text_case.h"
#include "platform/text_trim.h"

namespace rendo::db {

namespace {

bool IsSpace(char c) { return IsPadding(c, Padding::WhiteSpace); }
// $ counts as a name character, as in MON$ATTACHMENTS. The scanner uses this to pass words whole
// and to tell a q-literal from a name ending in q.
bool IsIdent(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

// Upper-cased words of a statement, separated by blanks.
std::vector<std::string> Words(std::string_view s) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && IsSpace(s[i])) ++i;
        std::size_t j = i;
        while (j < s.size() && !IsSpace(s[j])) ++j;
        // Words are upper-cased, so "set term" and "SET TERM" are treated alike.
        if (j > i) words.push_back(UpperAscii(s.substr(i, j - i)));
        i = j;
    }
    return words;
}

// Commands of isql itself that mean nothing to the engine here (every statement commits alone).
bool IsIsqlCommand(const std::vector<std::string>& w) {
    if (w.empty()) return true;
    // COMMIT and ROLLBACK are dropped only when bare or followed by WORK. Other forms such as
    // "COMMIT RETAIN" reach the engine.
    if (w[0] == "COMMIT" || w[0] == "ROLLBACK") return w.size() == 1 || (w.size() == 2 && w[1] == "WORK");
    if (w[0] != "SET" || w.size() < 2) return false;
    static const char* const kIsqlSet[] = {"NAMES", "SQL",     "AUTODDL", "AUTO",  "ECHO",      "BAIL",
                                           "WARNINGS", "WNG",  "LIST",    "COUNT", "HEADING",   "STATS",
                                           "PLAN",     "PLANONLY", "BLOB", "BLOBDISPLAY", "TIME", "ROWCOUNT",
                                           "EXPLAIN",  "TRANSACTION", "BULK_INSERT", "KEEP_TRAN_PARAMS"};
    // Only the second word decides. "SET SQL DIALECT 3" is dropped, while "SET STATISTICS INDEX
    // IX" and "SET GENERATOR G TO 5" reach the engine.
    return std::find(std::begin(kIsqlSet), std::end(kIsqlSet), w[1]) != std::end(kIsqlSet);
}

[[noreturn]] void Unterminated(const char* what, int line) {
    throw std::invalid_argument(std::string("SQL script: ") + what + " starting at line " + std::to_string(line) +
                                " does not end");
}

}  // namespace

std::vector<ScriptStatement> SplitSqlScript(std::string_view s) {
    std::vector<ScriptStatement> out;
    std::string term = ";";
    int line = 1;
    std::size_t start = std::string_view::npos;  // first character of the statement being read
    int startLine = 0;

    // Takes the open statement up to `end`, trims it and closes it, so the next non-blank
    // character starts a new one.
    auto finish = [&](std::size_t end) {
        if (start == std::string_view::npos) return;
        std::string_view text = Trim(s.substr(start, end - start), Padding::WhiteSpace);
        start = std::string_view::npos;
        const auto words = Words(text);
        // SET TERM needs exactly three words. The new terminator is the last word of the original
        // text, in its own case. With ";" current, "SET TERM ^ ;" ends at ";" as "SET TERM ^", and
        // "^" becomes the terminator. "SET TERM ; ^" then restores ";".
        if (words.size() == 3 && words[0] == "SET" && (words[1] == "TERM" || words[1] == "TERMINATOR")) {
            std::size_t k = text.size();
            while (k > 0 && !IsSpace(text[k - 1])) --k;
            term = std::string(text.substr(k));
            return;
        }
        if (text.empty() || IsIsqlCommand(words)) return;
        out.push_back({std::string(text), startLine});
    };
    auto begin = [&](std::size_t i) {
        if (start == std::string_view::npos) {
            start = i;
            startLine = line;
        }
    };
    // Counts the newlines inside a skipped comment or quoted text, so later statements get the
    // right line.
    auto advance = [&](std::size_t from, std::size_t to) {
        line += static_cast<int>(std::count(s.begin() + static_cast<std::ptrdiff_t>(from),
                                            s.begin() + static_cast<std::ptrdiff_t>(to), '\n'));
    };

    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        // The terminator is tested first, so a terminator beginning with "-" or "/" wins over
        // comment detection.
        if (s.compare(i, term.size(), term) == 0) {
            finish(i);  // an empty statement is nothing
            i += term.size();
            continue;
        }
        // A line comment stops before its newline, which the newline branch then counts.
        if (s.compare(i, 2, "--") == 0) {
            std::size_t e = s.find('\n', i);
            if (e == std::string_view::npos) e = s.size();
            i = e;
            continue;
        }
        if (s.compare(i, 2, "/*") == 0) {
            const std::size_t e = s.find("*/", i + 2);
            // A comment before a statement's first character is left out of it, since begin has
            // not run yet. A comment inside a statement stays in its text.
            if (e == std::string_view::npos) Unterminated("comment", line);
            advance(i, e + 2);
            i = e + 2;
            continue;
        }
        if (c == '\n') {
            ++line;
            ++i;
            continue;
        }
        if (IsSpace(c)) {
            ++i;
            continue;
        }
        // Any other character opens a statement if none is open, and records its line.
        begin(i);
        if (c == '\'' || c == '"') {
            // a doubled quote stays inside
            std::size_t j = i + 1;
            for (;;) {
                j = s.find(c, j);
                if (j == std::string_view::npos) Unterminated(c == '\'' ? "quoted text" : "quoted name", line);
                // In 'it''s' the doubled quote is stepped over, and the search goes on to the
                // final quote.
                if (j + 1 < s.size() && s[j + 1] == c) {
                    j += 2;
                    continue;
                }
                break;
            }
            advance(i, j + 1);
            i = j + 1;
            continue;
        }
        // q' starts a literal only when the q does not end a longer word: "abq'x'" is not one.
        if ((c == 'q' || c == 'Q') && i + 2 < s.size() && s[i + 1] == '\'' && (i == 0 || !IsIdent(s[i - 1]))) {
            // q'{...}', q'(...)', q'!...!'
            const char open = s[i + 2];
            const std::string_view opens = "([{<", closes = ")]}>";
            const std::size_t k = opens.find(open);
            // Bracket delimiters close with their partner, so q'{a}' ends at "}'". Any other
            // delimiter closes with itself, so q'!a!' ends at "!'".
            const char close = k == std::string_view::npos ? open : closes[k];
            const std::size_t e = s.find(std::string{close, '\''}, i + 3);
            if (e == std::string_view::npos) Unterminated("quoted text", line);
            advance(i, e + 2);
            i = e + 2;
            continue;
        }
        if (IsIdent(c)) {
            while (i < s.size() && IsIdent(s[i])) ++i;
            continue;
        }
        ++i;
    }
    // Text after the last terminator is finished here as a last statement.
    finish(s.size());
    return out;
}

void RunSqlScript(Database& db, std::string_view script, std::string_view scriptName) {
    for (const auto& st : SplitSqlScript(script)) {
        try {
            db.ExecuteImmediate(st.text);
        } catch (const DbError& e) {
            std::string where = "(";
            if (!scriptName.empty()) where += std::string(scriptName) + ", ";
            where += "line " + std::to_string(st.line) + ")";
            throw DbError(e.GdsCode(), e.SqlCode(), e.Message() + "\n" + where);
        }
    }
}

}  // namespace rendo::db
