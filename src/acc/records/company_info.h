#pragma once
// The company information of the connected data (ACCDEF1 and friends), and the period
// arithmetic its month indices and period slots come from.

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/currency.h"
#include "platform/date_time.h"

namespace rendo {

// A date column that is empty (or NULL) reads as this zero date.
constexpr Date kZeroDate{};
inline bool IsZeroDate(const Date& d) { return d == kZeroDate; }

// Slots of the twelve fixed accounts in TACCINF::KCode / UserCode.
enum FixedAccount : std::size_t {
    kGenkin = 0,      // 現金
    kKaribaraiTax,    // 仮払消費税
    kKariukeTax,      // 仮受消費税
    kSyokuti,         // 諸口
    kKurikosiRieki,   // 繰越利益剰余金 (医療法人: 前期繰越利益)
    kJigyounusiKasi,  // 事業主貸
    kJigyounusiKari,  // 事業主借
    kMotoireKin,      // 元入金
    kKyuryo,          // 給料
    kSyoyo,           // 賞与
    kSyoyoHikiate,    // 賞与引当金繰入額
    kTaisyokuKyufu,   // 退職給付費用
    kFixedAccountCount
};

// Company information: one process-wide instance in the application context.
// The refusal of a data whose stored password cannot be read back.
inline constexpr const char* kDataPasswordUnreadableText =
    "このデータに設定されている「パスワード」を読み取れませんでした。";

struct TACCINF {
    std::int32_t GROUPID = 0;
    std::string ENTTEXT;  // data name
    std::string SERIAL;
    std::int32_t TANTOU = 0;
    std::int32_t GYOUSHU = 0;
    std::int32_t DATATYPE = 0;  // 1 法人, 2 個人, 3 医療法人
    std::string DataTypeName;
    std::int32_t CODETYPE = 0;
    std::string CodeTypeName;  // empty where the kind has only one code type
    std::int32_t BumonCount = 0;

    std::string SCODE1, SCODE2, SKANA, SHOUGOU, POST, ADD1, ADD2, TEL;
    std::string AO_ADD1, AO_ADD2, AO_KANA, AO_SIMEI, AO_GYOUSHU, AO_YAGO, AO_KANYU, AO_TEL;
    std::string AO_SHOKUGYO1, AO_SHOKUGYO2, MAIL;

    Date zzKISHU{};  // as stored; zero when empty
    Date zKISHU{};
    std::int32_t NENDO = 0;
    Date KISHU{};
    Date KIMATU{};
    Date KAISI{};
    std::int32_t SIME = 0;  // closing day 1-28, 99 month end
    std::int32_t KAISINO = 0;
    std::int32_t FirstPeriodSlot = 0;
    std::int32_t LastPeriodSlot = 0;
    std::int32_t KaisiMonthIndex = 0;
    std::int32_t KimatuMonthIndex = 0;

    std::int32_t GENGOU_FLG = 0;
    std::int32_t GENGOU_HOSEI = 0;
    std::string GENGOU_NAME, YAKUMEI1, YAKUMEI2, YAKUMEI3;
    std::array<Currency, 5> OLD_TAX_RATE{};
    std::array<Currency, 5> NEW_TAX_RATE{};
    std::array<Date, 5> CHG_DAYS{};
    Date KANSA_FIXDATE{};
    Date KANSA_DATE{};

    std::int32_t CALCU = 0, TAXU_HASUU = 0, TAXH_HASUU = 0, TAXDEFUH = 0, TAXKANNI = 0, TAXJIGYOU = 0;
    std::int32_t GENKAPRINT = 0, KANSA_LOCK = 0, TEGATADICSW = 0;
    std::int32_t KESSAN_KIKAN = 0, CASHFLOW_KIKAN1 = 0, CASHFLOW_KIKAN2 = 0;  // optional columns: kept when missing
    std::int32_t CASHFLOWSW = 0, SDAI_HASUU1 = 0, SDAI_HASUU2 = 0;
    std::int32_t SDAI_HASUU3 = 0;  // optional column: 0 when missing
    std::int32_t CONVERT = 0, SHOUHYOU = 0;
    std::int32_t SITEN = 0, BUMON = 0, DATALOCK = 0;
    std::int32_t GENKA_USE = 0;
    std::array<std::string, 5> GENKA_HWORD;  // words 1-5
    std::array<std::string, 5> PlusName;     // ACCTOTALNAME 5880, 5580, 5680, 5780, 5790

