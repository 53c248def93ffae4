/*
 * Keeps a tool window that lists watch expressions in column 0 and their values in column 1.
 * Watches are added by text and removed by row, and each add or remove emits changed. refresh
 * re-evaluates every row against a script engine and writes the result, or an error, into the
 * value column.
 */
#include "TFWatchList.h"

#include "ScriptEngine.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

using kjx::script::ScriptEngine;

TFWatchList::TFWatchList(QWidget* parent) : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("WatchList"));
    setWindowTitle(QStringLiteral("ScripterStudio - Watch List"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("Watches"));
    m_list->setHeaderLabels({QStringLiteral("Expression"), QStringLiteral("Value")});
    m_list->setRootIsDecorated(false);
    m_list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    lay->addWidget(m_list);
    auto* remove = new QAction(QStringLiteral("Delete watch"), m_list);
    remove->setObjectName(QStringLiteral("Delete watch"));
    remove->setShortcut(QKeySequence::Delete);
    // The Delete key acts only while the list has focus, and the same action appears in the list's
    // context menu.
    remove->setShortcutContext(Qt::WidgetShortcut);
    m_list->addAction(remove);
    m_list->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(remove, &QAction::triggered, this, [this] {
        if (QTreeWidgetItem* it = m_list->currentItem())
            removeWatch(m_list->indexOfTopLevelItem(it));
    });
    resize(420, 200);
}

void TFWatchList::addWatch(const QString& expression)
{
    const QString text = expression.trimmed();
    // Blank or whitespace-only expressions are not added, and changed is not emitted for them.
    if (text.isEmpty())
        return;
    new QTreeWidgetItem(m_list, {text, QString()});
    emit changed();
}

void TFWatchList::removeWatch(int row)
{
    // An out-of-range row gives a null item, so nothing is deleted, but changed is still emitted.
    delete m_list->topLevelItem(row);
    emit changed();
}

QStringList TFWatchList::expressions() const
{
    QStringList out;
    for (int k = 0; k < m_list->topLevelItemCount(); ++k)
        out << m_list->topLevelItem(k)->text(0);
    return out;
}

QString TFWatchList::valueText(int row) const
{
    QTreeWidgetItem* it = m_list->topLevelItem(row);
    // A row that does not exist gives an empty string.
    return it ? it->text(1) : QString();
}

void TFWatchList::refresh(ScriptEngine* engine)
{
    for (int k = 0; k < m_list->topLevelItemCount(); ++k) {
        QTreeWidgetItem* it = m_list->topLevelItem(k);
        // With no engine, or before its script has compiled, every row shows "<not available>"
        // instead of a value.
        if (!engine || !engine->isCompiled()) {
            it->setText(1, QStringLiteral("<not available>"));
            continue;
        }
        const kjx::script::Evaluation v =
            engine->evaluate(it->text(0), ScriptEngine::EvalMode::NoCalls);
        // A successful evaluation shows its display text with the type suffix appended. A failed
        // one shows the error text in the value column instead.
        it->setText(1, v.ok ? v.display + v.typeSuffix() : v.error);
    }
}
