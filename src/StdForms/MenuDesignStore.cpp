/*
 * Checks, loads and stores a form's menu design as TDMENU rows. MenuDesignRefusal rejects empty or
 * over-long captions and over-long scripts before anything is written. SaveMenuDesign runs in one
 * transaction: it deletes the removed rows and their descendants, except entries still in the
 * tree, and then writes the tree parent first. On success the new MENUIDs are written back into
 * the caller's nodes. On failure it rolls back and reloads the rows.
 */
#include "MenuDesignStore.h"

#include "KjxError.h"
#include "SqlLiterals.h"
#include "TDDSet.h"
#include "TFSDM.h"
#include "TField.h"
#include "TOrvanixDB.h"

#include <QHash>
#include <QSet>

namespace {

// Walks depth first and returns the first refusal it meets, or an empty string when every node
// passes.
QString refusalOf(const MenuDesignNode& node)
{
    // Only what is written is checked: an item of the form keeps its own
    // caption and carries no script.
    if (node.componentName.isEmpty()) {
        if (node.caption.trimmed().isEmpty())
            return QStringLiteral("Menü başlığı boş olamaz.");
        if (node.caption.size() > kMenuTextLimit)
            return QStringLiteral("Menü başlığı en fazla %1 karakter olabilir : %2")
                .arg(kMenuTextLimit)
                .arg(node.caption.left(40));
    }
    if (node.script.size() > kMenuTextLimit)
        return QStringLiteral("Menü komutu en fazla %1 karakter olabilir : %2")
            .arg(kMenuTextLimit)
            .arg(node.caption.left(40));
    for (const MenuDesignNode& child : node.children) {
        const QString why = refusalOf(child);
        if (!why.isEmpty())
            return why;
    }
    return {};
}

// Whether a stored entry hangs somewhere below `node`: an item of the form
// then needs a row of its own for the entries to name as their parent.
bool holdsStoredEntry(const MenuDesignNode& node)
{
    for (const MenuDesignNode& child : node.children)
        if (child.componentName.isEmpty() || holdsStoredEntry(child))
            return true;
    return false;
}

// A form item whose id is "0" has no row of its own, so it adds nothing to the kept set. Ids that
// do not parse as numbers are skipped.
void collectIds(const QList<MenuDesignNode>& nodes, QSet<int>& ids)
{
    for (const MenuDesignNode& n : nodes) {
        bool ok = false;
        const int id = n.menuId.toInt(&ok);
        if (ok && !(id == 0 && !n.componentName.isEmpty()))
            ids.insert(id);
        collectIds(n.children, ids);
    }
}

// The removed rows and every row below them, read from the form's rows;
// entries still in the tree (moved elsewhere before their old parent went)
// stay.
QList<int> rowsToDelete(TDDSet& rows, const QList<int>& deletedIds, const QSet<int>& kept)
{
    TField* id = rows.fieldByName(QStringLiteral("MENUID"));
    TField* parent = rows.fieldByName(QStringLiteral("USTMENU"));
    // Maps each parent id to its children across all the form's rows, so descendants can be found
    // without another query.
    QHash<int, QList<int>> children;
    for (rows.first(); !rows.eof(); rows.next())
        if (!parent->isNull())
            children[parent->value().toInt()].append(id->value().toInt());
    QList<int> out;
    QSet<int> seen;
    QList<int> pending = deletedIds;
    // Breadth first from the removed ids. Example: remove 5, where 7 hangs under 5 and 9 under 7,
    // and 7 is kept: out is [5, 9]. The walk still passes through 7 to reach 9.
    while (!pending.isEmpty()) {
        const int next = pending.takeFirst();
        // Guards against an id listed twice and against rows whose parents form a loop.
        if (seen.contains(next))
            continue;
        seen.insert(next);
        if (!kept.contains(next))
            out.append(next);
        pending += children.value(next);
    }
    return out;
}

// Writes nodes parent first, so each child gets its parent's MENUID, which is known only once the
// parent is posted.
class MenuWriter
{
public:
    MenuWriter(TDDSet& rows, const QString& formName) : m_rows(rows), m_formName(formName) {}

