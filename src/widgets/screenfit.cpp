#include "widgets/screenfit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

// A usual title bar and border: Windows 10 and the common Linux desktops draw no more.
constexpr int titleBar = 31;
constexpr int border = 8;
// The room of a 1366x768 screen with such a frame (and no taskbar), that designed sizes fit.
constexpr int designedWidth = 1366 - 2 * border;
constexpr int designedHeight = 768 - titleBar - border;

QScreen *screenOf(const QWidget *window)
{
    QScreen *screen = window->screen();
    return screen ? screen : QGuiApplication::primaryScreen();
}

QRect workArea(const QWidget *window)
{
    const QScreen *screen = screenOf(window);
    return screen ? screen->availableGeometry() : QRect(0, 0, 1366, 768);
}

// The window's frame placed with its top left corner at `corner`: a window's position is its
// frame's (the window manager puts the frame there once it knows it).
void placeFrame(QWidget *window, const QPoint &corner)
{
    window->move(corner);
}

} // namespace

QMargins expectedFrame(const QWidget *window)
{
    QMargins reported;
    if (const QWindow *handle = window->windowHandle())
        reported = handle->frameMargins();
    if (window->windowFlags().testFlag(Qt::FramelessWindowHint) ||
        window->windowType() == Qt::ToolTip || window->windowType() == Qt::Popup)
        return reported;
    return QMargins(std::max(reported.left(), border), std::max(reported.top(), titleBar),
                    std::max(reported.right(), border), std::max(reported.bottom(), border));
}

QRect roomFor(const QWidget *window)
{
    return workArea(window) - expectedFrame(window);
}

void fitToScreen(QWidget *window, QSize designed, bool grow)
{
    const QRect area = workArea(window);
    const QMargins frame = expectedFrame(window);
    const QSize room = (area - frame).size();
    QSize size = designed;
    if (grow) {
        const double scale =
            std::min(double(room.width()) / designedWidth, double(room.height()) / designedHeight);
        if (scale > 1.0)
            size = (QSizeF(designed) * scale).toSize();
    }
    size = size.boundedTo(room).expandedTo(window->minimumSize()).boundedTo(window->maximumSize());
    window->resize(size);
    const QSize outer = size.grownBy(frame);
    placeFrame(window, area.topLeft() + QPoint(std::max(0, (area.width() - outer.width()) / 2),
                                               std::max(0, (area.height() - outer.height()) / 2)));
}

void fillScreen(QWidget *window)
{
    const QRect area = workArea(window);
    window->resize((area - expectedFrame(window)).size().expandedTo(window->minimumSize()));
    placeFrame(window, area.topLeft());
}

void keepOnScreen(QWidget *window)
{
    const QRect area = workArea(window);
    const QMargins frame = expectedFrame(window);
    const QSize room = (area - frame).size();
    if (window->width() > room.width() || window->height() > room.height())
        window->resize(window->size().boundedTo(room).expandedTo(window->minimumSize()));
    // A window's position is its frame's.
    const QSize outer = window->size().grownBy(frame);
    const QPoint corner(
        std::clamp(window->x(), area.left(),
                   std::max(area.left(), area.left() + area.width() - outer.width())),
        std::clamp(window->y(), area.top(),
                   std::max(area.top(), area.top() + area.height() - outer.height())));
    if (corner != window->pos())
        placeFrame(window, corner);
}
