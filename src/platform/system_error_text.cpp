/*
 * Turns an errno value into Japanese text for messages, trying three sources in turn: the C
 * library's text under a ja_JP.UTF-8 locale, a fixed table of paraphrases for common errors, and
 * finally a line with the number and the C library's default text. The error_code overload sends
 * the system and generic categories down the errno path and lets every other category give its own
 * message.
 */
#include "platform/system_error_text.h"

#include <locale.h>

#include <cerrno>
#include <cstring>

namespace rendo {

namespace {

// Returns nullptr for any number not listed, which sends SystemErrorText on to its numbered
// fallback; EMFILE and ENFILE share one text.
const char* Paraphrase(int errnum) {
    switch (errnum) {
        case ENOENT: return "ファイルまたはフォルダが存在しません";
        case EACCES: return "アクセスが拒否されました";
        case EPERM: return "操作が許可されていません";
        case ENOSPC: return "ディスクの空き領域が不足しています";
        case EDQUOT: return "ディスクの使用量の上限を超えました";
        case EROFS: return "読み込み専用のファイルシステムです";
        case EEXIST: return "ファイルが既に存在します";
        case ENOTDIR: return "フォルダではありません";
        case EISDIR: return "フォルダです";
        case ENOTEMPTY: return "フォルダが空ではありません";
        case ENAMETOOLONG: return "ファイル名が長すぎます";
        case EIO: return "入出力エラーが発生しました";
        case EBUSY: return "使用中です";
        case EXDEV: return "別のファイルシステムへは移動できません";
        case EMFILE:
        case ENFILE: return "開いているファイルが多すぎます";
        case ENOMEM: return "メモリが不足しています";
        case EINVAL: return "引数が不正です";
        case EINTR: return "処理が中断されました";
        default: return nullptr;
    }
}

// A text made only of ASCII bytes is taken as untranslated, so it falls through to the paraphrase
// table.
bool HasNonAscii(const char* text) {
    for (const char* p = text; *p != '\0'; ++p)
        if (static_cast<unsigned char>(*p) >= 0x80) return true;
    return false;
}

}  // namespace

std::string SystemErrorText(int errnum) {
    // Made once and kept: the locale never changes while the process runs.
    static const locale_t japanese = newlocale(LC_MESSAGES_MASK | LC_CTYPE_MASK, "ja_JP.UTF-8", locale_t{});
    // newlocale returns a zero locale when ja_JP.UTF-8 is not installed, and this first source is
    // then skipped on every call.
    if (japanese != locale_t{}) {
        const char* text = strerror_l(errnum, japanese);
        if (text != nullptr && HasNonAscii(text)) return text;
    }
    if (const char* text = Paraphrase(errnum)) return text;
    // Reached only for numbers that neither the locale nor the table covers; the parentheses hold
    // the text of the process's current locale.
    return "システムエラー " + std::to_string(errnum) + " (" + std::strerror(errnum) + ")";
}

std::string SystemErrorText(const std::error_code& ec) {
    // Other categories keep their own message untranslated.
    if (ec.category() == std::system_category() || ec.category() == std::generic_category())
        return SystemErrorText(ec.value());
    return ec.message();
}

}  // namespace rendo
