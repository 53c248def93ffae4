#include "PhoneBookShortcut.h"

#include "KjxError.h"
#include "Messages.h"
#include "RowActions.h"

#include <QAction>
#include <QWidget>

void InstallPhoneBookShortcut(QWidget* form)
{
    auto* open = new QAction(form);
    open->setObjectName(QStringLiteral("ATelefonRehberi"));
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F11));
    // The whole form with its grids and editors, not only the focused one.
    open->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(open, &QAction::triggered, form, [] {
        try {
            OpenPhoneBook();
        } catch (const KjxError& e) {
            ShowError(e.text());
        }
    });
    form->addAction(open);
}
