/*
 * Turns the list grid's typed filter into an SQL condition. ParseTypedCriterion reads one column's
 * typed text into a FilterCriterion: a null test, a range, or an operator with a value.
 * GridFilterToSql walks a FilterList: listSql joins the text of each item, criterionSql builds one
 * column's test, and valueLiteral turns each value into a literal of its kind. lookupSql rewrites
 * a lookup criterion into an IN subquery on the other table. A value that fails its kind's check
 * raises KjxError through refuseDate or refuseNumber instead of giving SQL.
 */
#include "GridFilter.h"

#include "KjxError.h"
#include "SqlHelpers.h"
#include "SqlLiterals.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace {

const QChar kWildcard = QLatin1Char('%');

// The program's own date reading is tried first, then the ISO form (yyyy-MM-dd); an invalid QDate
// from both means the text is no date.
QDate readDate(const QString& text)
{
    const QDate d = ParseDateText(text.trimmed());
    if (d.isValid())
        return d;
    return QDate::fromString(text.trimmed(), Qt::ISODate);
}

// A typed value that is no date or number of its column is refused, naming
// the column: compared as text instead, it would give wrong rows without a
// word.
[[noreturn]] void refuseDate(const FilterCriterion& c)
{
    throw KjxError(c.field + QStringLiteral(" : ") + QStringLiteral("Tarihi Lütfen Tam Giriniz !"));
}

[[noreturn]] void refuseNumber(const FilterCriterion& c)
{
    throw KjxError(c.field + QStringLiteral(" : ") +
                   QStringLiteral("Sayıyı Lütfen Doğru Giriniz !"));
}

// Both ends of a date range go through here, so a bad value at either end refuses the whole
// criterion.
QString dateLiteral(const FilterCriterion& c, const QString& text, SqlEngine engine)
{
    const QDate d = readDate(text);
    if (!d.isValid())
        refuseDate(c);
    return SqlDateLiteral(engine, d);
}

// Fractional numbers go unquoted with "." as separator; "nan" and "inf"
// read as numbers but stand for none.
QString floatLiteral(const FilterCriterion& c, const QString& text)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        refuseNumber(c);
    return SqlFloatLiteral(v);
}

// Whole numbers stay quoted; a prefix pattern ("12%") is a number too.
QString wholeNumberLiteral(const FilterCriterion& c, const QString& text)
{
    // Only the text without one trailing % is checked, but the untouched text is what gets quoted,
    // so "12%" stays the pattern '12%' for LIKE.
    QString t = text.trimmed();
    if (t.endsWith(kWildcard))
        t.chop(1);
    bool ok = false;
    (void)t.toLongLong(&ok);
    if (!ok)
        refuseNumber(c);
    return QuoteSql(text);
}

QString booleanLiteral(const QString& text)
{
    // Any case of True or False is mapped; any other text is quoted as typed, trimmed.
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("'-1'");
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("'0'");
    return QuoteSql(t);
}

QString valueLiteral(const FilterCriterion& c, const QString& value, SqlEngine engine)
{
    switch (c.kind) {
    case FilterValueKind::Float:
        return floatLiteral(c, value);
    case FilterValueKind::Number:
        return wholeNumberLiteral(c, value);
    case FilterValueKind::Boolean:
        return booleanLiteral(value);
    case FilterValueKind::Date:
        return dateLiteral(c, value, engine);
    // Text, and any kind without a case of its own, is quoted as typed.
    default:
        return QuoteSql(value);
    }
}

// Declared ahead because lookupSql and criterionSql call each other.
QString criterionSql(const FilterCriterion& c, SqlEngine engine);

// A lookup column's test runs on the other table and selects this table's
// rows by key. A null test asks whether the key is empty: the lookup value
// has no column here to be tested.
QString lookupSql(const FilterCriterion& c, SqlEngine engine)
{
    FilterCriterion inner = c;
    // The copy loses its lookup table, so the call below takes the plain path instead of coming
    // back to lookupSql.
    inner.lookupTable.clear();
    if (c.nullTest) {
        // The null test moves to this table's key: "=" gives " (keyFields IS NULL)".
        inner.field = c.keyFields;
        return criterionSql(inner, engine);
    }
    inner.field = c.lookupResultField;
    const QString test = criterionSql(inner, engine);
    // When the inner test gives nothing (for example a time of 00:00), the lookup adds no
    // condition rather than a subquery with an empty WHERE.
    if (test.isEmpty())
        return {};
    return QStringLiteral("(") + c.keyFields + QStringLiteral(" IN ") + QStringLiteral("(SELECT ") +
           c.lookupKeyFields + QStringLiteral(" FROM ") + c.lookupTable +
           QStringLiteral(" WHERE ") + test + QStringLiteral(" )) ");
}

