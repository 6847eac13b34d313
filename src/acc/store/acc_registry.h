#pragma once
// The company data's typed key-value registry (ACCREG, ACCREG_BLOB_BINARY) and the factories
// for ad-hoc queries on either database.
// Each operation starts IBTransactionDAT when it is not active and then commits it (rolls back
// on error and rethrows); inside a caller's transaction it neither commits nor rolls back.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "db/database.h"
#include "platform/currency.h"
#include "platform/date_time.h"

namespace rendo {

class TDM;

// "ACCDEF": the system database; anything else ("ACCDAT"): the company database, on the
// snapshot transaction when asked. nullptr when the query cannot be made; nothing is shown.
std::unique_ptr<db::Query> CreateDataQuery(TDM& dm, std::string_view database, bool snapshot);
std::unique_ptr<db::Statement> CreateDataSql(TDM& dm, std::string_view database, int snapshot);

// A registry value. Type words: "文字" string, "論理" bool, "日付" Date (zero date when empty
// or unreadable), "整数" int, "金額" Currency, "実数" double, "日時" Timestamp.
// An unknown type word reads as the string "Data Type Error".
using AccRegValue = std::variant<std::monostate, std::string, bool, std::int32_t, Currency, double, Date, Timestamp>;

inline constexpr const char* kDataTypeError = "Data Type Error";

AccRegValue GetAccReg(TDM& dm, const std::string& group, const std::string& code, const std::string& type,
                      const std::string& defaultText);

// The registry texts read through one attachment of the company database (TDM::AccRegCache): a
// key read once is not asked of the server again while that attachment lasts. A key without a row
// is remembered as such until its default is written. Writes through this module forget the key.
struct AccRegRows {
    std::uint64_t Attachment = 0;  // IBDatabaseDAT.Attachments() when read
    std::map<std::pair<std::string, std::string>, std::optional<std::string>> Texts;
};
using AccRegKey = std::pair<std::string, std::string>;  // group, code
// Reads the rows of these keys in one statement for the GetAccReg calls that follow.
void PrefetchAccReg(TDM& dm, const std::vector<AccRegKey>& keys);
// Throws std::invalid_argument for a type word outside the table, before touching the database.
void PutAccReg(TDM& dm, const std::string& group, const std::string& code, const std::string& type,
               const AccRegValue& value);
void DeleteAccReg(TDM& dm, const std::string& group, const std::string& code);

// Convenience readers over GetAccReg.
std::int32_t GetAccRegInt(TDM& dm, const std::string& group, const std::string& code, const std::string& def = "0");
std::string GetAccRegText(TDM& dm, const std::string& group, const std::string& code, const std::string& def = "0");
bool GetAccRegBool(TDM& dm, const std::string& group, const std::string& code, const std::string& def = "0");
Date GetAccRegDate(TDM& dm, const std::string& group, const std::string& code, const std::string& def = "0");

// Text form of a value under a type word ("TRUE"/"FALSE", "yyyy/mm/dd" ...); nullopt for an
// unknown type word.
std::optional<std::string> AccRegText(const std::string& type, const AccRegValue& value);
// Value of a stored text under a type word (unparsable text reads as 0 / false / zero date).
AccRegValue AccRegFromText(const std::string& type, const std::string& text);

// Pictures ("画像", "BMP", "JPG") come back as the path of a new file in WorkDir; memos ("メモ")
// as their text, every line followed by "\n". nullopt when there is no row or the stored
// type is none of these.
std::optional<std::string> GetAccRegBlob(TDM& dm, const std::string& group, const std::string& key,
                                         const std::string& type);
// value: the picture file's path, or the memo text (stored as CP932 lines ending in CR LF).
void PutAccRegBlob(TDM& dm, const std::string& group, const std::string& key, const std::string& type,
                   const std::string& value);

}  // namespace rendo
