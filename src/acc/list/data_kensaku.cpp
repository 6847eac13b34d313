/*
 * Handles the data-list search conditions: testing them against a row, turning part of them into
 * SQL, reading them from process parameters, and storing them per operator and list type in
 * KENSAKUJYOKEN. PassesKensaku and KensakuQueryFilter read the same TDataKensakuRec. The filter
 * covers the type, the person and the major-based version comparisons, while PassesKensaku tests
 * every condition. The name condition compares forms made by ToFullWidth, which decodes UTF-8,
 * widens ASCII and half-width katakana, and encodes again.
 */
#include "acc/list/data_kensaku.h"

#include <cstdio>

#include "acc/store/data_module.h"
#include "acc/store/reported_statement.h"
#include "platform/text_case.h"
#include "platform/text_trim.h"
#include "platform/utf8.h"

namespace rendo {

namespace {

constexpr const char* kSelectFailed = "検索条件レコードの参照に失敗しました。";
constexpr const char* kUpdateFailed = "検索条件レコードの更新に失敗しました。";

// Blanks are trimmed first. Text with no leading number, or a number outside int, gives the
// fallback; std::stoi ignores trailing text, so "13a" reads as 13.
int ToInt(const std::string& s, int fallback) {
    try {
        return std::stoi(std::string(TrimBlanks(s)));
    } catch (const std::exception&) {
        return fallback;
    }
}

// A byte that starts no well-formed sequence stands for itself.
std::u32string Decode(std::string_view s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        // A stray byte such as 0xFF becomes U+00FF here, so after Encode it comes back as two
        // bytes.
        const Utf8Char c = DecodeUtf8(s.substr(i));
        out += c.Size != 0 ? c.CodePoint : char32_t(static_cast<unsigned char>(s[i]));
        i += c.Size != 0 ? c.Size : 1;
    }
    return out;
}

// Encodes by code point size: for example, U+3000 becomes E3 80 80.
std::string Encode(const std::u32string& s) {
    std::string out;
    for (char32_t cp : s) {
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// Half-width katakana U+FF61..U+FF9F as full-width characters.
constexpr char32_t kHalfKana[] = U"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン゛゜";

// In full-width katakana the voiced forms follow each base, so ハ, ヒ, フ, ヘ and ホ lie every third
// code point from ハ.
bool TakesHandakuten(char32_t c) { return c >= U'ハ' && c <= U'ホ' && (c - U'ハ') % 3 == 0; }

bool TakesDakuten(char32_t c) {
    // カ..チ every second code point; the small ッ shifts ツ, テ, ト to even ones.
    if (c >= U'カ' && c <= U'チ') return (c - U'カ') % 2 == 0;
    if (c >= U'ツ' && c <= U'ト') return (c - U'ツ') % 2 == 0;
    // ウ also takes the voiced mark, but its voiced form ヴ does not follow it, so ToFullWidth maps
    // it separately.
    return TakesHandakuten(c) || c == U'ウ';
}

}  // namespace

void TDataKensakuRec::ClearConditions() {
    JyokenUse = 0;
    DataType = 0;
    CodeType = 0;
    DataCode.clear();
    DataName.clear();
    Tanto = 0;
    DataVer.clear();
    DataVer2.clear();
    VerCompare = 0;
    SeihinName.clear();
}

// CodeType, VerCompare, SeihinName and JyokenUse do not count, and a data code of blanks alone is
// no condition.
bool TDataKensakuRec::HasConditions() const {
    return DataType != 0 || !TrimBlanks(DataCode).empty() || !DataName.empty() || Tanto != 0 || !DataVer.empty();
}

// SORTCOL keeps the sort kind less one: 0 list order, 1 name ... 6 code.
std::int32_t SortKindToStored(std::int32_t kind) { return kind >= 2 && kind <= 7 ? kind - 1 : 0; }
// Out-of-range stored values read as sort kind 1. Stored 6 gives kind 7, and stored 0 gives 1, so
// a freshly inserted row matches the default SortKind.
std::int32_t StoredToSortKind(std::int32_t stored) { return stored >= 1 && stored <= 6 ? stored + 1 : 1; }

// Major and minor of a version condition ("13" or "13.1"), as the conditions read it.
std::pair<int, int> ConditionVersion(const std::string& text) {
    // Text before the first dot is the major and text after it the minor: "13.1" gives 13 and 1,
    // "13" gives 13 and 0, and non-numbers read as 0.
    const auto dot = text.find('.');
    return {ToInt(text.substr(0, dot), 0), dot == std::string::npos ? 0 : ToInt(text.substr(dot + 1), 0)};
}

std::string ToFullWidth(const std::string& utf8) {
    const std::u32string in = Decode(utf8);
    std::u32string out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char32_t c = in[i];
        // A space becomes U+3000, and 0x21..0x7E shift to U+FF01..U+FF5E, so 'A' (0x41) becomes
        // U+FF21.
        if (c == U' ') {
            out += U'\u3000';
        } else if (c >= 0x21 && c <= 0x7E) {
            out += char32_t(c - 0x21 + 0xFF01);
        } else if (c >= 0xFF61 && c <= 0xFF9F) {
            // A following half-width voiced or semi-voiced mark is merged and skipped: ｶ then ﾞ
            // gives カ plus 1, which is ガ, and ﾊ then ﾟ gives ハ plus 2, which is パ.
            char32_t full = kHalfKana[c - 0xFF61];
            const char32_t next = i + 1 < in.size() ? in[i + 1] : 0;
            if (next == 0xFF9E && TakesDakuten(full)) {
                full = full == U'ウ' ? U'ヴ' : full + 1;
                ++i;
            } else if (next == 0xFF9F && TakesHandakuten(full)) {
                full += 2;
                ++i;
            }
            out += full;
        } else {
            out += c;
        }
    }
    return Encode(out);
}

bool PassesKensaku(const TDataListRec& row, const TDataKensakuRec& k) {
    // CodeType is tested only with a positive DataType; -13 accepts kinds 1 and 3, and other
    // values test no kind.
    if (k.DataType > 0 && k.CodeType != 0) {
        if (row.DataType != k.DataType || row.CodeType != k.CodeType) return false;
    } else if (k.DataType > 0) {
        if (row.DataType != k.DataType) return false;
    } else if (k.DataType == -13) {
        if (row.DataType != 1 && row.DataType != 3) return false;
    }
    // Both sides are widened, so a half-width query matches full-width names and the reverse.
    if (!k.DataName.empty() && ToFullWidth(row.EntText).find(ToFullWidth(k.DataName)) == std::string::npos)
        return false;
    if (k.Tanto != 0 && row.Tantou != k.Tanto) return false;
    if (!k.DataVer.empty()) {
        const auto [major, minor] = ConditionVersion(k.DataVer);
        // 1 tests the major alone. 2 accepts a version at least as high, so 13.1 passes 13.1, 13.5
        // and 14.0 but not 13.0. Any other value needs the row's "major.minor" text to equal the
        // condition text.
        if (k.VerCompare == 1) {
            if (row.VerMajor != major) return false;
        } else if (k.VerCompare == 2) {
            if (row.VerMajor < major || (row.VerMajor == major && row.VerMinor1 < minor)) return false;
        } else {
            char text[32];
            std::snprintf(text, sizeof text, "%d.%d", row.VerMajor, row.VerMinor1);
            if (k.DataVer != text) return false;
        }
    }
    const std::string code(TrimBlanks(k.DataCode));
    // A case-insensitive ASCII prefix test: "ab" passes "AB12", and a row code shorter than the
    // condition fails.
    if (!code.empty() && UpperAscii(row.DataCode.substr(0, code.size())) != UpperAscii(code)) return false;
    return true;
}

TKensakuQueryFilter KensakuQueryFilter(const TDataKensakuRec& k) {
    TKensakuQueryFilter f;
    // The name, the code and VerCompare 0 have no line here and are left to PassesKensaku.
    if (k.DataType > 0) {
        f.Lines.emplace_back("AND (DATATYPE=:K_DATATYPE)");
        f.Params.emplace_back("K_DATATYPE", k.DataType);
        if (k.CodeType != 0) {
            f.Lines.emplace_back("AND (CODETYPE=:K_CODETYPE)");
            f.Params.emplace_back("K_CODETYPE", k.CodeType);
        }
    } else if (k.DataType == -13) {
        f.Lines.emplace_back("AND (DATATYPE IN (1,3))");
    }
    if (k.Tanto != 0) {
        f.Lines.emplace_back("AND (TANTOU=:K_TANTOU)");
        f.Params.emplace_back("K_TANTOU", k.Tanto);
    }
    if (!k.DataVer.empty() && (k.VerCompare == 1 || k.VerCompare == 2)) {
        // An empty version reads as 0 in the row, so it does here.
        const auto [major, minor] = ConditionVersion(k.DataVer);
        f.Lines.emplace_back(k.VerCompare == 1 ? "AND (COALESCE(VER_MAJOR,0)=:K_MAJOR)"
                                               : "AND ((COALESCE(VER_MAJOR,0)>:K_MAJOR) OR "
                                                 "(COALESCE(VER_MAJOR,0)=:K_MAJOR AND COALESCE(VER_MINOR1,0)>=:K_MINOR))");
        f.Params.emplace_back("K_MAJOR", major);
        if (k.VerCompare == 2) f.Params.emplace_back("K_MINOR", minor);
    }
    return f;
}

TDataSentakuParams ParseDataSentakuParams(const std::vector<std::string>& lines) {
    TDataSentakuParams p;
    // Keys match regardless of ASCII case, the first matching line wins, and the value is
    // everything after its first '='.
    auto find = [&](const char* key, std::string& value) {
        const std::string wanted = UpperAscii(key);
        for (const auto& l : lines) {
            const auto eq = l.find('=');
            if (eq != std::string::npos && UpperAscii(l.substr(0, eq)) == wanted) {
                value = l.substr(eq + 1);
                return true;
            }
        }
        return false;
    };
    std::string v;
    if (find("SyoriType", v)) {
        // A SyoriType above 5 throws; a negative value or a non-number becomes 0.
        const int t = ToInt(v, 0);
        if (t > 5) throw EDataSentakuParams("処理タイプに範囲外の値が設定されました。");
        p.SyoriType = t < 0 ? 0 : t;
    }
    if (find("FormStyle", v)) p.FormStyle = ToInt(v, 0);
    // JyokenSet is on whenever the key is present, whatever its value, and only then are the fixed
    // conditions read.
    p.JyokenSet = find("JyokenSet", v);
    if (p.JyokenSet) {
        if (find("DataType", v)) p.Fixed.DataType = ToInt(v, 0);
        if (find("CodeType", v)) p.Fixed.CodeType = ToInt(v, 0);
        // The last of the three version names present decides the comparison.
        const struct {
            const char* key;
            int compare;
        } versions[] = {{"DataVer", 0}, {"DataVerMajor", 1}, {"DataVerMore", 2}};
        // Later names overwrite earlier ones, so when DataVer and DataVerMore are both given,
        // VerCompare ends as 2.
        for (const auto& ver : versions) {
            if (find(ver.key, v)) {
                p.Fixed.DataVer = std::string(TrimBlanks(v));
                p.Fixed.DataVer2.clear();
                p.Fixed.VerCompare = ver.compare;
            }
        }
        if (find("ManualFree", v)) p.ManualFree = TrimBlanks(v) == "1";
    }
    if (p.SyoriType == 5) {
        if (find("OnlySA_Syori", v)) p.OnlySASyori = v;
        if (find("OnlySA_BackupPath", v)) p.OnlySABackupPath = v;
    }
    return p;
}

std::string WizardDataSentakuParams(int kindClass, const std::string& productNumber) {
    // With kind class 1 and product "13" the result is SyoriType=3, JyokenSet=1, DataType=-13,
    // CodeType=0 and DataVerMajor=13, joined by carriage returns; other classes add no type.
    std::string text = "SyoriType=3\rJyokenSet=1";
    if (kindClass == 1) text += "\rDataType=-13\rCodeType=0";
    if (kindClass == 2) text += "\rDataType=2\rCodeType=0";
    return text + "\rDataVerMajor=" + productNumber;
}

TDataKensakuStore::TDataKensakuStore(TDM& dm) : stmt_(std::make_unique<ReportedStatement>(dm, dm.IBDatabaseDEF)) {}
TDataKensakuStore::~TDataKensakuStore() = default;

AccStatus TDataKensakuStore::Run(const char* operation, const char* message,
                                 const std::function<void(db::Query&)>& body) {
    // The operation name is prefixed with "TDataListKensakuBox." before it goes to the statement
    // with the failure message.
    return stmt_->Run("TDataListKensakuBox." + std::string(operation), message, body);
}

AccStatus TDataKensakuStore::SelectRecord(TDataKensakuRec& rec) {
    return Run("SelectRecord", kSelectFailed, [&](db::Query& q) {
        q.Close();
        q.SQL.Clear();
        q.SQL.Add("SELECT JYOKENUSE,DATATYPE,CODETYPE,DATACODE,DATANAME,TANTO,DATAVER,SEIHINNAME,SORTCOL,SORTTYPE "
                  "FROM KENSAKUJYOKEN");
        q.SQL.Add("WHERE (OPCODE=:OPCODE)AND(LISTTYPE=:LISTTYPE)");
        q.ParamByName("OPCODE").SetInteger(rec.OpCode);
        q.ParamByName("LISTTYPE").SetInteger(rec.ListType);
        q.Open();
        // DataVer2 and VerCompare are not table columns, so a record read from the table always
        // uses VerCompare 0.
        if (!q.Eof()) {
            rec.JyokenUse = q.FieldByName("JYOKENUSE").AsInteger();
            rec.DataType = q.FieldByName("DATATYPE").AsInteger();
            rec.CodeType = q.FieldByName("CODETYPE").AsInteger();
            rec.DataCode = q.FieldByName("DATACODE").AsString();
            rec.DataName = q.FieldByName("DATANAME").AsString();
            rec.Tanto = q.FieldByName("TANTO").AsInteger();
            rec.DataVer = q.FieldByName("DATAVER").AsString();
            rec.SeihinName = q.FieldByName("SEIHINNAME").AsString();
            rec.SortKind = StoredToSortKind(q.FieldByName("SORTCOL").AsInteger());
            rec.SortDesc = q.FieldByName("SORTTYPE").AsInteger();
            rec.DataVer2.clear();
            rec.VerCompare = 0;
            q.Close();
            return;
        }
        q.Close();
        // With no row, the record is reset to defaults, keeping its owner and list type, and a row
        // of the same defaults is inserted for later updates to change.
        TDataKensakuRec fresh;
        fresh.OpCode = rec.OpCode;
        fresh.ListType = rec.ListType;
        rec = fresh;
        q.SQL.Clear();
        q.SQL.Add("INSERT INTO KENSAKUJYOKEN(OPCODE,LISTTYPE,JYOKENUSE,DATATYPE,CODETYPE,DATACODE,DATANAME,TANTO,DATAVER,"
                  "SEIHINNAME,SORTCOL,SORTTYPE)");
        q.SQL.Add("VALUES(:OPCODE,:LISTTYPE,0,0,0,'','',0,'','',0,0)");
        q.ParamByName("OPCODE").SetInteger(rec.OpCode);
        q.ParamByName("LISTTYPE").SetInteger(rec.ListType);
        q.ExecSQL();
    });
}

// Writes every stored column. The UPDATE changes nothing when the row is missing, so SelectRecord
// must run first to create it.
AccStatus TDataKensakuStore::UpdateRecord(const TDataKensakuRec& rec) {
    return Run("UpdateRecord", kUpdateFailed, [&](db::Query& q) {
        q.Close();
        q.SQL.Clear();
        q.SQL.Add("UPDATE KENSAKUJYOKEN");
        q.SQL.Add("SET JYOKENUSE=:JYOKENUSE,DATATYPE=:DATATYPE,CODETYPE=:CODETYPE,DATACODE=:DATACODE,"
                  "DATANAME=:DATANAME,TANTO=:TANTO,");
        q.SQL.Add("DATAVER=:DATAVER,SEIHINNAME=:SEIHINNAME,SORTCOL=:SORTCOL,SORTTYPE=:SORTTYPE");
        q.SQL.Add("WHERE (OPCODE=:OPCODE)AND(LISTTYPE=:LISTTYPE)");
        q.ParamByName("JYOKENUSE").SetInteger(rec.JyokenUse);
        q.ParamByName("DATATYPE").SetInteger(rec.DataType);
        q.ParamByName("CODETYPE").SetInteger(rec.CodeType);
        q.ParamByName("DATACODE").SetString(rec.DataCode);
        q.ParamByName("DATANAME").SetString(rec.DataName);
        q.ParamByName("TANTO").SetInteger(rec.Tanto);
        q.ParamByName("DATAVER").SetString(rec.DataVer);
        q.ParamByName("SEIHINNAME").SetString(rec.SeihinName);
        q.ParamByName("SORTCOL").SetInteger(SortKindToStored(rec.SortKind));
        q.ParamByName("SORTTYPE").SetInteger(rec.SortDesc);
        q.ParamByName("OPCODE").SetInteger(rec.OpCode);
        q.ParamByName("LISTTYPE").SetInteger(rec.ListType);
        q.ExecSQL();
    });
}

// Only the sort columns change; the stored conditions stay as they are.
AccStatus TDataKensakuStore::UpdateRecordSortField(const TDataKensakuRec& rec) {
    return Run("UpdateRecordSortField", kUpdateFailed, [&](db::Query& q) {
        q.Close();
        q.SQL.Clear();
        q.SQL.Add("UPDATE KENSAKUJYOKEN");
        q.SQL.Add("SET SORTCOL=:SORTCOL,SORTTYPE=:SORTTYPE");
        q.SQL.Add("WHERE (OPCODE=:OPCODE)AND(LISTTYPE=:LISTTYPE)");
        q.ParamByName("SORTCOL").SetInteger(SortKindToStored(rec.SortKind));
        q.ParamByName("SORTTYPE").SetInteger(rec.SortDesc);
        q.ParamByName("OPCODE").SetInteger(rec.OpCode);
        q.ParamByName("LISTTYPE").SetInteger(rec.ListType);
        q.ExecSQL();
    });
}

}  // namespace rendo
