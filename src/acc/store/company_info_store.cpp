// The company information read from a connected data: ACCDEF1, the fixed accounts, the registry
// settings, the password and the tax rates, into the context's record.
#include "acc/store/company_info_store.h"

#include <chrono>
#include <map>
#include <optional>
#include <tuple>

#include "acc/records/app_context.h"
#include "acc/records/company_info.h"
#include "acc/records/data_helpers.h"
#include "acc/records/data_password.h"
#include "acc/store/acc_registry.h"
#include "acc/store/data_module.h"
#include "acc/store/transaction_guard.h"
#include "platform/text_trim.h"

namespace rendo {

namespace {

constexpr const char* kAccInfoFailed = "基本情報の取得に失敗しました。\r";
constexpr const char* kNoAccDef1 = "基本設定(ACCDEF1)のレコードが見つかりませんでした。";
constexpr const char* kBasic = "基本設定";

// A key as the server compares it: without trailing blanks.
std::string KeyText(std::string_view text) { return std::string(Trim(text, Padding::Spaces, TrimEnds::Right)); }

// The row of ACCDEF1 and the names of its data kind. Optional columns that the data lacks keep
// the values `info` came with.
void ReadAccDef1(TDM& dm, TACCINF& info) {
    db::Query q(dm.IBDatabaseDAT, dm.IBTransactionDAT);
    q.SQL.Add("SELECT * FROM ACCDEF1");
    q.Open();
    if (q.Eof()) throw std::runtime_error(kNoAccDef1);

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

    info.DataTypeName = DataKindName(info.DATATYPE);
    info.CodeTypeName = CodeTypeName(info.DATATYPE, info.CODETYPE);
}

// The names of the summary groups the package lets the user rename. An unreadable name is
// told and the read goes on.
AccMessages ReadAccTotalNames(TDM& dm, TACCINF& info) {
    static constexpr const char* kGroups[] = {"5880", "5580", "5680", "5780", "5790", "5688"};
    TransactionGuard guard(dm.IBTransactionDAT);
    try {
        // The six groups in one statement: over a slow line each is a round trip.
        db::Query q(dm.IBDatabaseDAT, dm.IBTransactionDAT);
        q.SQL.Add("SELECT KGROUP,PLUSNAME FROM ACCTOTALNAME");
        q.SQL.Add("WHERE KGROUP IN ('5880','5580','5680','5780','5790','5688')");
        std::map<std::string, std::string> names;
        for (q.Open(); !q.Eof(); q.Next())
            names[KeyText(q.FieldByName("KGROUP").AsString())] = q.FieldByName("PLUSNAME").AsString();
        q.Close();
        for (std::size_t i = 0; i < std::size(kGroups); ++i) {
            const auto it = names.find(kGroups[i]);
            const std::string name = it == names.end() ? std::string() : it->second;
            if (i < 5)
                info.PlusName[i] = name;
            else
                info.PlusName6 = name;
        }
        guard.Commit();
    } catch (const db::DbError& e) {
        return {dm.DbFailure(e, "TDM.fnGetAccTotalName", "集計名称の取得に失敗しました。")};
    }
    return {};
}

// Period slots, month indexes and the fiscal dates of this and the two years before.
void DerivePeriods(TACCINF& info) {
    info.FirstPeriodSlot = FirstPeriodSlot(info.KAISINO);
    info.KaisiMonthIndex = MonthIndex(info.KAISI, info.KISHU, info.SIME);
    info.KimatuMonthIndex = MonthIndex(info.KIMATU, info.KISHU, info.SIME);
    info.LastPeriodSlot = LastPeriodSlot(info.KimatuMonthIndex);

    info.KishuCopy = info.KISHU;
    info.PrevKishu = IsZeroDate(info.zKISHU) ? AddMonths(info.KISHU, -12) : info.zKISHU;
    info.PrevPrevKishu = IsZeroDate(info.zzKISHU) ? AddMonths(info.PrevKishu, -12) : info.zzKISHU;
    info.KimatuCopy = info.KIMATU;
    info.PrevKimatu = AddDays(info.KISHU, -1);
    info.PrevPrevKimatu = AddDays(info.PrevKishu, -1);
    info.KaisiCopy = info.KAISI;
    info.zKishuCopy = info.zKISHU;
    info.zzKishuCopy = info.zzKISHU;
}

// The fixed accounts the data's kind uses, found by their names in ACCDEF2.
void ReadFixedAccounts(TDM& dm, TACCINF& info) {
    // Every name the data's kind may ask for, in one statement: over a slow line each is a round
    // trip. Of several accounts of one name the last row counts, as it did name by name.
    static constexpr const char* kNames[] = {"現金",     "仮払消費税",       "仮受消費税",   "繰越利益剰余金",
                                             "諸口",     "受取手形",         "割引手形",     "裏書手形",
                                             "事業主貸", "事業主借",         "元入金",       "給料",
                                             "賞与",     "賞与引当金繰入額", "退職給付費用", "前期繰越利益"};
    std::map<std::string, std::pair<std::string, std::string>> accounts;
    {
        db::Query q(dm.IBDatabaseDAT, dm.IBTransactionDAT);
        q.SQL.Add("SELECT A.KNAME,A.KCODE,K.USERCODE FROM ACCDEF2 A");
        q.SQL.Add("INNER JOIN KAMOKUMST K ON (A.KCODE=K.KCODE)");
        std::string in;
        for (std::size_t i = 0; i < std::size(kNames); ++i) in += (i ? ",:N" : ":N") + std::to_string(i);
        q.SQL.Add("WHERE A.KNAME IN (" + in + ")");
        for (std::size_t i = 0; i < std::size(kNames); ++i) q.ParamByName("N" + std::to_string(i)).SetString(kNames[i]);
        for (q.Open(); !q.Eof(); q.Next())
            accounts[KeyText(q.FieldByName("KNAME").AsString())] = {q.FieldByName("KCODE").AsString(),
                                                                    q.FieldByName("USERCODE").AsString()};
        q.Close();
    }
    auto read = [&accounts](const char* name, std::string& kcode, std::string& userCode) {
        kcode.clear();
        userCode.clear();
        if (const auto it = accounts.find(name); it != accounts.end()) std::tie(kcode, userCode) = it->second;
    };
    auto fixed = [&](const char* name, FixedAccount slot) { read(name, info.KCode[slot], info.UserCode[slot]); };

    for (auto& s : info.KCode) s.clear();
    for (auto& s : info.UserCode) s.clear();
    for (auto& s : info.TegataKCode) s.clear();
    for (auto& s : info.TegataUserCode) s.clear();
    fixed("現金", kGenkin);
    fixed("仮払消費税", kKaribaraiTax);
    fixed("仮受消費税", kKariukeTax);
    fixed("繰越利益剰余金", kKurikosiRieki);
    fixed("諸口", kSyokuti);
    if (info.DATATYPE == 1) {
        static constexpr const char* kBills[] = {"受取手形", "割引手形", "裏書手形"};
        for (int i = 0; i < 3; ++i) read(kBills[i], info.TegataKCode[i], info.TegataUserCode[i]);
    }
    if (info.DATATYPE == 2) {
        fixed("事業主貸", kJigyounusiKasi);
        fixed("事業主借", kJigyounusiKari);
        fixed("元入金", kMotoireKin);
    }
    info.Medical = info.DATATYPE == 3 && info.CODETYPE == 1 ? 1 : 0;
    if (info.Medical) {
        fixed("給料", kKyuryo);
        fixed("賞与", kSyoyo);
        fixed("賞与引当金繰入額", kSyoyoHikiate);
        fixed("退職給付費用", kTaisyokuKyufu);
        fixed("前期繰越利益", kKurikosiRieki);
    }
}

// The user code of the account that takes unknown counterparts.
void ReadFumeiUserCode(TDM& dm, TACCINF& info) {
    info.FUMEI_USERCODE.clear();
    db::Query q(dm.IBDatabaseDAT, dm.IBTransactionDAT);
    q.SQL.Add("SELECT USERCODE FROM KAMOKUMST");
    q.SQL.Add("WHERE KCODE=:KCODE");
    q.ParamByName("KCODE").SetString(info.FUMEI_KCODE);
    q.Singleton = true;  // by its key
    for (q.Open(); !q.Eof(); q.Next()) info.FUMEI_USERCODE = q.FieldByName("USERCODE").AsString();
    q.Close();
}

// The basic settings kept in the data's registry table; a missing value is inserted with its
// default as it is read.
void ReadRegistrySettings(TDM& dm, TACCINF& info) {
    PrefetchCompanyInfoRegistry(dm);
    info.KakoMeisai = GetAccRegInt(dm, kBasic, "過去明細取り込み");
    info.GassanKubun = static_cast<std::uint8_t>(GetAccRegInt(dm, kBasic, "合算データ区分"));
    info.GassanCount = GetAccRegInt(dm, kBasic, "合算データ数");
    info.KamokuKeta = static_cast<std::uint8_t>(GetAccRegInt(dm, kBasic, "科目コード桁数"));
    info.HojoKeta = static_cast<std::uint8_t>(GetAccRegInt(dm, kBasic, "補助コード桁数"));
    info.BumonKeta = static_cast<std::uint8_t>(GetAccRegInt(dm, kBasic, "部門コード桁数"));
    GetAccRegInt(dm, kBasic, "一括税抜処理");
    info.IkkatuZeinuki = 0;
    info.PrintKikanUse = GetAccRegInt(dm, kBasic, "印刷用期間使用区分");
    info.PrintKishu = GetAccRegDate(dm, kBasic, "印刷用期間（期首）");
    info.PrintKimatu = GetAccRegDate(dm, kBasic, "印刷用期間（期末）");
    info.KobetuGenkaUse = GetAccRegInt(dm, kBasic, "個別原価使用区分");
    info.KobetuGenkaName = GetAccRegText(dm, kBasic, "個別原価別名", "個別原価");
    info.KobetuGenkaKeta = static_cast<std::uint8_t>(GetAccRegInt(dm, kBasic, "個別原価コード桁数"));
    info.MyNumberUse = GetAccRegInt(dm, kBasic, "＃USE");
    info.CloudKubun = GetAccRegInt(dm, "通信設定", "クラウド区分");
}

// The number of departments (only when the data uses them) and the newest data version.
void ReadDepartmentsAndVersion(TDM& dm, TACCINF& info) {
    db::Query q(dm.IBDatabaseDAT, dm.IBTransactionDAT);
    info.BumonCount = 0;
    if (info.BUMON != 0) {
        q.SQL.Add("SELECT COUNT(BCODE) AS RECCNT FROM BUMONMST");
        q.SQL.Add("WHERE BCODE<>''");
        q.Open();
        if (!q.Eof()) info.BumonCount = q.FieldByName("RECCNT").AsInteger();
        q.Close();
    }

    info.DataVerMajor = info.DataVerMinor1 = info.DataVerMinor2 = 0;
    q.SQL.Clear();
    q.SQL.Add("SELECT MAJOR,MINOR1,MINOR2 FROM ACCVERSION");
    q.SQL.Add("ORDER BY MAJOR DESC,MINOR1 DESC,MINOR2 DESC");
    q.Open();
    if (!q.Eof()) {
        info.DataVerMajor = q.FieldByName("MAJOR").AsInteger();
        info.DataVerMinor1 = q.FieldByName("MINOR1").AsInteger();
        info.DataVerMinor2 = q.FieldByName("MINOR2").AsInteger();
    }
    q.Close();
}

// A missing password reads as none (not the registry's usual "0"). Newer data keeps it
// scrambled; one that cannot be unscrambled is marked so that the data is refused.
void ReadDataPassword(TDM& dm, TACCINF& info) {
    if (info.DataVerMajor > 6) {
        const std::string stored = TrimWide(GetAccRegText(dm, kBasic, "データパスワードV2", ""));
        const auto plain = UnscrambleText(stored, dm.Settings.DataPasswordKey);
        info.DataPassword = plain.value_or("");
        info.DataPasswordUnreadable = !stored.empty() && !plain;
    } else {
        info.DataPassword = TrimWide(GetAccRegText(dm, kBasic, "データパスワード", ""));
    }
}

// The consumption tax rates the data may use; 10 % and the reduced 8 % from data version 11.1.
void ReadTaxRates(TDM& dm, TACCINF& info) {
    info.TaxRateUse[0] = GetAccRegBool(dm, kBasic, "使用税率3%", "FALSE") ? 1 : 0;
    info.TaxRateUse[1] = GetAccRegBool(dm, kBasic, "使用税率5%", "FALSE") ? 1 : 0;
    info.TaxRateUse[2] = GetAccRegBool(dm, kBasic, "使用税率8%", "TRUE") ? 1 : 0;
    info.TaxRateUse[3] = 1;
    info.TaxRateUse[4] = 1;
    const bool before111 = info.DataVerMajor < 11 || (info.DataVerMajor == 11 && info.DataVerMinor1 < 1);
    info.TaxRates = {Currency::FromYen(3), Currency::FromYen(5), Currency::FromYen(8)};
    if (!before111) {
        info.TaxRates.push_back(Currency::FromYen(10));
        info.TaxRates.push_back(Currency::FromYen(8));  // reduced rate
    }
}

}  // namespace

void PrefetchCompanyInfoRegistry(TDM& dm) {
    static const std::vector<AccRegKey> kKeys = [] {
        std::vector<AccRegKey> keys;
        for (const char* code :
             {"過去明細取り込み", "合算データ区分", "合算データ数", "科目コード桁数", "補助コード桁数",
              "部門コード桁数", "一括税抜処理", "印刷用期間使用区分", "印刷用期間（期首）", "印刷用期間（期末）",
              "個別原価使用区分", "個別原価別名", "個別原価コード桁数", "＃USE", "データパスワードV2",
              "データパスワード", "使用税率3%", "使用税率5%", "使用税率8%"})
            keys.emplace_back(kBasic, code);
        keys.emplace_back("通信設定", "クラウド区分");
        return keys;
    }();
    PrefetchAccReg(dm, kKeys);
}

AccStatus TDM::fnGetAccInfo() {
    // Work on a copy so that a failed read leaves the record as it was; optional columns that
    // are missing keep the previous values.
    TACCINF info = ctx_.AccInf;
    // On failure the transaction is committed, not rolled back: the defaults the registry
    // reads inserted stay.
    std::optional<TransactionGuard> guard;
    AccStatus result;
    try {
        guard.emplace(IBTransactionDAT);
        ReadAccDef1(*this, info);
        result.Add(ReadAccTotalNames(*this, info));
        DerivePeriods(info);
        ReadFixedAccounts(*this, info);
        ReadFumeiUserCode(*this, info);
        ReadRegistrySettings(*this, info);
        ReadDepartmentsAndVersion(*this, info);
        // The password and the tax rates are registry reads like the ones before: one
        // transaction serves them all.
        ReadDataPassword(*this, info);
        info.SingleBranch = ctx_.OpeSettings.Flag(4) || info.SITEN == 0 ? 1 : 0;
        ReadTaxRates(*this, info);
        guard->Commit();

        ctx_.AccInf = std::move(info);
        result.Value = true;
        return result;
    } catch (const std::exception& e) {
        result.Add(Failure(e, "TDM.fnGetAccInfo", kAccInfoFailed));
    }
    try {
        if (guard) guard->Commit();
    } catch (const std::exception&) {
    }
    result.Value = false;
    return result;
}

}  // namespace rendo
