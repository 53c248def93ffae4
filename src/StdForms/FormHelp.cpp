/*
 * Holds one process-wide help callback, which stays empty until install sets it. It builds the
 * Help action, which hands the callback the form's object name, and the Manual action, which opens
 * FManual through FCSR.
 */
#include "FormHelp.h"

#include "FormMenus.h"

#include <QAction>
#include <QWidget>

namespace {

FormHelp::Shower& shower()
{
    static FormHelp::Shower s;
    return s;
}

} // namespace

namespace FormHelp {

void install(Shower s)
{
    shower() = std::move(s);
}

void show(const QWidget& form)
{
    if (shower())
        shower()(form.objectName());
}

QAction* addAction(QWidget* form)
{
    auto* a = new QAction(QStringLiteral("Help"), form);
    a->setObjectName(QStringLiteral("AHelp"));
    a->setShortcut(QKeySequence::HelpContents);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(a, &QAction::triggered, form, [form] { show(*form); });
    form->addAction(a);
    return a;
}

QAction* addManualAction(QWidget* form)
{
    auto* a = new QAction(QStringLiteral("Manual"), form);
    a->setObjectName(QStringLiteral("AManual"));
    // FCSR gets mode 0. The action is parented to the form but not added to it, so the caller has
    // to place it in a menu.
    QObject::connect(a, &QAction::triggered, form, [] { FCSR(QStringLiteral("FManual"), 0); });
    return a;
}

} // namespace FormHelp
