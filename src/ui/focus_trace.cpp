/*
 * Names a widget as "window/widget", using object names or else class names, and once TraceFocus
 * is called writes one such line for every focus change.
 */
#include "ui/focus_trace.h"

#include <QApplication>
#include <QWidget>

namespace rendo::ui {

namespace {
QString NameOf(const QObject* object) {
    const QString name = object->objectName();
    return name.isEmpty() ? QString::fromLatin1(object->metaObject()->className()) : name;
}
}  // namespace

QString FocusName(const QWidget* widget) {
    if (widget == nullptr) return QStringLiteral("-");
    return NameOf(widget->window()) + QLatin1Char('/') + NameOf(widget);
}

void TraceFocus(std::ostream& out) {
    // The stream is captured by reference, so it must outlive the application. std::endl flushes
    // each line as soon as it is written.
    QObject::connect(qApp, &QApplication::focusChanged, qApp,
                     [&out](QWidget*, QWidget* now) { out << "focus " << FocusName(now).toStdString() << std::endl; });
}

}  // namespace rendo::ui