    void write(QList<MenuDesignNode>& nodes, const QString& parentId)
    {
        for (MenuDesignNode& n : nodes) {
            writeNode(n, parentId);
            write(n.children, n.menuId);
        }
    }

private:
    void writeNode(MenuDesignNode& n, const QString& parentId)
    {
        const bool ownItem = !n.componentName.isEmpty();
        const bool needed = !ownItem || holdsStoredEntry(n);
        bool found = false;
        // On a form item, "0" means it has no row yet, so it is not looked up.
        if (!n.menuId.isEmpty() && !(ownItem && n.menuId == QLatin1String("0")))
            found = m_rows.locate(QStringLiteral("MENUID"), n.menuId.toInt());
        // A form item with no stored entry below it needs no row.
        if (!found && !needed)
            return;
        if (found)
            m_rows.edit();
        else
            m_rows.append();
        const bool top = parentId.isEmpty();
        m_rows.fieldByName(QStringLiteral("FORMADI"))->setValue(m_formName);
        m_rows.fieldByName(QStringLiteral("CAPTION"))->setValue(n.caption);
        m_rows.fieldByName(QStringLiteral("USTMENU"))
            ->setValue(top ? QVariant() : QVariant(parentId.toInt()));
        // Only top rows get their TUR set. A row moved below another keeps the TUR it had.
        if (top)
            m_rows.fieldByName(QStringLiteral("TUR"))->setValue(QStringLiteral("1"));
        m_rows.fieldByName(QStringLiteral("KOMUT"))
            ->setValue(n.script.isEmpty() ? QVariant() : QVariant(n.script));
        m_rows.post();
        // Reads the id back, since an appended row has one only after post. The children and the
        // caller then use it.
        n.menuId = m_rows.fieldByName(QStringLiteral("MENUID"))->asString();
    }

    TDDSet& m_rows;
    QString m_formName;
};

} // namespace

QString MenuDesignRefusal(const QList<MenuDesignNode>& roots)
{
    for (const MenuDesignNode& n : roots) {
        const QString why = refusalOf(n);
        if (!why.isEmpty())
            return why;
    }
    return {};
}

void OpenFormMenuRows(TDDSet& rows, const QString& formName)
{
    rows.close();
    rows.setETableName(QStringLiteral("TDMENU"));
    rows.setEColumns(QStringLiteral("MENUID, FORMADI, CAPTION, USTMENU, TUR, KOMUT"));
    rows.setEOrder(QStringLiteral("FORMADI"));
    rows.setEFilter(QStringLiteral("FORMADI = ") + QuoteSql(formName));
    rows.open();
}

void SaveMenuDesign(TDDSet& rows, const QString& formName, QList<MenuDesignNode>& roots,
                    const QList<int>& deletedIds)
{
    const QString refusal = MenuDesignRefusal(roots);
    if (!refusal.isEmpty())
        throw KjxError(refusal);
    // Falls back to the application's connection when the rows carry none.
    TOrvanixDB* db = rows.connection() ? rows.connection() : (FSDM ? FSDM->DB : nullptr);
    if (!db)
        throw KjxError(QStringLiteral("Veritabanı bağlantısı yok."));
    if (!rows.active())
        OpenFormMenuRows(rows, formName);
    // A half-stored menu would show entries without their parents: all of
    // it or nothing.
    QString error;
    if (!db->beginWrite(&error))
        throw DataError(error);
    // Works on a copy, so a failed save leaves the caller's ids untouched.
    QList<MenuDesignNode> work = roots;
    try {
        QSet<int> kept;
        collectIds(work, kept);
        // Deletes before writing, so a kept entry that moved keeps its row.
        for (int id : rowsToDelete(rows, deletedIds, kept))
            if (rows.locate(QStringLiteral("MENUID"), id))
                rows.deleteRecord();
        MenuWriter(rows, formName).write(work, QString());
        if (!db->commit(&error))
            throw DataError(error);
    } catch (...) {
        if (db->inTransaction())
            db->rollback();
        // The rows in memory hold what the rollback took back.
        try {
            // Drops a pending edit or insert, then reloads the rows to match what the rollback
            // restored. A KjxError from that reload is swallowed so the original error is the one
            // rethrown.
            if (rows.state() == TDDSet::State::Edit || rows.state() == TDDSet::State::Insert)
                rows.cancel();
            OpenFormMenuRows(rows, formName);
        } catch (const KjxError&) {
        }
        throw;
    }
    // Hands back the tree with the ids the rows got.
    roots = work;
}
