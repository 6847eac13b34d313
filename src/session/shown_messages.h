#pragma once
// The faces' side of what the data layer hands back: its messages shown, and the questions a step
// asks in its middle answered at the user interface. The data layer itself never shows or asks.

#include <utility>

#include "acc/records/acc_result.h"
#include "acc/records/data_password.h"
#include "platform/user_interface.h"

namespace rendo {

// Shows every message that has something to show, one box each, in order.
inline void ShowAccMessages(UserInterface& ui, const AccMessages& messages) {
    for (const AccMessage& m : messages)
        if (!m.Silent()) ui.ShowMessage(m.Box);
}

// Shows what `result` has to tell and gives its value: for a caller that tells the user at once.
template <typename T>
T Shown(UserInterface& ui, AccResult<T>&& result) {
    ShowAccMessages(ui, result.Messages);
    return std::move(result.Value);
}

// The data password asked at `ui`'s input box, after what came before it is shown.
inline DataPasswordQuestion AskDataPassword(UserInterface& ui) {
    return [&ui](const AccMessages& before, const InputRequest& box) {
        ShowAccMessages(ui, before);
        return ui.InputBox(box);
    };
}

}  // namespace rendo
