#pragma once
// Making the child controls of a form. Every control gets its object name, by which the form's
// tests find it; the fixed-layout dialogs also give its place.

#include <QLabel>
#include <QRect>
#include <QString>
#include <QWidget>

namespace rendo::ui {

template <typename W>
W* Make(QWidget* parent, const char* name) {
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

template <typename W>
W* Make(QWidget* parent, const char* name, const QRect& geometry) {
    auto* w = Make<W>(parent, name);
    w->setGeometry(geometry);
    return w;
}

enum class Wrap { No, Yes };

// A label with its text in its place; long texts wrap inside the box when asked to.
inline QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry,
                         Wrap wrap = Wrap::Yes) {
    auto* label = Make<QLabel>(parent, name, geometry);
    label->setText(text);
    label->setWordWrap(wrap == Wrap::Yes);
    return label;
}

}  // namespace rendo::ui
