#pragma once

#include <QRect>

class QWidget;

// The free area of the screen a new window belongs on: the screen of
// `anchor` (the phone window) when there is one, else the primary screen.
QRect PlacementArea(const QWidget* anchor);

// Puts a top-level window wholly into view on the screen of `anchor`, its
// size clamped to that screen: a window partly or wholly outside the
// screen is moved in, a window not yet placed is centred on the anchor (or
// the screen). A window already in view keeps its place.
void KeepInView(QWidget* window, const QWidget* anchor);
