/*
 * Builds the short message form on top of ShowMessage and maps button bits to modal results;
 * SafeAnswer relies on ButtonResult for boxes that have no Cancel, No or OK.
 */
#include "platform/user_interface.h"

namespace rendo {

// The request has no lines, no default button and no agree box, and only the result of the answer
// is returned, not its agreed flag.
int UserInterface::Message(MessageKind kind, const std::string& text, unsigned buttons, const std::string& caption) {
    MessageRequest request;
    request.kind = kind;
    request.buttons = buttons;
    request.caption = caption;
    request.text = text;
    return ShowMessage(request).result;
}

int ButtonResult(unsigned button) {
    switch (button) {
        case Buttons::Yes:
            return ModalResult::Yes;
        case Buttons::No:
            return ModalResult::No;
        case Buttons::Ok:
            return ModalResult::Ok;
        case Buttons::Cancel:
            return ModalResult::Cancel;
        case Buttons::Abort:
            return ModalResult::Abort;
        case Buttons::Retry:
            return ModalResult::Retry;
        case Buttons::Ignore:
            return ModalResult::Ignore;
        case Buttons::All:
            return ModalResult::All;
        case Buttons::NoToAll:
            return ModalResult::NoToAll;
        case Buttons::YesToAll:
            return ModalResult::YesToAll;
        default:
            return ModalResult::None;
    }
}

int SafeAnswer(unsigned buttons) {
    // The order sets the priority: Cancel|No answers Cancel, and No|Ok answers No.
    if (buttons & Buttons::Cancel) return ModalResult::Cancel;
    if (buttons & Buttons::No) return ModalResult::No;
    if (buttons & Buttons::Ok) return ModalResult::Ok;
    // A box without any of those (e.g. the single Yes of a fatal error) can only be acknowledged.
    for (unsigned bit = 1; bit <= Buttons::YesToAll; bit <<= 1) {
        // Bits are tried from the lowest up to YesToAll, so Yes|Abort answers Yes; a box of Help
        // alone, or with no buttons at all, falls through to Ok.
        if ((buttons & bit) != 0) return ButtonResult(bit);
    }
    return ModalResult::Ok;
}

}  // namespace rendo
