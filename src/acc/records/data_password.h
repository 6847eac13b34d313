#pragma once
// The data password: where a run takes it from, and the reversible scramble it is kept in in the
// company registry ("データパスワードV2"). The key comes from the settings, never from the code.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "acc/records/acc_result.h"

namespace rendo {

// Where the password of a protected data comes from: the operator at an input box (three tries,
// asked through the face's DataPasswordQuestion), or a password given beforehand (one try; none
// given is a refusal that says how to give one).
struct DataPasswordSupply {
    bool Interactive = true;
    std::optional<std::string> Given;
    // The refusal's last line without a window: how the password is given.
    std::string HowToGive;
};

// The face's question for the data password: tells `before` (what the checks met before the
// question, in order), then asks at the input box `box`; nullopt when the operator cancels. Asked
// again, with nothing before, after a wrong entry. The data stays attached meanwhile, so the check
// is not split at the question.
using DataPasswordQuestion =
    std::function<std::optional<std::string>(const AccMessages& before, const InputRequest& box)>;

// Upper-case hexadecimal text: a check byte, then the CP932 bytes of the text mixed with the key.
std::string ScrambleText(std::string_view plain, std::string_view key);
// nullopt when the text is not of that form, the key is empty, or the check byte does not match.
std::optional<std::string> UnscrambleText(std::string_view scrambled, std::string_view key);

}  // namespace rendo
