#include "TurkishOrder.h"

#include "TOrvanixDB.h"
#include "TurkishText.h"

#include <QStringList>

QString TurkishOrderClause(TOrvanixDB* db, const QString& table, const QString& order)
{
    if (!db || order.isEmpty() || table.isEmpty() || TurkishCollateClause(db->engine()).isEmpty() ||
        !db->database().isOpen())
        return order;
    // The catalog as the connection keeps it: read once per table, read
    // again after a reconnect or a change of the schema.
    const QStringList text = db->tableInfo(table).textColumns;
    if (text.isEmpty())
        return order;
    QStringList terms = order.split(QLatin1Char(','));
    for (QString& term : terms) {
        const QStringList words = term.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty() || words.size() > 2)
            continue;
        if (words.size() == 2 && words[1].compare(QLatin1String("ASC"), Qt::CaseInsensitive) != 0 &&
            words[1].compare(QLatin1String("DESC"), Qt::CaseInsensitive) != 0)
            continue;
        QString column = words[0];
        if (column.startsWith(QLatin1Char('[')) && column.endsWith(QLatin1Char(']')))
            column = column.mid(1, column.size() - 2);
        if (!text.contains(column.toUpper()))
            continue;
        term = words[0] + TurkishCollateClause(db->engine()) +
               (words.size() == 2 ? QLatin1Char(' ') + words[1] : QString());
    }
    return terms.join(QLatin1Char(','));
}
