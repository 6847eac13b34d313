#pragma once
// What a step of the data layer hands back to the face that asked for it: its value, and the boxes
// the user is to see, in the order they arose. A database error is logged where it arose and sets
// the run's fatal state there (TDM::DbFailure); only its box travels, and the face shows it
// (session/shown_messages.h): the data layer itself never shows or asks.

#include <string>
#include <utility>
#include <vector>

#include "platform/user_interface.h"

namespace rendo {

// One box for the user: a refusal, a notice, or a failure with its details.
struct AccMessage {
    MessageRequest Box;
    // The failed operation as the error log names it; empty for a refusal or a notice.
    std::string Operation;
    // The connection is lost or the database broken: the run ends.
    bool Fatal = false;

    // Nothing to show: a failure that is only logged, or a fatal error told already.
    bool Silent() const { return Box.text.empty() && Box.lines.empty(); }
};

using AccMessages = std::vector<AccMessage>;

// Moves `from` behind what `to` holds, in order.
inline void Append(AccMessages& to, AccMessages&& from) {
    for (AccMessage& m : from) to.push_back(std::move(m));
}

// A step's value with its messages. A step may succeed and still have something to tell (a name it
// could not read, a right the in-use check lacks), or fail with nothing left to tell.
template <typename T>
struct [[nodiscard]] AccResult {
    T Value{};
    AccMessages Messages;

    AccResult() = default;
    AccResult(T value) : Value(std::move(value)) {}  // NOLINT: a plain value is a result with nothing to tell
    AccResult(T value, AccMessages messages) : Value(std::move(value)), Messages(std::move(messages)) {}

    // Appends what `step` has to tell and gives its value.
    template <typename U>
    U Take(AccResult<U>&& step) {
        Add(std::move(step.Messages));
        return std::move(step.Value);
    }
    void Add(AccMessage message) { Messages.push_back(std::move(message)); }
    void Add(AccMessages messages) { Append(Messages, std::move(messages)); }
    bool Fatal() const {
        for (const AccMessage& m : Messages)
            if (m.Fatal) return true;
        return false;
    }
};

// Whether a step went through.
using AccStatus = AccResult<bool>;

// A refusal: the box alone.
inline AccMessage Refusal(MessageRequest box) { return AccMessage{std::move(box), {}, false}; }

}  // namespace rendo
