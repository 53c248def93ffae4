// The standard form's customisation: what a user or the registry changed
// of the form's own look.

#include "TFStdDev.h"

#include <QAction>
#include <QLabel>

void TFStdDev::applyLabels(const QString& labels)
{
    // Relabelling: "Component=Text;" entries; names that are no component
    // of the form and entries without "=" are skipped.
    for (const QString& entry : labels.split(QLatin1Char(';'))) {
        const int eq = entry.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString name = entry.left(eq).trimmed();
        const QString label = entry.mid(eq + 1);
        if (auto* l = findChild<QLabel*>(name))
            l->setText(label);
        else if (auto* a = findChild<QAction*>(name))
            a->setText(label);
    }
}
