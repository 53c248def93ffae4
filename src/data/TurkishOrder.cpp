#include "TurkishOrder.h"

#include "TOrvanixDB.h"
#include "TurkishText.h"

#include <QHash>
#include <QSqlDatabase>
#include <QStringList>

namespace {

QStringList textColumns(TOrvanixDB* db, const QString& table)
{
    // Per connection and database: a reconnect to another file or server
    // reads its own catalog.
    static QHash<QString, QStringList> known;
    const QSqlDatabase sql = db->database();
    const QString key = sql.connectionName() + QLatin1Char('\n') + sql.databaseName() +
                        QLatin1Char('\n') + table.toUpper();
    auto it = known.find(key);
    if (it == known.end()) {
        const QStringList columns = TextColumnsOf(sql, db->engine(), table);
        // A table not there yet is asked again next time.
        if (columns.isEmpty())
            return columns;
        it = known.insert(key, columns);
    }
    return *it;
}

} // namespace

QString TurkishOrderClause(TOrvanixDB* db, const QString& table, const QString& order)
{
    if (!db || order.isEmpty() || table.isEmpty() || TurkishCollateClause(db->engine()).isEmpty() ||
        !db->database().isOpen())
        return order;
    QString bare = table;
    if (bare.startsWith(QLatin1Char('[')) && bare.endsWith(QLatin1Char(']')))
        bare = bare.mid(1, bare.size() - 2);
    const QStringList text = textColumns(db, bare);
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
