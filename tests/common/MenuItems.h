#pragma once

// Finding a menu item by its caption anywhere below a menu bar or menu.

#include <QAction>
#include <QList>
#include <QMenu>
#include <QString>

inline QAction* FindMenuItem(const QList<QAction*>& actions, const QString& caption)
{
    for (QAction* a : actions) {
        if (a->text() == caption)
            return a;
        if (a->menu())
            if (QAction* inner = FindMenuItem(a->menu()->actions(), caption))
                return inner;
    }
    return nullptr;
}
