/*
 * Provides a bold label in the palette's highlight colours that acts as a window's caption. A
 * left-button press on it hands the window move to the window manager. PaintOwnFrame draws a
 * one-pixel border in the shadow colour.
 */
#include "ui/caption_strip.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace rendo::ui {

CaptionStrip::CaptionStrip(const QString& caption, QWidget* window) : QLabel(caption, window) {
    setObjectName(QStringLiteral("CaptionLabel"));
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    setAutoFillBackground(true);
    QPalette strip = palette();
    strip.setColor(QPalette::Window, strip.color(QPalette::Active, QPalette::Highlight));
    strip.setColor(QPalette::WindowText, strip.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(strip);
    setIndent(6);
}

int CaptionStrip::StripHeight() const { return fontMetrics().height() + 8; }

void CaptionStrip::mousePressEvent(QMouseEvent* event) {
    // The window manager moves the window, as it would by a caption of its own.
    if (event->button() == Qt::LeftButton) {
        // Without a native window handle, the press is swallowed and the window does not move.
        if (QWindow* handle = window()->windowHandle()) handle->startSystemMove();
        return;
    }
    QLabel::mousePressEvent(event);
}

void PaintOwnFrame(QWidget& window) {
    QPainter p(&window);
    p.setPen(window.palette().color(QPalette::Shadow));
    // The rect is shrunk by one so that the right and bottom edges fall inside the widget.
    p.drawRect(window.rect().adjusted(0, 0, -1, -1));
}

}  // namespace rendo::ui