    std::string PASWORD;     // secret: never logged or shown
    std::string WEB_HOLDER;  // empty when the column is missing
    std::string PASWORDCopy;
    std::string WEB_HOLDERCopy;

    std::array<std::string, kFixedAccountCount> KCode;
    std::array<std::string, kFixedAccountCount> UserCode;
    std::string FUMEI_KCODE;
    std::string FUMEI_USERCODE;
    std::uint8_t Medical = 0;  // 1: data kind 3 with code type 1

    Date KishuCopy{};
    Date PrevKishu{};      // previous fiscal start
    Date PrevPrevKishu{};  // two years back fiscal start
    Date KimatuCopy{};
    Date PrevKimatu{};
    Date PrevPrevKimatu{};
    Date KaisiCopy{};
    Date zKishuCopy{};
    Date zzKishuCopy{};

    std::int32_t KakoMeisai = 0;  // 過去明細取り込み
    std::uint8_t GassanKubun = 0;
    std::int32_t GassanCount = 0;
    std::uint8_t KamokuKeta = 0, HojoKeta = 0, BumonKeta = 0;
    std::int32_t IkkatuZeinuki = 0;  // always 0
    std::string DataPassword;        // secret: the unscrambled password for checks
    // A stored password that could not be unscrambled (wrong or missing key, damaged text): the
    // data is protected, but by a password nobody can check, so it is refused.
    bool DataPasswordUnreadable = false;
    std::int32_t PrintKikanUse = 0;
    Date PrintKishu{};
    Date PrintKimatu{};
    std::array<std::string, 3> TegataKCode;  // 受取手形, 割引手形, 裏書手形 (data kind 1)
    std::array<std::string, 3> TegataUserCode;
    std::array<std::int32_t, 3> Kurikosi{};
    std::string GENKA_HWORD6;  // optional column: kept when missing
    std::string PlusName6;     // ACCTOTALNAME 5688
    std::int32_t DataVerMajor = 0, DataVerMinor1 = 0, DataVerMinor2 = 0;
    std::int32_t KobetuGenkaUse = 0;
    std::string KobetuGenkaName;
    std::uint8_t KobetuGenkaKeta = 0;
    std::int32_t MyNumberUse = 0;  // ＃USE
    std::int32_t CloudKubun = 0;
    std::int32_t SingleBranch = 0;
    std::int32_t CLOUD_LINE = 0;
    Timestamp CLOUD_TIME{};
    std::array<std::uint8_t, 5> TaxRateUse{};  // 3%, 5%, 8%, then two always 1
    std::int32_t READ_ONLY = 0;

    // The consumption-tax rates in force for this data (five; three before data version 11.1.0).
    std::vector<Currency> TaxRates;
};

// A data kind or code type this program cannot process.
class EAccInfoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "法人", "個人", "医療法人"; throws EAccInfoError for any other kind.
std::string DataKindName(int dataType);
// "" for 法人/医療法人 code type 1, "一般"/"不動産"/"クリニック"/"農業" for 個人; throws otherwise.
std::string CodeTypeName(int dataType, int codeType);
// The kind name, then "／" and the code type name when there is one.
std::string DataKindFullName(int dataType, int codeType);

// Period arithmetic on the closing day SIME (1-28, or 99 for month end; others: calendar months).
Date ClosingDate(const Date& d, int sime);
int MonthIndex(const Date& d, const Date& kishu, int sime);
int FirstPeriodSlot(int kaisino);           // slot of the start month in the 16-slot period scheme
int LastPeriodSlot(int kimatuIndex);        // -1 outside 0-11
Date AddMonths(const Date& d, int months);  // the day clamped to the month's end
Date AddDays(const Date& d, int days);

}  // namespace rendo
