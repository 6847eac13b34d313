#pragma once
// One QApplication for a whole test binary, and readable Qt values in test failures.

#include <QApplication>
#include <QColor>
#include <QString>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QColor& c, std::ostream* os) { *os << c.name().toStdString(); }

namespace rendo::test {

inline QApplication& TestApp() {
    static int argc = 1;
    static char name[] = "rendo-ui-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        auto* a = new QApplication(argc, argv);
        // Tests open and close many windows outside any loop; none of that means "quit".
        QApplication::setQuitOnLastWindowClosed(false);
        return a;
    }();
    return *app;
}

}  // namespace rendo::test
