#pragma once

#include <QList>
#include <QString>

class TDDSet;

// One entry of a form's menu as the menu designer edits it.
struct MenuDesignNode
{
    QString caption;
    // The component name of an item the form builds itself; empty for
    // entries stored in TDMENU.
    QString componentName;
    // The TDMENU row: empty for an entry not stored yet, "0" for an item of
    // the form that has no row.
    QString menuId;
    QString script;
    QList<MenuDesignNode> children;
};

// TDMENU's CAPTION and KOMUT columns hold this many characters.
constexpr int kMenuTextLimit = 200;

// Why the entries cannot be stored (an empty caption, a caption or a
// script longer than its column), empty when they can.
QString MenuDesignRefusal(const QList<MenuDesignNode>& roots);

// The form's TDMENU rows ("QMenu"), opened.
void OpenFormMenuRows(TDDSet& rows, const QString& formName);

// Stores the designed menu of `formName` in one transaction: the rows of
// `deletedIds` go with every row below them (except the ones still in the
// tree), then each entry, depth first, is inserted or updated with its
// parent's MENUID. On success the nodes take their rows' MENUIDs; on a
// database error nothing is stored, the nodes are left as they were and
// the error propagates. Refused entries (MenuDesignRefusal) raise KjxError
// before anything is written.
void SaveMenuDesign(TDDSet& rows, const QString& formName, QList<MenuDesignNode>& roots,
                    const QList<int>& deletedIds);
