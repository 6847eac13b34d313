#pragma once
// A line on an output stream each time the keyboard focus moves, for a walk driven by keys that
// must know where a key lands: "focus WINDOW/WIDGET" (object names, else class names), or
// "focus -" when no window of the program has the keys.

#include <QString>
#include <ostream>

class QWidget;

namespace rendo::ui {

// "WINDOW/WIDGET" of a focused widget; "-" for none.
QString FocusName(const QWidget* widget);
// From now on, for the application's lifetime.
void TraceFocus(std::ostream& out);

}  // namespace rendo::ui
