#include "TurkishOrder.h"

#include "SqlClauses.h"
#include "TOrvanixDB.h"
#include "TurkishText.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

QString unbracketed(QString name)
{
    if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
        name = name.mid(1, name.size() - 2);
    return name;
}

} // namespace

QString TurkishOrderClause(SqlEngine engine, const QStringList& textColumns, const QString& order)
{
    const QString collate = TurkishCollateClause(engine);
    if (order.isEmpty() || textColumns.isEmpty() || collate.isEmpty())
        return order;
    QStringList terms = order.split(QLatin1Char(','));
    for (QString& term : terms) {
        const QStringList words = term.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty() || words.size() > 2)
            continue;
        if (words.size() == 2 && words[1].compare(QLatin1String("ASC"), Qt::CaseInsensitive) != 0 &&
            words[1].compare(QLatin1String("DESC"), Qt::CaseInsensitive) != 0)
            continue;
        // "L.SOYAD", "[L].[SOYAD]": the column is the last part.
        const QString column = unbracketed(words[0].section(QLatin1Char('.'), -1));
        if (!textColumns.contains(column.toUpper()))
            continue;
        term = words[0] + collate + (words.size() == 2 ? QLatin1Char(' ') + words[1] : QString());
    }
    return terms.join(QLatin1Char(','));
}

QString TurkishOrderClause(TOrvanixDB* db, const QString& table, const QString& order)
{
    if (!db || order.isEmpty() || table.isEmpty() || TurkishCollateClause(db->engine()).isEmpty() ||
        !db->database().isOpen())
        return order;
    // The catalog as the connection keeps it: read once per table, read
    // again after a reconnect or a change of the schema.
    return TurkishOrderClause(db->engine(), db->tableInfo(table).textColumns, order);
}

QString TurkishOrderedStatement(TOrvanixDB* db, const QString& sql)
{
    if (!db || TurkishCollateClause(db->engine()).isEmpty() || !db->database().isOpen())
        return sql;
    const QString top = TopLevelSqlText(sql);
    const SqlClauseSpan last = LastTopLevelOrderBy(top);
    if (last.start < 0)
        return sql;
    // The list runs to the end, or to what may follow it on these engines.
    static const QRegularExpression after(QStringLiteral("\\b(LIMIT|OFFSET|FOR|FETCH)\\b|;"),
                                          QRegularExpression::CaseInsensitiveOption);
    const qsizetype from = last.end;
    const QRegularExpressionMatch tail = after.match(top, from);
    const qsizetype to = tail.hasMatch() ? tail.capturedStart() : sql.size();

    // Tables may be bracketed, which the blanked text no longer shows: take
    // the names from the statement itself at the places found.
    static const QRegularExpression source(QStringLiteral("\\b(FROM|JOIN)\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression name(
        QStringLiteral("^(\\[[^\\]]+\\]|[A-Za-z_][A-Za-z0-9_]*)"
                       "(\\.(\\[[^\\]]+\\]|[A-Za-z_][A-Za-z0-9_]*))*"));
    QStringList text, other;
    for (auto it = source.globalMatch(top.left(last.start)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QRegularExpressionMatch n = name.match(sql.mid(m.capturedEnd(), 300).trimmed());
        if (!n.hasMatch())
            continue;
        // "dbo.MISAFIR": the table is the last part.
        const TableInfo info =
            db->tableInfo(unbracketed(n.captured(0).section(QLatin1Char('.'), -1)));
        text += info.textColumns;
        for (const QString& column : info.columns)
            if (!info.textColumns.contains(column))
                other << column;
    }
    // A name that is no text in one of the tables is left alone: PostgreSQL
    // refuses a collation on a number.
    for (const QString& column : other)
        text.removeAll(column);
    if (text.isEmpty())
        return sql;
    const QString order = sql.mid(from, to - from).trimmed();
    const QString rest = to < sql.size() ? QLatin1Char(' ') + sql.mid(to) : QString();
    // PostgreSQL orders DISTINCT rows and a UNION's rows only by what the
    // select list holds, which a collated term is not: the rows are ordered
    // outside, by the names the list gave them.
    static const QRegularExpression outside(
        QStringLiteral("^\\s*SELECT\\s+DISTINCT\\b|\\b(UNION|INTERSECT|EXCEPT)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    if (db->engine() == SqlEngine::PostgreSQL && outside.match(top.left(last.start)).hasMatch()) {
        QStringList terms = order.split(QLatin1Char(','));
        for (QString& term : terms) {
            term = term.trimmed();
            const qsizetype blank = term.indexOf(QLatin1Char(' '));
            const QString first = blank < 0 ? term : term.left(blank);
            term = first.section(QLatin1Char('.'), -1) + (blank < 0 ? QString() : term.mid(blank));
        }
        return QStringLiteral("SELECT * FROM (") + sql.left(last.start) +
               QStringLiteral(") KJXSIRALI ORDER BY ") +
               TurkishOrderClause(db->engine(), text, terms.join(QLatin1Char(','))) + rest;
    }
    return sql.left(from) + QLatin1Char(' ') + TurkishOrderClause(db->engine(), text, order) + rest;
}
