/*
 * Builds the text pieces of hand-written SQL: quoted strings, date literals, floats with a dot,
 * and branch and code-list conditions. It also converts Turkish letters and case, and converts to
 * and from SQLite's date-time text. Only the date literal depends on the engine.
 */
#include "SqlLiterals.h"

#include <QStringList>
#include <cmath>

QString QuoteSql(const QString& text)
{
    QString r;
    r.reserve(text.size() + 2);
    r += QLatin1Char('\'');
    for (const QChar c : text) {
        // O'Neil becomes 'O''Neil', so the value cannot close the literal early.
        if (c == QLatin1Char('\''))
            r += QLatin1Char('\'');
        r += c;
    }
    r += QLatin1Char('\'');
    return r;
}

QString SqlDateLiteral(SqlEngine engine, const QDate& date)
{
    switch (engine) {
    case SqlEngine::MSSQL:
        // SQL Server gets the month first, with dots as separators.
        return QLatin1Char('\'') + date.toString(QStringLiteral("MM.dd.yyyy")) + QLatin1Char('\'');
    case SqlEngine::SQLite:
        return QLatin1Char('\'') + date.toString(QStringLiteral("yyyy-MM-dd")) +
               QStringLiteral(" 00:00:00'");
    case SqlEngine::PostgreSQL:
        break;
    }
    // PostgreSQL, and any value outside the enum, gets a bare ISO date.
    return QLatin1Char('\'') + date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
}

QString SqlDateLiteral(SqlEngine engine, const QDateTime& dateTime)
{
    return SqlDateLiteral(engine, dateTime.date());
}

QString SqlTimeLiteral(SqlEngine, const QString& format, const QTime& time)
{
    // The engine is not consulted; the same literal serves all three.
    return QuoteSql(time.toString(format.isEmpty() ? QStringLiteral("HH:mm:ss") : format));
}

QString SqlFloatLiteral(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("NULL");
    // 'g' with 15 significant digits writes 0.1 as "0.1" rather than a 17-digit expansion. Very
    // large values take exponent form, such as 1e+20.
    return QString::number(value, 'g', 15).replace(QLatin1Char(','), QLatin1Char('.'));
}

QString SqlBranchCondition(const QString& branchCodes)
{
    QString list = branchCodes;
    // Dropping the framing commas turns ",A,B," into "A,B", so no empty code is produced at either
    // end.
    if (list.startsWith(QLatin1Char(',')))
        list.remove(0, 1);
    if (list.endsWith(QLatin1Char(',')))
        list.chop(1);
    if (list.isEmpty())
        return QStringLiteral(" 1=1 ");
    // Codes come from a user's row: each is quoted like any text value so a
    // quote inside a code cannot end the literal.
    list.replace(QLatin1Char('\''), QLatin1String("''"));
    // Each comma becomes ',' so that A,B ends up as 'A','B' between the outer quotes.
    list.replace(QLatin1Char(','), QLatin1String("','"));
    return QStringLiteral(" (SUBEID IN (SELECT SUBEID FROM SUBELER WHERE SUBEKODU IN ('") + list +
           QStringLiteral("') )) ");
}

QString SqlCodeListCondition(const QString& codes, const QString& column)
{
    QStringList parts;
    // SkipEmptyParts drops the framing commas. Wrapping a code in commas, as '%,A,%', matches A
    // only as a whole list entry, not inside AB.
    for (const QString& code : codes.split(QLatin1Char(','), Qt::SkipEmptyParts))
        parts << QLatin1Char('(') + column + QStringLiteral(" LIKE ") +
                     QuoteSql(QStringLiteral("%,") + code + QStringLiteral(",%")) +
                     QLatin1Char(')');
    if (parts.isEmpty())
        return {};
    // The ISNULL clause also admits rows whose list is NULL or empty.
    return parts.join(QStringLiteral(" OR ")) + QStringLiteral(" OR ") +
           QStringLiteral(" ISNULL(") + column + QStringLiteral(",'')=''");
}

QString FoldTurkishLetters(const QString& text)
{
    static const char16_t from[] = u"çÇşŞıİğĞüÜöÖ";
    static const char from8[] = "cCsSiIgGuUoO";
    QString r = text;
    // Each character is compared with the 12 letters and replaced by the plain letter at the same
    // index; any other character is kept.
    for (QChar& c : r)
        for (int i = 0; i < 12; ++i)
            if (c.unicode() == from[i]) {
                c = QLatin1Char(from8[i]);
                break;
            }
    return r;
}

QString TurkishUpper(const QString& text)
{
    QString r = text;
    for (QChar& c : r) {
        // Qt's toUpper alone would make i into a plain I, so i is first mapped to dotted İ:
        // "istanbul" gives "İSTANBUL".
        if (c == QLatin1Char('i'))
            c = QChar(0x0130);
        else if (c == QChar(0x0131))
            c = QLatin1Char('I');
    }
    return r.toUpper();
}

QString sqliteDateTimeText(const QDateTime& dateTime)
{
    // The stored text carries no zone, so the value is first brought to local time.
    return dateTime.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime parseSqlDateTimeText(const QString& text)
{
    const QString t = text.trimmed();
    // ISO text is recognised by dashes at positions 4 and 7. Anything else is tried as a bare time
    // of day.
    if (t.size() >= 10 && t.at(4) == QLatin1Char('-') && t.at(7) == QLatin1Char('-')) {
        const QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
        if (!d.isValid())
            return {};
        if (t.size() == 10)
            return QDateTime(d, QTime(0, 0));
        const QChar sep = t.at(10);
        if (sep != QLatin1Char(' ') && sep != QLatin1Char('T'))
            return {};
        QString rest = t.mid(11);
        // A Z or +hh:mm suffix is cut and the wall time kept: "…T10:30:00+03:00" reads as
        // 10:30:00.
        for (int i = 0; i < rest.size(); ++i)
            if (rest.at(i) == QLatin1Char('Z') || rest.at(i) == QLatin1Char('+')) {
                rest.truncate(i);
                break;
            }
        // ISODateWithMs accepts HH:mm:ss with an optional .zzz; plain HH:mm is the fallback.
        QTime tm = QTime::fromString(rest, Qt::ISODateWithMs);
        if (!tm.isValid())
            tm = QTime::fromString(rest, QStringLiteral("HH:mm"));
        return tm.isValid() ? QDateTime(d, tm) : QDateTime();
    }
    QTime tm = QTime::fromString(t, QStringLiteral("HH:mm:ss"));
    if (!tm.isValid())
        tm = QTime::fromString(t, QStringLiteral("HH:mm"));
    return tm.isValid() ? QDateTime(QDate(1900, 1, 1), tm) : QDateTime();
}
