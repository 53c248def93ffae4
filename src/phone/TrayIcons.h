#pragma once

#include <QIcon>
#include <QList>

// The tray icon's animation: a handset with a ring that grows and fades,
// drawn at run time so that no image files need to ship.
QList<QIcon> MakeTrayIcons(int count = 12);
