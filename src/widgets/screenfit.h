#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

// Windows that fit the screen they open on: the screen's available geometry (without the
// taskbar), less the frame the window manager adds around a window (its title bar and borders).
// Before a window is first shown no frame is known yet, and a window sized to the whole work
// area then runs off the bottom of the screen by its title bar: until the window manager reports
// a larger frame, one of a usual title bar and borders is assumed.

// The frame assumed around `window`.
QMargins expectedFrame(const QWidget *window);
// The room for the window's own area on its screen: the work area less the frame.
QRect roomFor(const QWidget *window);

// Sizes `window` as designed for a screen of 1366x768 (its size there), larger in proportion on
// a larger screen when `grow`, never larger than the room, and centres it in the work area.
void fitToScreen(QWidget *window, QSize designed, bool grow = true);
// Sizes `window` to the whole room (a window that takes the work area).
void fillScreen(QWidget *window);
// Keeps a window as it is sized and placed, shrunk and moved only as far as it must be for its
// frame to lie inside the work area.
void keepOnScreen(QWidget *window);
