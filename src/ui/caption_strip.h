#pragma once
// The caption of a window that draws its own frame: a strip in the active caption's colours that
// moves the window when dragged. Boxes and progress windows frame themselves because some window
// managers (openbox) add minimise and maximise to any frame they draw, whatever the window asks
// for; minimising a box there hides the whole program.

#include <QLabel>

namespace rendo::ui {

class CaptionStrip : public QLabel {
public:
    CaptionStrip(const QString& caption, QWidget* window);
    // The strip's height for the window's font.
    int StripHeight() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// A thin frame line around a self-framed window.
void PaintOwnFrame(QWidget& window);

}  // namespace rendo::ui
