#pragma once
// Font1 and Font2 of the environment record: copies of the wizard form's font, made when the
// environment is built and kept until the form is destroyed. The library's dialogs take Font2.

#include <QFont>

namespace rendo::ui {

struct TSystemFonts {
    QFont Font1;
    QFont Font2;
};

// The main form that owns the fonts; the dialogs ask their main form through this.
class SystemFontsOwner {
public:
    // nullptr until the environment is built.
    virtual const TSystemFonts* SystemFonts() const = 0;

protected:
    ~SystemFontsOwner() = default;
};

}  // namespace rendo::ui
