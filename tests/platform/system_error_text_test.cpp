#include "platform/system_error_text.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace rendo {
namespace {

bool HasAsciiLetter(const std::string& s) {
    for (const char c : s)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    return false;
}

TEST(SystemErrorText, CommonErrorsReadInJapanese) {
    // Whether the C library's text or our paraphrase, no English inside a Japanese message.
    for (const int e : {ENOENT, EACCES, EPERM, ENOSPC, EDQUOT, EROFS, EEXIST, ENOTDIR, EISDIR, ENOTEMPTY, ENAMETOOLONG,
                        EIO, EBUSY, EXDEV, EMFILE, ENOMEM, EINVAL}) {
        const std::string text = SystemErrorText(e);
        EXPECT_FALSE(text.empty()) << e;
        EXPECT_FALSE(HasAsciiLetter(text)) << e << ": " << text;
    }
    EXPECT_EQ(SystemErrorText(std::make_error_code(std::errc::no_such_file_or_directory)), SystemErrorText(ENOENT));
    // Anything else is the C library's Japanese text or at least names its number.
    const std::string other = SystemErrorText(EHOSTDOWN);
    EXPECT_TRUE(!HasAsciiLetter(other) || other.find(std::to_string(EHOSTDOWN)) != std::string::npos) << other;
}

}  // namespace
}  // namespace rendo
