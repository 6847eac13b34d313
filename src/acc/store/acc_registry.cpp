/*
 * Reads and writes the company database's ACCREG table, which holds one text per group and code,
 * and the blob table ACCREG_BLOB_BINARY. A type word decides how a text becomes a variant value
 * (AccRegFromText) and back (AccRegText). GetAccReg reads through a cache on the data module that
 * belongs to the present connection attachment. PrefetchAccReg fills that cache in one query, and
 * every write first drops its key so the next read goes to the server. A missing key gets its
 * default inserted. Blob values are either pictures passed through files or memo text converted
 * between UTF-8 and CP932.
 */
#include "acc/store/acc_registry.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "acc/records/app_context.h"
#include "acc/store/data_module.h"
#include "acc/store/transaction_guard.h"
#include "platform/cp932.h"
#include "platform/known_folders.h"
#include "platform/system_error_text.h"
#include "platform/text_case.h"
#include "platform/text_trim.h"

namespace rendo {
namespace {

template <typename T>
bool ParseNumber(std::string_view text, T& out) {
    // Control characters are trimmed and one leading "+" is skipped. The rest must parse to its
    // very end, so "12 " after trimming reads as 12, while "12x" fails.
    const std::string t(TrimControls(text));
    if (t.empty()) return false;
    const char* first = t.data();
    if (*first == '+') ++first;
    const auto [ptr, ec] = std::from_chars(first, t.data() + t.size(), out);
    return ec == std::errc{} && ptr == t.data() + t.size();
}

bool ParseReal(std::string_view text, double& out) {
    // strtod must consume the whole trimmed text; " 1.5" trims to "1.5" and parses, while "1.5kg"
    // fails.
    const std::string t(TrimControls(text));
    if (t.empty()) return false;
    char* end = nullptr;
    out = std::strtod(t.c_str(), &end);
    return end == t.c_str() + t.size();
}

// "yyyy/mm/dd" (also "-" as separator, one-digit month and day); nullopt when not a date.
std::optional<Date> ParseDate(std::string_view text) {
    int y = 0;
    unsigned m = 0, d = 0;
    char s1 = 0, s2 = 0;
    int used = 0;
    const std::string t(text);
    // The %n count must equal the length, so trailing text is refused. Both separators must match:
    // "2024/4/1" reads as 2024-04-01, but "2024/04-01" is refused.
    if (std::sscanf(t.c_str(), "%d%c%u%c%u%n", &y, &s1, &m, &s2, &d, &used) != 5) return std::nullopt;
    if (static_cast<std::size_t>(used) != t.size() || s1 != s2 || (s1 != '/' && s1 != '-')) return std::nullopt;
    const Date date = MakeDate(y, m, d);
    // MakeDate's ok() check rejects dates such as 2023/2/30 that parse but do not exist.
    if (!date.ok()) return std::nullopt;
    return date;
}

// "yyyy/mm/dd hh:nn:ss", "yyyy/mm/dd hh:nn" or a date alone.
std::optional<Timestamp> ParseTimestamp(std::string_view text) {
    const std::string t(TrimControls(text));
    const std::size_t space = t.find(' ');
    const auto date = ParseDate(std::string_view(t).substr(0, space));
    if (!date) return std::nullopt;
    Timestamp ts;
    ts.date = *date;
    if (space == std::string::npos) return ts;
    unsigned h = 0, n = 0, s = 0;
    int used = 0;
    const std::string rest(TrimControls(std::string_view(t).substr(space)));
    // The first %n records the end after the minutes and is overwritten only when seconds follow.
    // "12:30" gives got 2 with used at the end, and "12:30:15" gives got 3.
    const int got = std::sscanf(rest.c_str(), "%u:%u%n:%u%n", &h, &n, &used, &s, &used);
    if (got < 2 || static_cast<std::size_t>(used) != rest.size() || h > 23 || n > 59 || s > 59) return std::nullopt;
    ts.time = std::chrono::hours(h) + std::chrono::minutes(n) + std::chrono::seconds(s);
    return ts;
}

std::string CurrencyText(Currency c) {
    // Drop trailing zero decimals: "1234.5" rather than "1234.5000".
    std::string s = c.ToString();
    // Only texts with a decimal point are trimmed, so zeros of whole numbers stay: "1234.5000"
    // becomes "1234.5", "100.0000" becomes "100", and "1200" stays as it is.
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    return s;
}

std::string RealText(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    // Fifteen digits are kept when they read back to the same value, as for 0.1; otherwise 17
    // digits are used so the text parses back exactly.
    if (std::strtod(buf, nullptr) != v) std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// The value as a number of whole units, for the number types.
struct AsText {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(bool b) const { return b ? "TRUE" : "FALSE"; }
    std::string operator()(std::int32_t i) const { return std::to_string(i); }
    std::string operator()(Currency c) const { return CurrencyText(c); }
    std::string operator()(double d) const { return RealText(d); }
    // A date or timestamp that is not ok() is written as an empty text.
    std::string operator()(const Date& d) const { return d.ok() ? FormatDate(d) : std::string(); }
    std::string operator()(const Timestamp& t) const { return t.date.ok() ? FormatTimestamp(t) : std::string(); }
};

// Closes the query and empties its SQL so the same query object can run the next statement.
void PrepareRegistryQuery(db::Query& q) {
    q.Close();
    q.SQL.Clear();
}

std::unique_ptr<db::Query> DataQuery(TDM& dm) {
    // Always uses the company database's normal (non-snapshot) transaction, and throws rather than
    // handing on a null query.
    auto q = CreateDataQuery(dm, "ACCDAT", false);
    if (!q) throw std::runtime_error("ACCDAT query could not be created");
    return q;
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string cur;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A "\r\n" pair ends one line, not two. Empty lines in the middle are kept, but a final
        // line break adds no empty line: "a\n\nb" gives "a", "", "b", and "a\n" gives only "a".
        if (c == '\r' || c == '\n') {
            lines.push_back(cur);
            cur.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) lines.push_back(cur);
    return lines;
}

bool IsPictureType(const std::string& type) { return type == "画像" || type == "BMP" || type == "JPG"; }

// The texts read through the company database's present attachment.
AccRegRows& RegistryCache(TDM& dm) {
    // A new attachment, for instance after a reconnect, replaces the whole cache, so texts read
    // over an earlier connection are never reused.
    const std::uint64_t attachment = dm.IBDatabaseDAT.Attachments();
    if (!dm.AccRegCache || dm.AccRegCache->Attachment != attachment) {
        dm.AccRegCache = std::make_shared<AccRegRows>();
        dm.AccRegCache->Attachment = attachment;
    }
    return *dm.AccRegCache;
}

// The server compares keys without their trailing blanks.
AccRegKey KeyOf(std::string_view group, std::string_view code) {
    // Only trailing blanks are trimmed, so "A  " and "A" share a cache entry while " A" does not.
    auto trimmed = [](std::string_view t) {
        while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
        return std::string(t);
    };
    return {trimmed(group), trimmed(code)};
}

void ForgetAccReg(TDM& dm, const std::string& group, const std::string& code) {
    if (dm.AccRegCache) dm.AccRegCache->Texts.erase(KeyOf(group, code));
}

}  // namespace

std::unique_ptr<db::Query> CreateDataQuery(TDM& dm, std::string_view database, bool snapshot) {
    try {
        std::unique_ptr<db::Query> q;
        // The name "ACCDEF" selects the system database. Any other name selects the company
        // database, whose snapshot transaction is used only when asked for. Construction failures
        // give nullptr.
        if (database == "ACCDEF")
            q = std::make_unique<db::Query>(dm.IBDatabaseDEF, dm.IBTransactionDEF);
        else
            q = std::make_unique<db::Query>(dm.IBDatabaseDAT, snapshot ? dm.IBTransactionDATSS : dm.IBTransactionDAT);
        q->SQL.Clear();
        return q;
    } catch (const std::exception&) {
        return nullptr;
    }
}

std::unique_ptr<db::Statement> CreateDataSql(TDM& dm, std::string_view database, int snapshot) {
    // Only a snapshot value of exactly 1 selects the snapshot transaction.
    return CreateDataQuery(dm, database, snapshot == 1);
}

// Turns a value into the stored text for a type word, converting across variant kinds where the
// word asks for it. An unknown word gives nullopt, which PutAccReg refuses.
std::optional<std::string> AccRegText(const std::string& type, const AccRegValue& value) {
    if (type == "文字") return std::visit(AsText{}, value);
    if (type == "論理") {
        bool b = false;
        // A logical value may also come as text, where "true" in any case counts as true, or as an
        // integer, where any non-zero counts as true; every other kind is false.
        if (const bool* p = std::get_if<bool>(&value))
            b = *p;
        else if (const auto* s = std::get_if<std::string>(&value))
            b = UpperAscii(TrimControls(*s)) == "TRUE";
        else if (const auto* i = std::get_if<std::int32_t>(&value))
            b = *i != 0;
        return b ? "TRUE" : "FALSE";
    }
    if (type == "日付") {
        // A timestamp stored as a date keeps only its date, and a date stored as a date-time gets
        // midnight.
        if (const auto* t = std::get_if<Timestamp>(&value)) return t->date.ok() ? FormatDate(t->date) : std::string();
        return std::visit(AsText{}, value);
    }
    if (type == "日時") {
        if (const auto* d = std::get_if<Date>(&value))
            return d->ok() ? FormatTimestamp(Timestamp{*d, {}}) : std::string();
        return std::visit(AsText{}, value);
    }
    if (type == "整数") {
        // Integers take the whole yen of a currency and cut a real toward zero, so 3.9 is stored
        // as "3"; a logical gives "1" or "0".
        if (const auto* c = std::get_if<Currency>(&value)) return std::to_string(c->TruncYen());
        if (const auto* d = std::get_if<double>(&value)) return std::to_string(static_cast<long long>(*d));
        if (const bool* b = std::get_if<bool>(&value)) return *b ? "1" : "0";
        return std::visit(AsText{}, value);
    }
    if (type == "金額" || type == "実数") {
        if (const bool* b = std::get_if<bool>(&value)) return *b ? "1" : "0";
        return std::visit(AsText{}, value);
    }
    return std::nullopt;
}

AccRegValue AccRegFromText(const std::string& type, const std::string& text) {
    // Unreadable texts give the type's empty value (0, 0.0, a default date or timestamp) instead
    // of an error. A logical is true only for "TRUE" in any case, and an unknown type word gives
    // kDataTypeError as text.
    if (type == "文字") return text;
    if (type == "論理") return UpperAscii(text) == "TRUE";
    if (type == "日付") return ParseDate(TrimControls(text)).value_or(Date{});
    if (type == "整数") {
        std::int32_t v = 0;
        return ParseNumber(text, v) ? v : 0;
    }
    if (type == "金額") return Currency::Parse(TrimControls(text)).value_or(Currency{});
    if (type == "実数") {
        double v = 0;
        return ParseReal(text, v) ? v : 0.0;
    }
    if (type == "日時") return ParseTimestamp(text).value_or(Timestamp{});
    return std::string(kDataTypeError);
}

void PrefetchAccReg(TDM& dm, const std::vector<AccRegKey>& keys) {
    // Only keys the cache lacks are queried, in one statement with numbered parameters; two keys
    // give "(AGROUP=:G0 AND ACODE=:C0)" and "OR (AGROUP=:G1 AND ACODE=:C1)".
    AccRegRows& cache = RegistryCache(dm);
    std::vector<AccRegKey> wanted;
    for (const auto& [group, code] : keys)
        if (!cache.Texts.contains(KeyOf(group, code))) wanted.push_back(KeyOf(group, code));
    if (wanted.empty()) return;
    TransactionGuard guard(dm.IBTransactionDAT);
    db::Query q(dm.IBDatabaseDAT, dm.IBTransactionDAT);
    q.SQL.Add("SELECT AGROUP,ACODE,ATEXT FROM ACCREG WHERE");
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        const std::string n = std::to_string(i);
        q.SQL.Add(std::string(i == 0 ? "" : "OR ") + "(AGROUP=:G" + n + " AND ACODE=:C" + n + ")");
    }
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        q.ParamByName("G" + std::to_string(i)).SetString(wanted[i].first);
        q.ParamByName("C" + std::to_string(i)).SetString(wanted[i].second);
    }
    std::map<AccRegKey, std::string> found;
    for (q.Open(); !q.Eof(); q.Next())
        found[KeyOf(q.FieldByName("AGROUP").AsString(), q.FieldByName("ACODE").AsString())] =
            q.FieldByName("ATEXT").AsString();
    q.Close();
    guard.Commit();
    // Keys with no row are cached as nullopt, and GetAccReg then inserts their default without
    // another lookup.
    for (const AccRegKey& key : wanted) {
        const auto it = found.find(key);
        cache.Texts[key] = it == found.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
}

AccRegValue GetAccReg(TDM& dm, const std::string& group, const std::string& code, const std::string& type,
                      const std::string& defaultText) {
    AccRegRows& cache = RegistryCache(dm);
    const auto cached = cache.Texts.find(KeyOf(group, code));
    // A cached empty text is read as a single blank, the same as the server read below.
    if (cached != cache.Texts.end() && cached->second) {
        std::string value = *cached->second;
        if (value.empty()) value = " ";
        return AccRegFromText(type, value);
    }
    std::string value;
    TransactionGuard guard(dm.IBTransactionDAT);
    bool found = false;
    // A key the attachment found without a row a moment ago gets its default at once.
    if (cached == cache.Texts.end()) {
        // Runs only when the key is not cached at all. A key cached as nullopt skips straight to
        // inserting its default.
        db::Query& lookup = dm.IBQAccReg;
        lookup.Close();
        constexpr const char* kLookup = "SELECT ATYPE,ATEXT FROM ACCREG WHERE AGROUP=:AGROUP AND ACODE=:ACODE ";
        // The same text keeps the statement prepared.
        lookup.SQL.Clear();
        lookup.SQL.Add(kLookup);
        lookup.ParamByName("AGROUP").SetString(group);
        lookup.ParamByName("ACODE").SetString(code);
        lookup.Open();
        found = !lookup.Eof();
        if (found) value = lookup.FieldByName("ATEXT").AsString();
        lookup.Close();
        // Only found rows are cached here, because a missing key is dropped from the cache by the
        // insert branch anyway.
        if (found) cache.Texts[KeyOf(group, code)] = value;
    }
    // A default is inserted only when no row was found or cached. The value returned is then the
    // default text, not a text read back from the server.
    if (!found) {
        // Read again once written: the caller's transaction may still undo the default.
        ForgetAccReg(dm, group, code);
        auto q = DataQuery(dm);
        value = defaultText;
        PrepareRegistryQuery(*q);
        q->SQL.Add("INSERT INTO ACCREG(AGROUP,ACODE,ATYPE,ATEXT) VALUES(:AGROUP,:ACODE,:ATYPE,:ATEXT)");
        q->ParamByName("AGROUP").SetString(group);
        q->ParamByName("ACODE").SetString(code);
        q->ParamByName("ATYPE").SetString(type);
        q->ParamByName("ATEXT").SetString(defaultText);
        try {
            q->ExecSQL();
        } catch (const db::DbError& e) {
            // Another workstation wrote the default at the same moment.
            if (!db::LostInsertRace(e)) throw;
        }
        q->Close();
    }
    guard.Commit();
    if (value.empty()) value = " ";
    return AccRegFromText(type, value);
}

void PutAccReg(TDM& dm, const std::string& group, const std::string& code, const std::string& type,
               const AccRegValue& value) {
    // The type word is checked before any database work, so an unknown word changes nothing.
    const std::optional<std::string> text = AccRegText(type, value);
    if (!text) throw std::invalid_argument("unknown registry type word: " + type);
    ForgetAccReg(dm, group, code);
    auto q = DataQuery(dm);
    TransactionGuard guard(dm.IBTransactionDAT);
    q->SQL.Add("SELECT COUNT(AGROUP) AS RECCNT FROM ACCREG");
    q->SQL.Add("WHERE (AGROUP=:AGROUP) AND (ACODE=:ACODE)");
    q->ParamByName("AGROUP").SetString(group);
    q->ParamByName("ACODE").SetString(code);
    q->Open();
    // Counting first chooses between UPDATE and INSERT. An update keeps the row's existing ATYPE
    // and replaces only the text.
    const bool exists = !q->Eof() && q->FieldByName("RECCNT").AsInteger() > 0;
    PrepareRegistryQuery(*q);
    if (exists) {
        q->SQL.Add("UPDATE ACCREG SET ATEXT=:ATEXT");
        q->SQL.Add("WHERE AGROUP=:AGROUP AND ACODE=:ACODE");
    } else {
        q->SQL.Add("INSERT INTO ACCREG(AGROUP,ACODE,ATYPE,ATEXT)");
        q->SQL.Add("VALUES(:AGROUP,:ACODE,:ATYPE,:ATEXT)");
        q->ParamByName("ATYPE").SetString(type);
    }
    q->ParamByName("AGROUP").SetString(group);
    q->ParamByName("ACODE").SetString(code);
    q->ParamByName("ATEXT").SetString(*text);
    q->ExecSQL();
    q->Close();
    guard.Commit();
}

void DeleteAccReg(TDM& dm, const std::string& group, const std::string& code) {
    // The key leaves the cache before the delete, so the next GetAccReg asks the server and
    // inserts the default again.
    ForgetAccReg(dm, group, code);
    auto q = DataQuery(dm);
    TransactionGuard guard(dm.IBTransactionDAT);
    q->SQL.Add("DELETE FROM ACCREG");
    q->SQL.Add("WHERE (AGROUP=:AGROUP) AND (ACODE=:ACODE)");
    q->ParamByName("AGROUP").SetString(group);
    q->ParamByName("ACODE").SetString(code);
    q->ExecSQL();
    q->Close();
    guard.Commit();
}

std::int32_t GetAccRegInt(TDM& dm, const std::string& group, const std::string& code, const std::string& def) {
    // The text is converted by the type word ("整数" here), and std::get takes the matching
    // alternative from the result.
    return std::get<std::int32_t>(GetAccReg(dm, group, code, "整数", def));
}

std::string GetAccRegText(TDM& dm, const std::string& group, const std::string& code, const std::string& def) {
    return std::get<std::string>(GetAccReg(dm, group, code, "文字", def));
}

bool GetAccRegBool(TDM& dm, const std::string& group, const std::string& code, const std::string& def) {
    return std::get<bool>(GetAccReg(dm, group, code, "論理", def));
}

Date GetAccRegDate(TDM& dm, const std::string& group, const std::string& code, const std::string& def) {
    return std::get<Date>(GetAccReg(dm, group, code, "日付", def));
}

std::optional<std::string> GetAccRegBlob(TDM& dm, const std::string& group, const std::string& key,
                                         const std::string& /*type: the stored type decides*/) {
    auto q = DataQuery(dm);
    std::optional<std::string> result;
    TransactionGuard guard(dm.IBTransactionDAT);
    q->SQL.Add("SELECT FGROUP,FKEY,FTYPE,FVALUE FROM ACCREG_BLOB_BINARY");
    q->SQL.Add("WHERE FGROUP=:FGROUP AND FKEY=:FKEY");
    q->ParamByName("FGROUP").SetString(group);
    q->ParamByName("FKEY").SetString(key);
    q->Open();
    if (!q->Eof()) {
        // The stored FTYPE decides the result. Picture types give a file path, "メモ" gives text,
        // and any other type, or no row, gives nullopt.
        const std::string stored(TrimControls(q->FieldByName("FTYPE").AsString()));
        const std::string bytes = q->FieldByName("FVALUE").AsBlob();
        if (IsPictureType(stored)) {
            // A name of its own, made exclusively (never through a link someone left there) in
            // the user's own runtime folder, readable by the user alone.
            const Timestamp now = Now();
            const std::chrono::hh_mm_ss<std::chrono::microseconds> hms(now.time);
            char name[64];
            // The file name starts with the present date and time. mkostemps replaces the six X's
            // and keeps the extension, whose length it is given, as the fixed suffix.
            std::snprintf(name, sizeof name, "/accreg-%04d%02u%02u%02ld%02ld%02ld-", static_cast<int>(now.date.year()),
                          static_cast<unsigned>(now.date.month()), static_cast<unsigned>(now.date.day()),
                          static_cast<long>(hms.hours().count()), static_cast<long>(hms.minutes().count()),
                          static_cast<long>(hms.seconds().count()));
            const std::string ext = stored == "JPG" ? ".jpg" : ".bmp";
            std::string path = RuntimeFolder() + name + "XXXXXX" + ext;
            const int fd = ::mkostemps(path.data(), static_cast<int>(ext.size()), O_CLOEXEC);
            if (fd < 0) throw std::runtime_error("cannot write " + path + ": " + SystemErrorText(errno));
            std::string_view rest = bytes;
            // write may store only part of the buffer or be interrupted, so it loops until every
            // byte is written. Any other failure closes the file, removes it and throws.
            while (!rest.empty()) {
                const ssize_t n = ::write(fd, rest.data(), rest.size());
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {
                    ::close(fd);
                    ::unlink(path.c_str());
                    throw std::runtime_error("cannot write " + path);
                }
                rest.remove_prefix(static_cast<std::size_t>(n));
            }
            if (::close(fd) != 0) throw std::runtime_error("cannot write " + path);
            result = path;
        } else if (stored == "メモ") {
            std::string text;
            // The stored memo is CP932 with any line breaks. It comes back as UTF-8 with each line
            // ended by "\n", and unconvertible bytes are replaced.
            for (const std::string& line : SplitLines(Cp932ToUtf8(bytes, InvalidText::Replace))) text += line + "\n";
            result = text;
        }
    }
    q->Close();
    guard.Commit();
    return result;
}

void PutAccRegBlob(TDM& dm, const std::string& group, const std::string& key, const std::string& type,
                   const std::string& value) {
    std::optional<std::string> bytes;
    // For picture types, value is the path of a file whose bytes are stored. A memo has its lines
    // rejoined with "\r\n" and converted to CP932. Any other type stores a null FVALUE.
    if (IsPictureType(type)) {
        std::ifstream in(value, std::ios::binary);
        if (!in) throw std::runtime_error("cannot read " + value);
        bytes = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else if (type == "メモ") {
        std::string text;
        for (const std::string& line : SplitLines(value)) text += line + "\r\n";
        bytes = Utf8ToCp932(text, InvalidText::Replace);
    }

    auto q = DataQuery(dm);
    TransactionGuard guard(dm.IBTransactionDAT);
    q->SQL.Add("SELECT COUNT(FGROUP) AS RECCNT FROM ACCREG_BLOB_BINARY");
    q->SQL.Add("WHERE (FGROUP=:FGROUP) AND (FKEY=:FKEY)");
    q->ParamByName("FGROUP").SetString(group);
    q->ParamByName("FKEY").SetString(key);
    q->Open();
    const bool exists = !q->Eof() && q->FieldByName("RECCNT").AsInteger() > 0;
    PrepareRegistryQuery(*q);
    // Unlike PutAccReg, an update here also replaces FTYPE, so a key can change between picture
    // and memo.
    if (exists) {
        q->SQL.Add("UPDATE ACCREG_BLOB_BINARY SET FTYPE=:FTYPE,FVALUE=:FVALUE");
        q->SQL.Add("WHERE FGROUP=:FGROUP AND FKEY=:FKEY");
    } else {
        q->SQL.Add("INSERT INTO ACCREG_BLOB_BINARY(FGROUP,FKEY,FTYPE,FVALUE)");
        q->SQL.Add("VALUES(:FGROUP,:FKEY,:FTYPE,:FVALUE)");
    }
    q->ParamByName("FGROUP").SetString(group);
    q->ParamByName("FKEY").SetString(key);
    q->ParamByName("FTYPE").SetString(type);
    if (bytes)
        q->ParamByName("FVALUE").SetBlob(*bytes);
    else
        q->ParamByName("FVALUE").SetNull();
    q->ExecSQL();
    q->Close();
    guard.Commit();
}

}  // namespace rendo
