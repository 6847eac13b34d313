/*
 * Shows a step's messages in order, skipping the silent ones.
 */
#include "acc/records/acc_result.h"

namespace rendo {

void ShowAccMessages(UserInterface& ui, const AccMessages& messages) {
    for (const AccMessage& m : messages)
        if (!m.Silent()) ui.ShowMessage(m.Box);
}

}  // namespace rendo
