/*
 * Loads the company record of the connected data, along with the calendar arithmetic it uses.
 * fnGetAccInfo fills a copy of the record from the first ACCDEF1 row. It then adds the type names,
 * total names, fixed accounts, the user code of FUMEI_KCODE, period slots, previous-year dates,
 * registry settings, the department count, the data version, the password and the tax rates. The
 * copy is stored in the context only when every step succeeds. ReadAccTotalNames and
 * ReadFixedAccount reuse the IBQACC1 query object, so each closes it and rebuilds its SQL before
 * use. The date helpers return an invalid date unchanged.
 */
#include "acc/company_info.h"

#include <chrono>
#include <optional>

#include "acc/acc_registry.h"
#include "acc/app_context.h"
#include "acc/data_helpers.h"
#include "acc/data_module.h"
#include "acc/data_password.h"
#include "acc/transaction_guard.h"

namespace rendo {

namespace {

// Messages for the type checks below; the failing value is appended in parentheses, as in
// "(DataType=4)".
constexpr const char* kDataTypeFails = "このプログラムでは、該当のデータタイプを処理することが出来ません。";
constexpr const char* kCodeTypeFails = "このプログラムでは、該当のコードタイプを処理することが出来ません。";
constexpr const char* kAccInfoFailed = "基本情報の取得に失敗しました。\r";
constexpr const char* kNoAccDef1 = "基本設定(ACCDEF1)のレコードが見つかりませんでした。";
// Registry section that holds most of the settings read at the end of fnGetAccInfo.
constexpr const char* kBasic = "基本設定";

}  // namespace

// Name of a data type; only 1, 2 and 3 are known, and any other value throws EAccInfoError.
std::string DataKindName(int dataType) {
    switch (dataType) {
        case 1:
            return "法人";
        case 2:
            return "個人";
        case 3:
            return "医療法人";
        default:
            throw EAccInfoError(std::string(kDataTypeFails) + "(DataType=" + std::to_string(dataType) + ")");
    }
}

// Types 1 and 3 accept only code 1 and name it empty, and type 2 names codes 1 to 4. Every other
// pair throws EAccInfoError with "(CodeType=n)" appended; an unknown data type throws through
// DataKindName.
std::string CodeTypeName(int dataType, int codeType) {
    const std::string suffix = "(CodeType=" + std::to_string(codeType) + ")";
    switch (dataType) {
        case 1:
            if (codeType == 1) return "";
            throw EAccInfoError(kDataTypeFails + suffix);
        case 2:
            switch (codeType) {
                case 1:
                    return "一般";
                case 2:
                    return "不動産";
                case 3:
                    return "クリニック";
                case 4:
                    return "農業";
                default:
                    throw EAccInfoError(kCodeTypeFails + suffix);
            }
        case 3:
            if (codeType == 1) return "";
            throw EAccInfoError(kCodeTypeFails + suffix);
        default:
            return DataKindName(dataType);  // throws
    }
}

// The data type name, joined to the code type name by "／" when that is not empty: (2, 2) gives
// "個人／不動産", while (1, 1) gives "法人" alone.
std::string DataKindFullName(int dataType, int codeType) {
    std::string name = DataKindName(dataType);
    const std::string code = CodeTypeName(dataType, codeType);
    if (!code.empty()) name += "／" + code;
    return name;
}

// End of the closing period that contains d, for a closing day sime of 1 to 28 or 99 (month end);
// an invalid date or any other sime returns d unchanged.
Date ClosingDate(const Date& d, int sime) {
    using namespace std::chrono;
    if (!d.ok() || !((sime >= 1 && sime <= 28) || sime == 99)) return d;
    year_month ym = d.year() / d.month();
    // A day past the closing day belongs to the next month's period: 2024-03-25 with sime 20 gives
    // 2024-04-20, and 2024-03-15 gives 2024-03-20. Sime 99 never exceeds the day, so it stays in
    // d's month.
    if (sime < static_cast<int>(static_cast<unsigned>(d.day()))) ym += months{1};
    if (sime == 99) return Date{ym / last};
    return Date{ym / day{static_cast<unsigned>(sime)}};
}

// Months from the period of kishu to the period of d, both taken by ClosingDate: kishu 2024-04-01
// and d 2025-03-31 with sime 99 give 12 + 3 - 4 = 11.
int MonthIndex(const Date& d, const Date& kishu, int sime) {
    const Date c = ClosingDate(d, sime);
    const Date c0 = ClosingDate(kishu, sime);
    return (static_cast<int>(c.year()) - static_cast<int>(c0.year())) * 12 + static_cast<int>(unsigned(c.month())) -
           static_cast<int>(unsigned(c0.month()));
}

// Slot of opening month kaisino (1 to 12), counted as month - 1 plus one extra slot for each full
// three months before it: 1 gives 0, 4 gives 4, 12 gives 14; out of range gives 0.
int FirstPeriodSlot(int kaisino) {
    // A quarter-closing slot follows every third month.
    if (kaisino < 1 || kaisino > 12) return 0;
    return kaisino - 1 + (kaisino - 1) / 3;
}

// Slot one past the slot of month index kimatuIndex (0 to 11) in the same layout: index 2 gives 3
// and index 11 gives 15; out of range gives -1.
int LastPeriodSlot(int kimatuIndex) {
    if (kimatuIndex < 0 || kimatuIndex > 11) return -1;
    return kimatuIndex + 1 + kimatuIndex / 3;
}

// Adds months and clamps the day to the end of the target month: 2024-03-31 minus 1 month gives
// 2024-02-29.
Date AddMonths(const Date& d, int months) {
    using namespace std::chrono;
    if (!d.ok()) return d;
    const year_month ym = d.year() / d.month() + std::chrono::months{months};
    const Date lastDay{ym / last};
    return d.day() > lastDay.day() ? lastDay : Date{ym / d.day()};
}

// Adds days through sys_days, so months and years roll over.
Date AddDays(const Date& d, int days) {
    if (!d.ok()) return d;
    return Date{std::chrono::sys_days{d} + std::chrono::days{days}};
}

// Fills the five PlusName entries and PlusName6 from ACCTOTALNAME, one query per group code in
// kGroups order; a group with no row gives an empty name, and with several rows the last one read
// wins.
void TDM::ReadAccTotalNames(TACCINF& info) {
    static constexpr const char* kGroups[] = {"5880", "5580", "5680", "5780", "5790", "5688"};
    TransactionGuard guard(IBTransactionDAT);
    try {
        for (std::size_t i = 0; i < std::size(kGroups); ++i) {
            std::string name;
            IBQACC1.Close();
            IBQACC1.SQL.Clear();
            IBQACC1.SQL.Add("SELECT PLUSNAME FROM ACCTOTALNAME");
            IBQACC1.SQL.Add("WHERE KGROUP=:KGROUP");
            IBQACC1.ParamByName("KGROUP").SetString(kGroups[i]);
            for (IBQACC1.Open(); !IBQACC1.Eof(); IBQACC1.Next()) name = IBQACC1.FieldByName("PLUSNAME").AsString();
            IBQACC1.Close();
            if (i < 5)
                info.PlusName[i] = name;
            else
                info.PlusName6 = name;
        }
        guard.Commit();
    } catch (const db::DbError& e) {
        IBQACC1.Close();
        ReportDbError(e, "TDM.fnGetAccTotalName", "集計名称の取得に失敗しました。");
    }
}

// Code and user code of the ACCDEF2 account with this name, joined to KAMOKUMST; both are cleared
// first, so a missing account gives empty strings, and errors propagate to the caller.
void TDM::ReadFixedAccount(const std::string& name, std::string& kcode, std::string& userCode) {
    kcode.clear();
    userCode.clear();
    IBQACC1.Close();
    IBQACC1.SQL.Clear();
    IBQACC1.SQL.Add("SELECT A.KCODE,K.USERCODE FROM ACCDEF2 A");
    IBQACC1.SQL.Add("INNER JOIN KAMOKUMST K ON (A.KCODE=K.KCODE)");
    IBQACC1.SQL.Add("WHERE A.KNAME=:NAME");
    IBQACC1.ParamByName("NAME").SetString(name);
    for (IBQACC1.Open(); !IBQACC1.Eof(); IBQACC1.Next()) {
        kcode = IBQACC1.FieldByName("KCODE").AsString();
        userCode = IBQACC1.FieldByName("USERCODE").AsString();
    }
    IBQACC1.Close();
}

bool TDM::fnGetAccInfo() {
    // Work on a copy so that a failed read leaves the record as it was; optional columns that
    // are missing keep the previous values.
    TACCINF info = ctx_.AccInf;
    // On failure the transaction is committed, not rolled back: the defaults the registry
    // reads inserted stay.
    std::optional<TransactionGuard> guard;
    try {
        // Started inside the try so that a failure to begin is handled below; guard then stays
        // empty and nothing is committed.
        guard.emplace(IBTransactionDAT);
        db::Query& q = IBQACC1;
        q.Close();
        q.SQL.Clear();
        q.SQL.Add("SELECT * FROM ACCDEF1");
        q.Open();
        // Without an ACCDEF1 row, the read fails through the std::exception handler with this
        // message.
        if (q.Eof()) throw std::runtime_error(kNoAccDef1);

        // Column readers: text takes the value as it is, while integer, date and currency turn
        // NULL into 0, kZeroDate and an empty Currency.
        auto text = [&q](const char* n) { return q.FieldByName(n).AsString(); };
        auto integer = [&q](const char* n) {
            const db::Field& f = q.FieldByName(n);
            return f.IsNull() ? 0 : f.AsInteger();
        };
        auto date = [&q](const char* n) {
            const db::Field& f = q.FieldByName(n);
            return f.IsNull() ? kZeroDate : f.AsDate();
        };
        auto currency = [&q](const char* n) {
            const db::Field& f = q.FieldByName(n);
            return f.IsNull() ? Currency{} : f.AsCurrency();
        };
        auto optional = [&q](const char* n) -> const db::Field* {
            const db::Field* f = q.FindField(n);
            return f && !f->IsNull() ? f : nullptr;
        };
        // An existing column sets field to its value, or 0 when NULL; a missing column sets field
        // to missing when given, otherwise field keeps the previous record's value.
        auto optionalInt = [&](const char* n, std::int32_t& field, std::optional<std::int32_t> missing) {
            if (q.FindField(n)) {
                const db::Field* f = optional(n);
                field = f ? f->AsInteger() : 0;
            } else if (missing) {
                field = *missing;
            }
        };

        info.GROUPID = integer("GROUPID");
        info.ENTTEXT = text("ENTTEXT");
        info.SERIAL = text("SERIAL");
        info.TANTOU = integer("TANTOU");
        info.GYOUSHU = integer("GYOUSHU");
        info.DATATYPE = integer("DATATYPE");
        info.CODETYPE = integer("CODETYPE");
        info.SCODE1 = text("SCODE1");
        info.SCODE2 = text("SCODE2");
        info.SKANA = text("SKANA");
        info.SHOUGOU = text("SHOUGOU");
        info.POST = text("POST");
        info.ADD1 = text("ADD1");
        info.ADD2 = text("ADD2");
        info.TEL = text("TEL");
        info.AO_ADD1 = text("AO_ADD1");
        info.AO_ADD2 = text("AO_ADD2");
        info.AO_KANA = text("AO_KANA");
        info.AO_SIMEI = text("AO_SIMEI");
        info.AO_GYOUSHU = text("AO_GYOUSHU");
        info.AO_YAGO = text("AO_YAGO");
        info.AO_KANYU = text("AO_KANYU");
        info.AO_TEL = text("AO_TEL");
        info.AO_SHOKUGYO1 = text("AO_SHOKUGYO1");
        info.AO_SHOKUGYO2 = text("AO_SHOKUGYO2");
        info.MAIL = text("MAIL");
        info.zzKISHU = date("zzKISHU");
        info.zKISHU = date("zKISHU");
        info.NENDO = integer("NENDO");
        info.KISHU = date("KISHU");
        info.KIMATU = date("KIMATU");
        info.KAISI = date("KAISI");
        info.SIME = integer("SIME");
        info.KAISINO = integer("KAISINO");
        info.GENGOU_FLG = integer("GENGOU_FLG");
        info.GENGOU_HOSEI = integer("GENGOU_HOSEI");
        info.GENGOU_NAME = text("GENGOU_NAME");
        info.YAKUMEI1 = text("YAKUMEI1");
        info.YAKUMEI2 = text("YAKUMEI2");
        info.YAKUMEI3 = text("YAKUMEI3");
        for (int i = 0; i < 5; ++i) {
            const std::string n = std::to_string(i + 1);
            info.OLD_TAX_RATE[i] = currency(("OLD_TAX_RATE" + n).c_str());
            info.NEW_TAX_RATE[i] = currency(("NEW_TAX_RATE" + n).c_str());
            info.CHG_DAYS[i] = date(("CHG_DAYS" + n).c_str());
        }
        info.KANSA_FIXDATE = date("KANSA_FIXDATE");
        info.KANSA_DATE = date("KANSA_DATE");
        info.CALCU = integer("CALCU");
        info.TAXU_HASUU = integer("TAXU_HASUU");
        info.TAXH_HASUU = integer("TAXH_HASUU");
        info.TAXDEFUH = integer("TAXDEFUH");
        info.TAXKANNI = integer("TAXKANNI");
        info.TAXJIGYOU = integer("TAXJIGYOU");
        info.GENKAPRINT = integer("GENKAPRINT");
        info.KANSA_LOCK = integer("KANSA_LOCK");
        info.TEGATADICSW = integer("TEGATADICSW");
        optionalInt("KESSAN_KIKAN", info.KESSAN_KIKAN, std::nullopt);
        optionalInt("CASHFLOW_KIKAN1", info.CASHFLOW_KIKAN1, std::nullopt);
        optionalInt("CASHFLOW_KIKAN2", info.CASHFLOW_KIKAN2, std::nullopt);
        info.CASHFLOWSW = integer("CASHFLOWSW");
        info.SDAI_HASUU1 = integer("SDAI_HASUU1");
        info.SDAI_HASUU2 = integer("SDAI_HASUU2");
        optionalInt("SDAI_HASUU3", info.SDAI_HASUU3, 0);
        info.CONVERT = integer("CONVERT");
        info.SHOUHYOU = integer("SHOUHYOU");
        info.SITEN = integer("SITEN");
        info.BUMON = integer("BUMON");
        info.DATALOCK = integer("DATALOCK");
        info.GENKA_USE = integer("GENKA_USE");
        for (int i = 0; i < 5; ++i) info.GENKA_HWORD[i] = text(("GENKA_HWORD" + std::to_string(i + 1)).c_str());
        info.PASWORD = text("PASWORD");
        info.WEB_HOLDER = q.FindField("WEB_HOLDER") ? text("WEB_HOLDER") : std::string();
        info.PASWORDCopy = info.PASWORD;
        info.WEB_HOLDERCopy = info.WEB_HOLDER;
        info.FUMEI_KCODE = text("FUMEI_KCODE");
        // KURIKOSI1 and KURIKOSI2 override slots 1 and 2 only when those columns exist; slot 0
        // always stays TAXDEFUH.
        info.Kurikosi = {info.TAXDEFUH, info.TAXDEFUH, info.TAXDEFUH};
        optionalInt("KURIKOSI1", info.Kurikosi[1], std::nullopt);
        optionalInt("KURIKOSI2", info.Kurikosi[2], std::nullopt);
        if (q.FindField("GENKA_HWORD6")) info.GENKA_HWORD6 = text("GENKA_HWORD6");
        info.CLOUD_LINE = 0;
        optionalInt("CLOUD_LINE", info.CLOUD_LINE, 0);
        info.CLOUD_TIME = {};
        if (const db::Field* f = optional("CLOUD_TIME")) info.CLOUD_TIME = f->AsDateTime();
        info.READ_ONLY = 0;
        optionalInt("READ_ONLY", info.READ_ONLY, 0);
        q.Close();

        // An unsupported DATATYPE or CODETYPE throws here, so the record in the context is left as
        // it was.
        info.DataTypeName = DataKindName(info.DATATYPE);
        info.CodeTypeName = CodeTypeName(info.DATATYPE, info.CODETYPE);

        TACCINF& cur = info;
        ReadAccTotalNames(cur);

        cur.FirstPeriodSlot = FirstPeriodSlot(cur.KAISINO);
        // The opening and closing months become indexes from the fiscal start KISHU and then
        // slots; a KIMATU index outside 0 to 11 gives slot -1.
        cur.KaisiMonthIndex = MonthIndex(cur.KAISI, cur.KISHU, cur.SIME);
        cur.KimatuMonthIndex = MonthIndex(cur.KIMATU, cur.KISHU, cur.SIME);
        cur.LastPeriodSlot = LastPeriodSlot(cur.KimatuMonthIndex);

        // Cleared before reading, so accounts that this data type does not use stay empty instead
        // of keeping those of the previous data.
        for (auto& s : cur.KCode) s.clear();
        for (auto& s : cur.UserCode) s.clear();
        for (auto& s : cur.TegataKCode) s.clear();
        for (auto& s : cur.TegataUserCode) s.clear();
        auto fixed = [&](const char* name, FixedAccount slot) {
            ReadFixedAccount(name, cur.KCode[slot], cur.UserCode[slot]);
        };
        fixed("現金", kGenkin);
        fixed("仮払消費税", kKaribaraiTax);
        fixed("仮受消費税", kKariukeTax);
        fixed("繰越利益剰余金", kKurikosiRieki);
        fixed("諸口", kSyokuti);
        if (cur.DATATYPE == 1) {
            static constexpr const char* kBills[] = {"受取手形", "割引手形", "裏書手形"};
            for (int i = 0; i < 3; ++i) ReadFixedAccount(kBills[i], cur.TegataKCode[i], cur.TegataUserCode[i]);
        }
        if (cur.DATATYPE == 2) {
            fixed("事業主貸", kJigyounusiKasi);
            fixed("事業主借", kJigyounusiKari);
            fixed("元入金", kMotoireKin);
        }
        cur.Medical = cur.DATATYPE == 3 && cur.CODETYPE == 1 ? 1 : 0;
        if (cur.Medical) {
            fixed("給料", kKyuryo);
            fixed("賞与", kSyoyo);
            fixed("賞与引当金繰入額", kSyoyoHikiate);
            fixed("退職給付費用", kTaisyokuKyufu);
            // For medical data this overwrites the kKurikosiRieki slot read above, and leaves it
            // empty when the account is missing.
            fixed("前期繰越利益", kKurikosiRieki);
        }

        cur.FUMEI_USERCODE.clear();
        q.SQL.Clear();
        q.SQL.Add("SELECT USERCODE FROM KAMOKUMST");
        q.SQL.Add("WHERE KCODE=:KCODE");
        q.ParamByName("KCODE").SetString(cur.FUMEI_KCODE);
        // The last matching row wins; no row leaves the user code empty.
        for (q.Open(); !q.Eof(); q.Next()) cur.FUMEI_USERCODE = q.FieldByName("USERCODE").AsString();
        q.Close();

        cur.KishuCopy = cur.KISHU;
        // A zero previous start falls back to twelve months earlier: KISHU 2024-04-01 with no
        // zKISHU gives PrevKishu 2023-04-01, PrevKimatu 2024-03-31 and PrevPrevKimatu 2023-03-31.
        cur.PrevKishu = IsZeroDate(cur.zKISHU) ? AddMonths(cur.KISHU, -12) : cur.zKISHU;
        cur.PrevPrevKishu = IsZeroDate(cur.zzKISHU) ? AddMonths(cur.PrevKishu, -12) : cur.zzKISHU;
        cur.KimatuCopy = cur.KIMATU;
        cur.PrevKimatu = AddDays(cur.KISHU, -1);
        cur.PrevPrevKimatu = AddDays(cur.PrevKishu, -1);
        cur.KaisiCopy = cur.KAISI;
        cur.zKishuCopy = cur.zKISHU;
        cur.zzKishuCopy = cur.zzKISHU;

        TDM& dm = *this;
        cur.KakoMeisai = GetAccRegInt(dm, kBasic, "過去明細取り込み");
        cur.GassanKubun = static_cast<std::uint8_t>(GetAccRegInt(dm, kBasic, "合算データ区分"));
        cur.GassanCount = GetAccRegInt(dm, kBasic, "合算データ数");
        cur.KamokuKeta = static_cast<std::uint8_t>(GetAccRegInt(dm, kBasic, "科目コード桁数"));
        cur.HojoKeta = static_cast<std::uint8_t>(GetAccRegInt(dm, kBasic, "補助コード桁数"));
        cur.BumonKeta = static_cast<std::uint8_t>(GetAccRegInt(dm, kBasic, "部門コード桁数"));
        GetAccRegInt(dm, kBasic, "一括税抜処理");
        cur.IkkatuZeinuki = 0;
        cur.PrintKikanUse = GetAccRegInt(dm, kBasic, "印刷用期間使用区分");
        cur.PrintKishu = GetAccRegDate(dm, kBasic, "印刷用期間（期首）");
        cur.PrintKimatu = GetAccRegDate(dm, kBasic, "印刷用期間（期末）");
        cur.KobetuGenkaUse = GetAccRegInt(dm, kBasic, "個別原価使用区分");
        cur.KobetuGenkaName = GetAccRegText(dm, kBasic, "個別原価別名", "個別原価");
        cur.KobetuGenkaKeta = static_cast<std::uint8_t>(GetAccRegInt(dm, kBasic, "個別原価コード桁数"));
        cur.MyNumberUse = GetAccRegInt(dm, kBasic, "＃USE");
        cur.CloudKubun = GetAccRegInt(dm, "通信設定", "クラウド区分");

        cur.BumonCount = 0;
        // Departments are counted only when BUMON is set; otherwise BumonCount stays 0, as it does
        // when the query returns no row.
        if (cur.BUMON != 0) {
            q.SQL.Clear();
            q.SQL.Add("SELECT COUNT(BCODE) AS RECCNT FROM BUMONMST");
            q.SQL.Add("WHERE BCODE<>''");
            q.Open();
            if (!q.Eof()) cur.BumonCount = q.FieldByName("RECCNT").AsInteger();
            q.Close();
        }

        cur.DataVerMajor = cur.DataVerMinor1 = cur.DataVerMinor2 = 0;
        q.SQL.Clear();
        q.SQL.Add("SELECT MAJOR,MINOR1,MINOR2 FROM ACCVERSION");
        // Descending order puts the highest version first, and only that row is used; no row
        // leaves 0.0.0.
        q.SQL.Add("ORDER BY MAJOR DESC,MINOR1 DESC,MINOR2 DESC");
        q.Open();
        if (!q.Eof()) {
            cur.DataVerMajor = q.FieldByName("MAJOR").AsInteger();
            cur.DataVerMinor1 = q.FieldByName("MINOR1").AsInteger();
            cur.DataVerMinor2 = q.FieldByName("MINOR2").AsInteger();
        }
        q.Close();
        // Every database query of the record is done before this commit; the steps after it read
        // registry entries and derive values.
        guard->Commit();

        // A missing password reads as none (not the registry's usual "0").
        if (cur.DataVerMajor > 6) {
            const std::string stored = TrimWide(GetAccRegText(dm, kBasic, "データパスワードV2", ""));
            const auto plain = UnscrambleText(stored, Settings.DataPasswordKey);
            cur.DataPassword = plain.value_or("");
            // The password counts as unreadable only when a stored value exists but cannot be
            // unscrambled; DataPassword is then empty.
            cur.DataPasswordUnreadable = !stored.empty() && !plain;
        } else {
            cur.DataPassword = TrimWide(GetAccRegText(dm, kBasic, "データパスワード", ""));
        }

        // A single branch when operation flag 4 is set or SITEN is 0.
        cur.SingleBranch = ctx_.OpeSettings.Flag(4) || cur.SITEN == 0 ? 1 : 0;
        // The first three rates are switched by registry flags that default to off, off and on;
        // the last two are always in use.
        cur.TaxRateUse[0] = GetAccRegBool(dm, kBasic, "使用税率3%", "FALSE") ? 1 : 0;
        cur.TaxRateUse[1] = GetAccRegBool(dm, kBasic, "使用税率5%", "FALSE") ? 1 : 0;
        cur.TaxRateUse[2] = GetAccRegBool(dm, kBasic, "使用税率8%", "TRUE") ? 1 : 0;
        cur.TaxRateUse[3] = 1;
        cur.TaxRateUse[4] = 1;
        // True for data versions below 11.1: 11.0.9 counts, 11.1.0 and 12.0.0 do not; from 11.1
        // two more rates are appended, giving five.
        const bool before111 = cur.DataVerMajor < 11 || (cur.DataVerMajor == 11 && cur.DataVerMinor1 < 1);
        cur.TaxRates = {Currency::FromYen(3), Currency::FromYen(5), Currency::FromYen(8)};
        if (!before111) {
            cur.TaxRates.push_back(Currency::FromYen(10));
            cur.TaxRates.push_back(Currency::FromYen(8));  // reduced rate
        }

        // The record is replaced only here, after every step has succeeded.
        ctx_.AccInf = std::move(info);
        return true;
    } catch (const db::DbError& e) {
        IBQACC1.Close();
        ReportDbError(e, "TDM.fnGetAccInfo", kAccInfoFailed);
    } catch (const std::exception& e) {
        IBQACC1.Close();
        ShowErrorDetail(kAccInfoFailed, e.what());
    }
    // Any error from this commit is swallowed, so the failure still returns false.
    try {
        if (guard) guard->Commit();
    } catch (...) {
    }
    return false;
}

}  // namespace rendo
