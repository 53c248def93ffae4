/*
 * Fits a top-level window into the free area of a screen. PlacementArea picks the anchor's screen,
 * else the primary one. KeepInView shrinks the window to that area less its frame margins, centres
 * a hidden window that was never placed on the anchor or the area, then clamps the position so
 * that the whole framed window lies inside.
 */
#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

QRect PlacementArea(const QWidget* anchor)
{
    QScreen* screen = anchor ? anchor->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void KeepInView(QWidget* window, const QWidget* anchor)
{
    if (!window)
        return;
    const QRect area = PlacementArea(anchor);
    if (area.isEmpty())
        return;
    // The frame the window manager adds is not known before the first
    // show: the anchor's, which has one, stands in for it.
    const QWidget* framed =
        window->isVisible() || !anchor || !anchor->isVisible() ? window : anchor;
    const QRect frame = framed->frameGeometry();
    const QRect inner = framed->geometry();
    const int extraW = std::max(0, frame.width() - inner.width());
    const int extraH = std::max(0, frame.height() - inner.height());
    // room is the area less the frame margins: a 1920x1040 area with an 8 px wide and 30 px tall
    // margin leaves 1912x1010.
    const QSize room(area.width() - extraW, area.height() - extraH);
    // expandedTo comes last, so the minimum size wins even when it is larger than the room.
    const QSize size = window->size().boundedTo(room).expandedTo(window->minimumSize());
    if (size != window->size())
        window->resize(size);
    QPoint pos = window->pos();
    if (!window->testAttribute(Qt::WA_Moved) && !window->isVisible()) {
        const QRect around = anchor && anchor->isVisible() ? anchor->frameGeometry() : area;
        pos = around.center() - QPoint((size.width() + extraW) / 2, (size.height() + extraH) / 2);
    }
    const int maxX = area.right() + 1 - (size.width() + extraW);
    const int maxY = area.bottom() + 1 - (size.height() + extraH);
    // std::max keeps the upper bound at or above the lower one, as std::clamp requires; a window
    // wider than the area sticks to the area's left edge.
    pos.setX(std::clamp(pos.x(), area.left(), std::max(area.left(), maxX)));
    pos.setY(std::clamp(pos.y(), area.top(), std::max(area.top(), maxY)));
    // A window never placed is moved even when its position is unchanged, which sets WA_Moved.
    if (pos != window->pos() || !window->testAttribute(Qt::WA_Moved))
        window->move(pos);
}
