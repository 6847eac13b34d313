/*
 * Names the data kinds and code types this program handles, throwing EAccInfoError for any other,
 * and does the calendar arithmetic behind month indices and period slots. ClosingDate maps a date
 * to the closing date of its accounting month. MonthIndex counts the months between two such
 * closing dates, and the slot functions place months in a scheme where a quarter slot follows
 * every third month.
 */
#include "acc/records/company_info.h"

#include <chrono>

namespace rendo {

namespace {

constexpr const char* kDataTypeFails = "このプログラムでは、該当のデータタイプを処理することが出来ません。";
constexpr const char* kCodeTypeFails = "このプログラムでは、該当のコードタイプを処理することが出来ません。";

}  // namespace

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

std::string CodeTypeName(int dataType, int codeType) {
    const std::string suffix = "(CodeType=" + std::to_string(codeType) + ")";
    switch (dataType) {
        case 1:
            if (codeType == 1) return "";
            // For kind 1, any code type but 1 throws with the data-type text, while kinds 2 and 3
            // use the code-type text.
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

std::string DataKindFullName(int dataType, int codeType) {
    std::string name = DataKindName(dataType);
    const std::string code = CodeTypeName(dataType, codeType);
    if (!code.empty()) name += "／" + code;
    return name;
}

Date ClosingDate(const Date& d, int sime) {
    using namespace std::chrono;
    // An invalid date, or a closing day outside 1-28 and 99, comes back unchanged.
    if (!d.ok() || !((sime >= 1 && sime <= 28) || sime == 99)) return d;
    year_month ym = d.year() / d.month();
    // A day after the closing day belongs to the next month's period. With SIME 20, 2024-01-25
    // gives 2024-02-20 and 2024-01-15 gives 2024-01-20. SIME 99 never shifts the month.
    if (sime < static_cast<int>(static_cast<unsigned>(d.day()))) ym += months{1};
    if (sime == 99) return Date{ym / last};
    return Date{ym / day{static_cast<unsigned>(sime)}};
}

int MonthIndex(const Date& d, const Date& kishu, int sime) {
    const Date c = ClosingDate(d, sime);
    // Example with SIME 99: a start of 2024-04-01 closes on 2024-04-30 and 2025-03-15 closes on
    // 2025-03-31, so the index is 12 + 3 - 4 = 11.
    const Date c0 = ClosingDate(kishu, sime);
    return (static_cast<int>(c.year()) - static_cast<int>(c0.year())) * 12 + static_cast<int>(unsigned(c.month())) -
           static_cast<int>(unsigned(c0.month()));
}

int FirstPeriodSlot(int kaisino) {
    // A quarter-closing slot follows every third month.
    if (kaisino < 1 || kaisino > 12) return 0;
    // Month 1 is slot 0, month 4 is slot 4 and month 12 is slot 14.
    return kaisino - 1 + (kaisino - 1) / 3;
}

int LastPeriodSlot(int kimatuIndex) {
    if (kimatuIndex < 0 || kimatuIndex > 11) return -1;
    // One past the month's own slot: index 2 gives 3 and index 11 gives 15.
    return kimatuIndex + 1 + kimatuIndex / 3;
}

Date AddMonths(const Date& d, int months) {
    using namespace std::chrono;
    if (!d.ok()) return d;
    const year_month ym = d.year() / d.month() + std::chrono::months{months};
    const Date lastDay{ym / last};
    // 2024-01-31 plus one month gives 2024-02-29.
    return d.day() > lastDay.day() ? lastDay : Date{ym / d.day()};
}

Date AddDays(const Date& d, int days) {
    if (!d.ok()) return d;
    return Date{std::chrono::sys_days{d} + std::chrono::days{days}};
}

}  // namespace rendo