QString criterionSql(const FilterCriterion& c, SqlEngine engine)
{
    if (c.isLookup())
        return lookupSql(c, engine);
    if (c.nullTest) {
        if (c.op == QLatin1String("<>"))
            return QStringLiteral(" (") + c.field + QStringLiteral(" IS NOT NULL)");
        if (c.op == QLatin1String("="))
            return QStringLiteral(" (") + c.field + QStringLiteral(" IS NULL)");
        // A null test with any operator other than "=" or "<>" gives no condition.
        return {};
    }
    if (c.kind == FilterValueKind::Date) {
        // A date range reads " (field BETWEEN <literal> AND <literal>)", each end in the engine's
        // date literal.
        if (c.range)
            return QStringLiteral(" (") + c.field + QLatin1Char(' ') + c.op + QLatin1Char(' ') +
                   dateLiteral(c, c.value, engine) + QStringLiteral(" AND ") +
                   dateLiteral(c, c.value2, engine) + QLatin1Char(')');
        return QStringLiteral(" (") + c.field + c.op + QLatin1Char(' ') +
               dateLiteral(c, c.value, engine) + QLatin1Char(')');
    }
    if (c.kind == FilterValueKind::Time) {
        // Only "HH:mm" is read; any other text, including one with seconds, is refused with the
        // date message.
        const QTime t = QTime::fromString(c.value.trimmed(), QStringLiteral("HH:mm"));
        if (!t.isValid())
            refuseDate(c);
        // Midnight counts as no time given and adds no condition.
        if (t == QTime(0, 0))
            return {};
        return QStringLiteral(" ( SUBSTRING(CONVERT(NVARCHAR(10),") + c.field +
               QStringLiteral(",8),1,5)") + c.op + QLatin1Char(' ') +
               SqlTimeLiteral(engine, QStringLiteral("HH:mm"), t) + QLatin1Char(')');
    }
    QString op = c.op;
    QString value = c.value;
    // For example "ab" on a Text column becomes "ab%", and the next step makes the operator LIKE:
    // " (field LIKE 'ab%')".
    if (c.kind == FilterValueKind::Text && !c.range && !c.exact) {
        // Typed text matches as a prefix.
        if (!value.endsWith(kWildcard))
            value += kWildcard;
    }
    // A trailing % turns the operator into LIKE for every kind but Float; a Float value ending in
    // % is refused by floatLiteral, since it reads as no number.
    if (!c.range && !c.exact && value.endsWith(kWildcard) && c.kind != FilterValueKind::Float)
        op = QStringLiteral("LIKE");
    QString text = QStringLiteral(" (") + c.field + QLatin1Char(' ') + op + QLatin1Char(' ') +
                   valueLiteral(c, value, engine);
    // A range of any other kind reads " (field BETWEEN a AND b)", each end converted by its kind.
    if (c.range)
        text += QStringLiteral(" AND ") + valueLiteral(c, c.value2, engine);
    return text + QLatin1Char(')');
}

} // namespace

namespace {

QString listSql(const FilterList& list, SqlEngine engine, bool nested)
{
    const bool orJoin = list.join == FilterList::Or || list.join == FilterList::NotOr;
    const QString joiner = orJoin ? QStringLiteral(" OR ") : QStringLiteral(" AND ");
    QString text;
    for (const FilterList::Item& item : list.items) {
        const QString part = item.nested ? listSql(*item.nested, engine, true)
                                         : criterionSql(item.criterion, engine);
        // Items that give nothing (unusable null tests, midnight times, empty nested lists) are
        // skipped, so no stray joiner is left in the text.
        if (part.trimmed().isEmpty())
            continue;
        if (!text.isEmpty())
            text += joiner;
        text += part;
    }
    if (text.isEmpty())
        return {};
    // A negated list is wrapped as NOT (...), which also gives a nested negated list its
    // parentheses.
    if (list.join == FilterList::NotAnd || list.join == FilterList::NotOr)
        text = QStringLiteral("NOT") + QStringLiteral(" (") + text + QLatin1Char(')');
    else if (nested)
        // A nested list keeps its own precedence inside the outer join.
        text = QStringLiteral(" (") + text + QLatin1Char(')');
    return text;
}

} // namespace

QString GridFilterToSql(const FilterList& list, SqlEngine engine)
{
    return listSql(list, engine, false);
}

bool ParseTypedCriterion(const QString& field, FilterValueKind kind, const QString& typed,
                         FilterCriterion* out)
{
    const QString t = typed.trimmed();
    if (t.isEmpty())
        return false;
    FilterCriterion c;
    c.field = field;
    c.kind = kind;
    if (t == QLatin1String("=") || t == QLatin1String("<>")) {
        c.nullTest = true;
        c.op = t;
        *out = c;
        return true;
    }
    // dots > 0 needs text before the "..": "..5" is no range and goes on to the operator path with
    // "..5" as its value. Text columns never become ranges, so "a..b" there is a prefix match.
    const int dots = t.indexOf(QLatin1String(".."));
    if (kind != FilterValueKind::Text && dots > 0) {
        c.range = true;
        c.op = QStringLiteral("BETWEEN");
        c.value = t.left(dots).trimmed();
        c.value2 = t.mid(dots + 2).trimmed();
        *out = c;
        return true;
    }
    // The two-character operators are tried first, so "<=5" is not read as "<" with the value
    // "=5".
    static const char* const ops[] = {"<>", "<=", ">=", "<", ">", "="};
    QString rest = t;
    for (const char* op : ops) {
        if (t.startsWith(QLatin1String(op))) {
            c.op = QString::fromLatin1(op);
            rest = t.mid(int(qstrlen(op))).trimmed();
            break;
        }
    }
    // An operator with nothing after it, such as ">" alone, gives no criterion.
    if (rest.isEmpty())
        return false;
    c.value = rest;
    // A text compared by an explicit operator is compared as it stands.
    c.exact = rest != t;
    *out = c;
    return true;
}
