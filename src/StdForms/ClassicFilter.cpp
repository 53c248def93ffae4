/*
 * Turns the text typed into a classic form's filter box into an SQL condition on one column, and
 * builds the form's SELECT statement. ClassicColumnCondition drops blank input, asks
 * plainCondition for a comparison that suits the column's kind, and for a lookup column wraps it
 * in a key IN (SELECT …) subquery on the lookup table. plainCondition first takes off an optional
 * leading operator. It then parses numbers and dates itself, so only a reprinted number or a date
 * literal reaches the SQL, while text goes through QuoteSql. A failed parse gives an empty
 * condition and sets the problem out-parameter.
 */
#include "ClassicFilter.h"

#include "SqlHelpers.h"
#include "SqlLiterals.h"

#include <QDateTime>
#include <cmath>

namespace {

// The date (and time) a box holds: "dd.mm.yyyy" with an optional
// " hh:mm"; a text shorter than six characters is a time ("14:30") or a
// day and month ("5.12") of today's year.
QDateTime readDateTime(const QString& text)
{
    const QString t = text.trimmed();
    // Short texts try time formats first, so "14:30" becomes today at 14:30.
    if (t.size() < 6) {
        for (const char* f : {"H:mm", "HH:mm", "H.mm"}) {
            const QTime time = QTime::fromString(t, QLatin1String(f));
            if (time.isValid())
                return QDateTime(QDate::currentDate(), time);
        }
        // QDate::fromString fills in a default year, so the date is rebuilt with the current year:
        // "5/12" fails every time format and becomes 5 December of this year.
        for (const char* f : {"d.M", "dd.MM", "d/M", "dd/MM"}) {
            const QDate d = QDate::fromString(t, QLatin1String(f));
            if (d.isValid())
                return QDateTime(QDate(QDate::currentDate().year(), d.month(), d.day()), QTime());
        }
        return {};
    }
    // The date part ends at the first blank, and anything after it must be a time.
    const int blank = t.indexOf(QLatin1Char(' '));
    const QString datePart = blank > 0 ? t.left(blank) : t;
    // A ten-character date part goes to ParseDateText first; if that fails, or the length differs,
    // ISO "yyyy-MM-dd" is tried.
    QDate d = datePart.size() == 10 ? ParseDateText(datePart) : QDate();
    if (!d.isValid())
        d = QDate::fromString(datePart, Qt::ISODate);
    if (!d.isValid())
        return {};
    // Without a time part the value is midnight, which dateTimeLiteral then writes as a plain
    // date.
    QTime time(0, 0);
    if (blank > 0) {
        time = QTime::fromString(t.mid(blank + 1).trimmed(), QStringLiteral("H:mm"));
        if (!time.isValid())
            return {};
    }
    return QDateTime(d, time);
}

// A date with a time as the engine compares it: 'mm.dd.yyyy hh:mm' on SQL
// Server, the canonical text on SQLite, ISO on PostgreSQL.
QString dateTimeLiteral(SqlEngine engine, const QDateTime& dt)
{
    // Any midnight value, including one typed as "0:00", is compared as a plain date literal.
    if (dt.time() == QTime(0, 0))
        return SqlDateLiteral(engine, dt.date());
    switch (engine) {
    case SqlEngine::SQLite:
        return QuoteSql(sqliteDateTimeText(dt));
    case SqlEngine::PostgreSQL:
        return QuoteSql(dt.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    default:
        // Covers SQL Server and any other engine value.
        return QuoteSql(dt.toString(QStringLiteral("MM.dd.yyyy HH:mm")));
    }
}

QString bracketed(const QString& name)
{
    return QLatin1Char('[') + name + QLatin1Char(']');
}

// Style 126 gives ISO text, and NVARCHAR(10) keeps only its "yyyy-mm-dd" part, so casting back to
// DATETIME drops the time and values compare by day.
QString dayOf(const QString& name)
{
    return QStringLiteral("CAST(CONVERT(NVARCHAR(10),") + bracketed(name) +
           QStringLiteral(",126) AS DATETIME)");
}

QString plainCondition(const ClassicFilterColumn& c, const QString& typed, SqlEngine engine,
                       ClassicFilterProblem* problem)
{
    QString value = typed.trimmed();
    const QString explicitOp = TakeFilterOperator(&value);
    // With no operator, numbers and dates compare with "="; text instead falls through to the
    // prefix LIKE below.
    const QString op = explicitOp.isEmpty() ? QStringLiteral("=") : explicitOp;
    switch (c.kind) {
    case ClassicFilterColumn::Whole: {
        bool ok = false;
        // toLongLong rejects decimals and separators, so "12,5" in a Whole column is NotANumber;
        // reprinting n puts only digits and a sign into the SQL.
        const qlonglong n = value.toLongLong(&ok);
        if (!ok) {
            *problem = ClassicFilterProblem::NotANumber;
            return {};
        }
        return bracketed(c.name) + QLatin1Char(' ') + op + QLatin1Char(' ') + QString::number(n);
    }
    case ClassicFilterColumn::Decimal: {
        QString t = value;
        // A decimal comma is accepted: "12,5" becomes 12.5, while "1.234,5" becomes "1.234.5" and
        // fails.
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double v = t.toDouble(&ok);
        // Infinities and NaN are kept out of the literal.
        if (!ok || !std::isfinite(v)) {
            *problem = ClassicFilterProblem::NotANumber;
            return {};
        }
        return bracketed(c.name) + QLatin1Char(' ') + op + QLatin1Char(' ') + SqlFloatLiteral(v);
    }
    case ClassicFilterColumn::Date: {
        const QDateTime dt = readDateTime(value);
        if (!dt.isValid()) {
            *problem = ClassicFilterProblem::UnreadableDate;
            return {};
        }
        const QString column = c.dayOnly ? dayOf(c.name) : bracketed(c.name);
        return column + QLatin1Char(' ') + op + QLatin1Char(' ') + dateTimeLiteral(engine, dt);
    }
    case ClassicFilterColumn::Text:
        break;
    }
    // With an operator, text compares exactly: "<>X" gives [name] <> followed by the quoted X.
    if (!explicitOp.isEmpty())
        return bracketed(c.name) + QLatin1Char(' ') + op + QLatin1Char(' ') + QuoteSql(value);
    // Without one it is a prefix match: "AB" gives LIKE on the quoted "AB%".
    return bracketed(c.name) + QStringLiteral(" LIKE ") + QuoteSql(value + QLatin1Char('%'));
}

} // namespace

QString TakeFilterOperator(QString* text)
{
    // Two-character operators come first, so ">=5" is not read as ">" followed by "=5".
    static const char* const ops[] = {">=", "<=", "<>", "<", "=", ">"};
    for (const char* op : ops) {
        if (text->startsWith(QLatin1String(op))) {
            *text = text->mid(int(qstrlen(op))).trimmed();
            return QString::fromLatin1(op);
        }
    }
    return {};
}

QString ClassicColumnCondition(const ClassicFilterColumn& column, const QString& typed,
                               SqlEngine engine, ClassicFilterProblem* problem)
{
    // The local sink lets later code write *problem without null checks, and the reset means no
    // earlier value survives the call.
    ClassicFilterProblem ignored = ClassicFilterProblem::None;
    if (!problem)
        problem = &ignored;
    *problem = ClassicFilterProblem::None;
    if (typed.trimmed().isEmpty())
        return {};
    const QString condition = plainCondition(column, typed, engine, problem);
    // A failed value stays empty for a lookup column too, instead of being wrapped.
    if (condition.isEmpty() || !column.isLookup())
        return condition;
    // keyFields and lookupKeyFields go in unbracketed, exactly as given, and the inner condition
    // names a field of the lookup table.
    return QStringLiteral("(") + column.keyFields + QStringLiteral(" IN (SELECT ") +
           column.lookupKeyFields + QStringLiteral(" FROM ") + column.lookupTable +
           QStringLiteral(" WHERE ") + condition + QStringLiteral("))");
}

QString ClassicNameCondition(const QString& typed)
{
    // The trimmed text is wrapped in "%" on both sides, so it matches anywhere in either name
    // field.
    const QString pattern = QuoteSql(QLatin1Char('%') + typed.trimmed() + QLatin1Char('%'));
    return QStringLiteral("((MADI1 LIKE ") + pattern + QStringLiteral(") OR (MADI2 LIKE ") +
           pattern + QStringLiteral("))");
}

QString ClassicSelect::text() const
{
    // The clauses are added in SQL order; top and columns are inserted as given, and only the
    // table name is bracketed.
    QString sql = distinct ? QStringLiteral("SELECT DISTINCT ") : QStringLiteral("SELECT ");
    if (!top.isEmpty())
        sql += QStringLiteral("TOP ") + top + QLatin1Char(' ');
    sql += (columns.trimmed().isEmpty() ? QStringLiteral("*") : columns) +
           QStringLiteral(" FROM [") + table + QLatin1Char(']');
    if (!where.trimmed().isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    // sortField takes precedence over order, and both are followed by a trailing space.
    if (!sortField.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + sortField + QLatin1Char(' ');
    else if (!order.trimmed().isEmpty())
        sql += QStringLiteral(" ORDER BY ") + order + QLatin1Char(' ');
    return sql;
}
