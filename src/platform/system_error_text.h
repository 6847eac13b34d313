#pragma once
// The text of a system error for a Japanese message: the C library's own Japanese text when the
// ja_JP.UTF-8 locale is installed, else a paraphrase of the common errors, else the number with
// the C library's text.

#include <string>
#include <system_error>

namespace rendo {

std::string SystemErrorText(int errnum);
std::string SystemErrorText(const std::error_code& ec);

}  // namespace rendo
