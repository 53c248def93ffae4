#pragma once

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QWidget>

// Frees every top-level window a test left behind except `keep`. Freeing one
// window may free others it owns (a form's own dialogs and pop-ups), so each
// is held by a guard and skipped once it is gone.
inline void DeleteTopLevelWidgetsExcept(QWidget* keep)
{
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != keep)
            windows << w;
    for (const QPointer<QWidget>& w : windows)
        delete w.data();
}
