/*
 * Keeps a window visible. KeptInside fits a rectangle into an area by shrinking it and then moving
 * it. KeepOnScreen applies this to the window's outer frame on the chosen screen, then takes the
 * borders off again to get the inner size and position.
 */
#include "ui/widgets/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

QRect KeptInside(QRect frame, const QRect& area) {
    // Shrinking first keeps the clamp's upper bound from falling below its lower bound, which
    // std::clamp requires.
    frame.setSize(frame.size().boundedTo(area.size()));
    // QRect::right() is left + width - 1, hence the +1. In a 1920-wide area starting at 0, a
    // 400-wide frame may start at most at 1520.
    frame.moveLeft(std::clamp(frame.left(), area.left(), area.right() - frame.width() + 1));
    frame.moveTop(std::clamp(frame.top(), area.top(), area.bottom() - frame.height() + 1));
    return frame;
}

void KeepOnScreen(QWidget& window) {
    const QScreen* screen = QGuiApplication::screenAt(window.geometry().center());
    if (!screen && window.parentWidget()) screen = window.parentWidget()->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    // With no screen at all, the window is left as it is.
    if (!screen) return;
    // The title bar and borders, known once the window has been shown.
    const QRect frame = window.frameGeometry();
    const QRect inner = window.geometry();
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(),
                           frame.right() - inner.right(), frame.bottom() - inner.bottom());
    const QRect kept = KeptInside(inner + margins, screen->availableGeometry()) - margins;
    // The size never goes below the window's minimum size, even when that leaves part of the
    // window outside the available area.
    window.resize(kept.size().expandedTo(window.minimumSize()));
    window.move(kept.topLeft());
}
