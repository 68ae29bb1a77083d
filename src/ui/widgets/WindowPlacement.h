// Keeping windows where they can be seen whole.
#pragma once

#include <QRect>

class QWidget;

// `frame` made no larger than `area`, then moved the least so that it lies inside `area`.
QRect KeptInside(QRect frame, const QRect& area);

// Moves (and, when it is larger, shrinks) `window` into the available geometry of its
// screen: the screen less the panels and task bars. The screen is the one under the
// window's centre, else its parent's, else the primary one.
void KeepOnScreen(QWidget& window);
