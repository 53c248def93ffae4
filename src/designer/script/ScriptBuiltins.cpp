// The routines every script has without registrations (Delphi's System,
// SysUtils, DateUtils and Math subsets scripts use).

#include "ScriptAst.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace kjx::script {

namespace {

using A = Value*;

// Keeps a script integer inside a range before it is narrowed to int, so huge values cannot wrap
// into a small valid number when cast.
qint64 clampInt(qint64 v, qint64 lo, qint64 hi)
{
    return qBound(lo, v, hi);
}

QString str(const Value& v)
{
    return toText(v);
}

// Arrays report their item count; any other value is turned into text first, so Length(123) is 3.
Value fLength(Exec&, A a, int)
{
    if (a[0].type() == VType::Array)
        return Value(qint64(a[0].array()->items.size()));
    return Value(qint64(str(a[0]).size()));
}

// Delphi's 1-based Copy(s, from, count); without a count the rest of the string is taken.
// Copy('abcdef', 0, 3) gives start 1 and count 3 - 1 = 2, so 'ab'. Copy('abc', 2) gives count
// min(3, 3 - 2 + 1) = 2, so 'bc'.
Value fCopy(Exec&, A a, int n)
{
    const QString s = str(a[0]);
    const qint64 from = toInt(a[1]);
    qint64 count = n > 2 ? toInt(a[2]) : qint64(s.size());
    const qint64 start = qMax<qint64>(from, 1);
    // A start past the end or a count of zero or less gives an empty string rather than an error.
    if (start > s.size() || count <= 0)
        return Value(QString());
    // A start before 1 eats into the count as if the window began at from, which is why Copy(s, 0,
    // 3) yields only two characters.
    if (from < 1)
        count -= 1 - from;
    // Clips the count to the characters left from start, so an oversized count cannot read past
    // the end.
    count = qMin<qint64>(count, s.size() - start + 1);
    if (count <= 0)
        return Value(QString());
    return Value(s.mid(qsizetype(start - 1), qsizetype(count)));
}

// Arguments are (substring, text) and the result is 1-based: indexOf's -1 for "not found" plus one
// gives 0.
Value fPos(Exec&, A a, int)
{
    const QString sub = str(a[0]);
    // An empty substring yields 0 here, not the 1 that indexOf would produce.
    if (sub.isEmpty())
        return Value(qint64(0));
    return Value(qint64(str(a[1]).indexOf(sub) + 1));
}

Value fUpper(Exec&, A a, int)
{
    return Value(str(a[0]).toUpper());
}

Value fLower(Exec&, A a, int)
{
    return Value(str(a[0]).toLower());
}

Value fTrim(Exec&, A a, int)
{
    return Value(str(a[0]).trimmed());
}

Value fTrimLeft(Exec&, A a, int)
{
    // Strips only leading characters that QChar::isSpace accepts and leaves the end as it is.
    QString s = str(a[0]);
    qsizetype k = 0;
    while (k < s.size() && s.at(k).isSpace())
        ++k;
    return Value(s.mid(k));
}

Value fTrimRight(Exec&, A a, int)
{
    // Walks back from the end while the previous character is whitespace; k ends as the length to
    // keep.
    QString s = str(a[0]);
    qsizetype k = s.size();
    while (k > 0 && s.at(k - 1).isSpace())
        --k;
    return Value(s.left(k));
}

Value fIntToStr(Exec&, A a, int)
{
    return Value(QString::number(toInt(a[0])));
}

// The text must parse and also yield an integer, so '1.5' parses but is still rejected with
// EConvertError.
Value fStrToInt(Exec& ex, A a, int)
{
    Value n;
    if (!parseNumber(str(a[0]), &n) || !n.isInt())
        ex.fail(nullptr, QStringLiteral("'%1' is not a valid integer value").arg(str(a[0])),
                QStringLiteral("EConvertError"));
    return n;
}

// Any failure, including text that parses to a non-integer, returns the second argument converted
// to an integer.
Value fStrToIntDef(Exec&, A a, int)
{
    Value n;
    if (!parseNumber(str(a[0]), &n) || !n.isInt())
        return Value(toInt(a[1]));
    return n;
}

Value fFloatToStr(Exec&, A a, int)
{
    return Value(formatFloat(toDouble(a[0])));
}

// A comma is turned into a point before parsing, so '1,5' reads as 1.5; the error message still
// shows the original text.
Value fStrToFloat(Exec& ex, A a, int)
{
    Value n;
    if (!parseNumber(str(a[0]).replace(QLatin1Char(','), QLatin1Char('.')), &n))
        ex.fail(nullptr, QStringLiteral("'%1' is not a valid floating point value").arg(str(a[0])),
                QStringLiteral("EConvertError"));
    // The result is always a double, so '2' gives 2.0.
    return Value(n.isInt() ? double(n.i()) : n.d());
}

Value fStrToFloatDef(Exec&, A a, int)
{
    Value n;
    if (!parseNumber(str(a[0]).replace(QLatin1Char(','), QLatin1Char('.')), &n))
        return Value(toDouble(a[1]));
    return Value(n.isInt() ? double(n.i()) : n.d());
}

// The value is reinterpreted as unsigned 64-bit, so -1 gives sixteen F digits. The digit count is
// clamped to 0..32 and only pads with zeros, never truncates: IntToHex(255, 4) is '00FF'.
Value fIntToHex(Exec&, A a, int n)
{
    const int digits = n > 1 ? int(clampInt(toInt(a[1]), 0, 32)) : 0;
    return Value(QString::number(quint64(toInt(a[0])), 16).toUpper().rightJustified(digits, '0'));
}

Value fChr(Exec&, A a, int)
{
    // Only the low 16 bits are kept, so Chr(65601) is Chr(65601 & 0xffff) = Chr(65), 'A'.
    return Value(QString(QChar(char16_t(toInt(a[0]) & 0xffff))));
}

Value fOrd(Exec&, A a, int)
{
    // Strings give the code of their first UTF-16 unit, and an empty string gives 0. Booleans give
    // 0 or 1, and everything else goes through toInt.
    if (a[0].isString())
        return Value(qint64(a[0].s().isEmpty() ? 0 : a[0].s().at(0).unicode()));
    if (a[0].type() == VType::Bool)
        return Value(qint64(a[0].b() ? 1 : 0));
    return Value(toInt(a[0]));
}

Value fQuotedStr(Exec&, A a, int)
{
    QString s = str(a[0]);
    // Embedded quotes are doubled before wrapping, so it's becomes 'it''s'.
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    return Value(QLatin1Char('\'') + s + QLatin1Char('\''));
}

Value fStringReplace(Exec&, A a, int n)
{
    QString s = str(a[0]);
    const QString from = str(a[1]);
    const QString to = str(a[2]);
    bool all = false, ignoreCase = false;
    // The flags may be a set literal, which arrives as an array whose items are OR'ed together, or
    // a plain integer; [rfReplaceAll, rfIgnoreCase] gives mask 3.
    if (n > 3) {
        // flags: a set of rfReplaceAll (1) and rfIgnoreCase (2)
        qint64 mask = 0;
        if (a[3].type() == VType::Array)
            for (const Value& f : a[3].array()->items)
                mask |= toInt(f);
        else
            mask = toInt(a[3]);
        all = mask & 1;
        ignoreCase = mask & 2;
    }
    // An empty search string would match everywhere, so the text is returned unchanged.
    if (from.isEmpty())
        return Value(s);
    const Qt::CaseSensitivity cs = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (all)
        return Value(s.replace(from, to, cs));
    // Without rfReplaceAll only the first occurrence is replaced, still honouring the case flag.
    const qsizetype k = s.indexOf(from, 0, cs);
    if (k >= 0)
        s.replace(k, from.size(), to);
    return Value(s);
}

Value fStringOfChar(Exec& ex, A a, int)
{
    const QString c = str(a[0]);
    // A negative count becomes 0, and checkSize runs before the string is allocated. Only the
    // first character of the argument is used, and an empty argument repeats a space.
    const qint64 n = qMax<qint64>(0, toInt(a[1]));
    ex.checkSize(nullptr, n);
    return Value(QString(qsizetype(n), c.isEmpty() ? QChar(u' ') : c.at(0)));
}

Value fCompareText(Exec&, A a, int)
{
    // Returns QString::compare's raw result; only its sign (negative, zero, positive) carries
    // meaning, not a fixed -1 or 1.
    return Value(qint64(QString::compare(str(a[0]), str(a[1]), Qt::CaseInsensitive)));
}

Value fCompareStr(Exec&, A a, int)
{
    return Value(qint64(QString::compare(str(a[0]), str(a[1]))));
}

Value fSameText(Exec&, A a, int)
{
    return Value(QString::compare(str(a[0]), str(a[1]), Qt::CaseInsensitive) == 0);
}

Value fVarToStr(Exec&, A a, int)
{
    return Value(str(a[0]));
}

Value fBoolToStr(Exec&, A a, int n)
{
    const bool b = toBool(a[0]);
    // With a true second argument the result is 'True' or 'False'; otherwise it uses Delphi's
    // numeric forms '-1' and '0'.
    if (n > 1 && toBool(a[1]))
        return Value(b ? QStringLiteral("True") : QStringLiteral("False"));
    return Value(b ? QStringLiteral("-1") : QStringLiteral("0"));
}

Value fStrToBool(Exec&, A a, int)
{
    // The text is wrapped in a Value and handed to toBool, so the accepted spellings are whatever
    // toBool accepts for strings.
    return Value(toBool(Value(str(a[0]))));
}

// Turns a NaN or infinite result into EInvalidOp. Sqrt(-1) gives NaN, Ln(0) gives -inf and
// Exp(1000) overflows to inf, and each of them is reported.
double checkedDouble(Exec& ex, double d)
{
    if (!std::isfinite(d))
        ex.fail(nullptr, QStringLiteral("Invalid floating point operation"),
                QStringLiteral("EInvalidOp"));
    return d;
}

qint64 checkedInt(Exec& ex, double d)
{
    // The bounds sit just inside the qint64 range, so the cast below never receives a value it
    // cannot represent; NaN and infinities fail as well.
    if (!std::isfinite(d) || d < -9.2233720368547e18 || d > 9.2233720368547e18)
        ex.fail(nullptr, QStringLiteral("Invalid floating point operation"),
                QStringLiteral("EInvalidOp"));
    return qint64(d);
}

Value fRound(Exec& ex, A a, int)
{
    // Integers pass through untouched. Doubles use nearbyint, which under the default rounding
    // mode rounds halves to even: 2.5 gives 2 and 3.5 gives 4.
    if (a[0].isInt())
        return a[0];
    return Value(checkedInt(ex, std::nearbyint(toDouble(a[0]))));
}

Value fTrunc(Exec& ex, A a, int)
{
    if (a[0].isInt())
        return a[0];
    return Value(checkedInt(ex, std::trunc(toDouble(a[0]))));
}

Value fInt(Exec&, A a, int)
{
    // Unlike Trunc, the result stays a double and has no range check, so Int(3.7) is 3.0.
    return Value(std::trunc(toDouble(a[0])));
}

Value fFrac(Exec&, A a, int)
{
    // Keeps the sign of the input: Frac(-1.25) is -0.25.
    const double d = toDouble(a[0]);
    return Value(d - std::trunc(d));
}

Value fAbs(Exec&, A a, int)
{
    // Negation goes through quint64 so it cannot overflow as signed arithmetic would; the smallest
    // qint64 comes back unchanged.
    if (a[0].isInt())
        return Value(a[0].i() < 0 ? qint64(0 - quint64(a[0].i())) : a[0].i());
    return Value(std::fabs(toDouble(a[0])));
}

Value fSqr(Exec&, A a, int)
{
    // Integer squares multiply as unsigned and wrap modulo 2^64 instead of failing or switching to
    // floating point.
    if (a[0].isInt())
        return Value(qint64(quint64(a[0].i()) * quint64(a[0].i())));
    const double d = toDouble(a[0]);
    return Value(d * d);
}

Value fSqrt(Exec& ex, A a, int)
{
    return Value(checkedDouble(ex, std::sqrt(toDouble(a[0]))));
}

Value fPower(Exec& ex, A a, int)
{
    return Value(checkedDouble(ex, std::pow(toDouble(a[0]), toDouble(a[1]))));
}

Value fExp(Exec& ex, A a, int)
{
    return Value(checkedDouble(ex, std::exp(toDouble(a[0]))));
}

Value fLn(Exec& ex, A a, int)
{
    return Value(checkedDouble(ex, std::log(toDouble(a[0]))));
}

Value fSin(Exec&, A a, int)
{
    return Value(std::sin(toDouble(a[0])));
}

Value fCos(Exec&, A a, int)
{
    return Value(std::cos(toDouble(a[0])));
}

Value fPi(Exec&, A, int)
{
    return Value(M_PI);
}

Value fOdd(Exec&, A a, int)
{
    return Value((toInt(a[0]) & 1) != 0);
}

Value fSucc(Exec&, A a, int)
{
    // Wraps through unsigned arithmetic, so Succ of the largest integer becomes the smallest.
    return Value(qint64(quint64(toInt(a[0])) + 1));
}

Value fPred(Exec&, A a, int)
{
    return Value(qint64(quint64(toInt(a[0])) - 1));
}

Value fMin(Exec&, A a, int)
{
    // compareValues decides the order, so mixed types work, and the chosen argument is returned as
    // it was: Min(1, 2.0) is the integer 1. On a tie the first argument wins.
    return compareValues(a[0], a[1]) <= 0 ? a[0] : a[1];
}

Value fMax(Exec&, A a, int)
{
    return compareValues(a[0], a[1]) >= 0 ? a[0] : a[1];
}

Value fRandom(Exec&, A a, int n)
{
    // With no argument the result is a double in [0, 1); Random(n) gives an integer in [0, n), and
    // n <= 0 gives 0.
    if (n == 0)
        return Value(QRandomGenerator::global()->generateDouble());
    const qint64 range = toInt(a[0]);
    if (range <= 0)
        return Value(qint64(0));
    return Value(qint64(QRandomGenerator::global()->bounded(quint64(range))));
}

Value fNoop(Exec&, A, int)
{
    return Value();
}

Value fNow(Exec&, A, int)
{
    // The whole part of the date-time value counts days and the fraction is the time of day, as
    // fEncodeTime's division by 86400000 shows.
    return Value::dateTime(dateTimeFromQt(QDateTime::currentDateTime()));
}

Value fDate(Exec&, A, int)
{
    // Flooring drops the time of day and keeps midnight of the current date.
    return Value::dateTime(std::floor(dateTimeFromQt(QDateTime::currentDateTime())));
}

Value fTime(Exec&, A, int)
{
    // Keeps only the fraction, which is the time of day.
    const double d = dateTimeFromQt(QDateTime::currentDateTime());
    return Value::dateTime(d - std::floor(d));
}

Value fEncodeDate(Exec& ex, A a, int)
{
    // Each part is clamped to one step outside its legal range before narrowing, so a bad part
    // stays invalid: month 13 remains 13 and QDate rejects it, raising EConvertError.
    const QDate d(int(clampInt(toInt(a[0]), -9999, 9999)), int(clampInt(toInt(a[1]), 0, 13)),
                  int(clampInt(toInt(a[2]), 0, 32)));
    if (!d.isValid())
        ex.fail(nullptr, QStringLiteral("Invalid argument to date encode"),
                QStringLiteral("EConvertError"));
    return Value::dateTime(dateTimeFromQt(QDateTime(d, QTime(0, 0))));
}

Value fEncodeTime(Exec& ex, A a, int)
{
    // The same clamping as EncodeDate. The result is a fraction of a day: 12:00:00.000 is 43200000
    // / 86400000 = 0.5.
    const QTime t(int(clampInt(toInt(a[0]), -1, 25)), int(clampInt(toInt(a[1]), -1, 61)),
                  int(clampInt(toInt(a[2]), -1, 61)), int(clampInt(toInt(a[3]), -1, 1000)));
    if (!t.isValid())
        ex.fail(nullptr, QStringLiteral("Invalid argument to time encode"),
                QStringLiteral("EConvertError"));
    return Value::dateTime(double(t.msecsSinceStartOfDay()) / 86400000.0);
}

double dateOf(const Value& v)
{
    return toDateTime(v);
}

Value fDateToStr(Exec&, A a, int)
{
    // Fixed day.month.year pattern, whatever the system locale is.
    return Value(dateTimeToQt(dateOf(a[0])).toString(QStringLiteral("dd.MM.yyyy")));
}

Value fTimeToStr(Exec&, A a, int)
{
    return Value(dateTimeToQt(dateOf(a[0])).toString(QStringLiteral("hh:mm:ss")));
}

Value fDateTimeToStr(Exec&, A a, int)
{
    return Value(formatDateTime(dateOf(a[0])));
}

Value fStrToDate(Exec&, A a, int)
{
    // The text is converted through toDateTime, and flooring then removes any time part it
    // carried.
    return Value::dateTime(std::floor(dateOf(Value(str(a[0])))));
}

Value fStrToDateTime(Exec&, A a, int)
{
    return Value::dateTime(dateOf(Value(str(a[0]))));
}

Value fDayOfWeek(Exec&, A a, int)
{
    // Delphi: Sunday = 1
    return Value(qint64(dateTimeToQt(dateOf(a[0])).date().dayOfWeek() % 7 + 1));
}

Value fIncDay(Exec&, A a, int n)
{
    // The default step is one day; fractions are allowed, so 0.5 adds twelve hours.
    return Value::dateTime(dateOf(a[0]) + (n > 1 ? toDouble(a[1]) : 1.0));
}

// Delphi's FormatDateTime patterns: yyyy yy mmmm mmm mm m dddd ddd dd d
// hh h nn n ss s zzz, "quoted" and 'quoted' text, ampm.
Value fFormatDateTime(Exec&, A a, int)
{
    const QString f = str(a[0]);
    const QDateTime dt = dateTimeToQt(dateOf(a[1]));
    const QDate d = dt.date();
    const QTime t = dt.time();
    QString out;
    // Set after an hour token so that a following m or mm means minutes, as in 'hh:mm'.
    bool lastWasHour = false;
    qsizetype k = 0;
    // Counts how many characters starting at k equal c, ignoring case, without moving k; the main
    // loop advances by that count.
    auto run = [&](QChar c) {
        qsizetype n = 0;
        while (k + n < f.size() && f.at(k + n).toLower() == c)
            ++n;
        return n;
    };
    static const char* const months[] = {"January",   "February", "March",    "April",
                                         "May",       "June",     "July",     "August",
                                         "September", "October",  "November", "December"};
    static const char* const days[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                       "Friday", "Saturday", "Sunday"};
    while (k < f.size()) {
        const QChar c = f.at(k).toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // Quoted text is copied verbatim up to the next quote of the same kind; an
            // unterminated quote runs to the end of the pattern.
            const qsizetype end = f.indexOf(f.at(k), k + 1);
            const qsizetype stop = end < 0 ? f.size() : end;
            out += f.mid(k + 1, stop - k - 1);
            // Skips the closing quote; past the end this makes k exceed the size, which ends the
            // loop.
            k = stop + 1;
            continue;
        }
        const qsizetype n = run(c);
        // Width 1 adds no padding, so 'd' gives 5 while 'dd' gives 05.
        auto num = [](int v, int width) { return QString::number(v).rightJustified(width, '0'); };
        if (c == QLatin1Char('y')) {
            // One or two y's give the year modulo 100 padded to two digits; three or more give
            // four digits.
            out += n <= 2 ? num(d.year() % 100, 2) : num(d.year(), 4);
        } else if (c == QLatin1Char('m')) {
            // Only one- or two-letter runs are taken as minutes after an hour. mmm and mmmm stay
            // month names, shortened to three letters for mmm.
            if (lastWasHour && n <= 2)
                out += num(t.minute(), int(n));
            else if (n >= 4)
                out += QLatin1String(months[d.month() - 1]);
            else if (n == 3)
                out += QLatin1String(months[d.month() - 1]).left(3);
            else
                out += num(d.month(), int(n));
        } else if (c == QLatin1Char('d')) {
            if (n >= 4)
                out += QLatin1String(days[d.dayOfWeek() - 1]);
            else if (n == 3)
                out += QLatin1String(days[d.dayOfWeek() - 1]).left(3);
            else
                out += num(d.day(), int(n));
        } else if (c == QLatin1Char('h')) {
            // Runs longer than two, such as 'hhh', are capped at two digits.
            out += num(t.hour(), int(qMin<qsizetype>(n, 2)));
        } else if (c == QLatin1Char('n')) {
            out += num(t.minute(), int(qMin<qsizetype>(n, 2)));
        } else if (c == QLatin1Char('s')) {
            out += num(t.second(), int(qMin<qsizetype>(n, 2)));
        } else if (c == QLatin1Char('z')) {
            // Three or more z's give milliseconds padded to three digits; one or two give them
            // unpadded.
            out += num(t.msec(), n >= 3 ? 3 : 1);
        } else {
            // Any other run, digits and separators included, is copied as it stands.
            out += f.mid(k, n);
        }
        // Spaces and colons leave the flag as it was, so 'hh : mm' still reads mm as minutes; any
        // other token resets it.
        if (c != QLatin1Char(' ') && c != QLatin1Char(':'))
            lastWasHour = c == QLatin1Char('h');
        k += n;
    }
    return Value(out);
}

QString groupThousands(const QString& digits)
{
    // Puts a comma before every group of three counted from the right: '1234567' becomes
    // '1,234,567'. It expects bare digits with no sign.
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype k = 0; k < n; ++k) {
        if (k > 0 && (n - k) % 3 == 0)
            out += QLatin1Char(',');
        out += digits.at(k);
    }
    return out;
}

// FormatFloat('#,##0.00', x) and friends: decimals from the pattern after
// the point, thousands grouping when the pattern has a comma.
Value fFormatFloat(Exec& ex, A a, int)
{
    // Looks only at the characters right after the first point: 0s are required decimals and #s
    // are optional ones, stopping at the first other character. '#,##0.00' gives 2 and 0, and
    // '0.0##' gives 1 and 2.
    const QString f = str(a[0]);
    const double v = checkedDouble(ex, toDouble(a[1]));
    const qsizetype dot = f.indexOf(QLatin1Char('.'));
    int decimals = 0;
    int optional = 0;
    if (dot >= 0)
        for (qsizetype k = dot + 1; k < f.size(); ++k) {
            if (f.at(k) == QLatin1Char('0'))
                ++decimals;
            else if (f.at(k) == QLatin1Char('#'))
                ++optional;
            else
                break;
        }
    // The absolute value is formatted with all possible decimals, and the sign is added at the
    // end.
    QString s = QString::number(std::fabs(v), 'f', decimals + optional);
    if (optional > 0) {
        // Trailing zeros are trimmed only down to the required decimals: 1.500 under '0.0##'
        // becomes '1.5', and a bare trailing point is dropped too.
        while (s.endsWith(QLatin1Char('0')) &&
               s.size() - s.indexOf(QLatin1Char('.')) - 1 > decimals)
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    QString intPart = s.section(QLatin1Char('.'), 0, 0);
    const QString frac = s.contains(QLatin1Char('.')) ? s.section(QLatin1Char('.'), 1) : QString();
    // Grouping happens only when a comma appears before the point in the pattern.
    const qsizetype intEnd = dot >= 0 ? dot : f.size();
    if (f.left(intEnd).contains(QLatin1Char(',')))
        intPart = groupThousands(intPart);
    // A zero integer part disappears when the pattern has no 0 before the point: 0.5 under '#.##'
    // becomes '.5'.
    if (intPart == QLatin1String("0") && !f.left(intEnd).contains(QLatin1Char('0')))
        intPart.clear();
    QString out = intPart + (frac.isEmpty() ? QString() : QLatin1Char('.') + frac);
    const bool nonZero = std::any_of(out.begin(), out.end(),
                                     [](QChar c) { return c.isDigit() && c != QLatin1Char('0'); });
    // The minus sign is added only if a nonzero digit survived, so -0.001 under '0.00' prints
    // '0.00' rather than '-0.00'.
    if (v < 0 && nonZero)
        out.prepend(QLatin1Char('-'));
    return Value(out);
}

// Format('%d %s %.2f %5d %-5s %x %%', [...])
Value fFormat(Exec& ex, A a, int)
{
    const QString f = str(a[0]);
    // The second argument is normally an array of values; a single value is treated as a
    // one-element list.
    std::vector<Value> list;
    if (a[1].type() == VType::Array)
        list = a[1].array()->items;
    else
        list.push_back(a[1]);
    QString out;
    // Index of the next argument to consume; an index specifier such as '%1:s' resets it, and
    // later specifiers continue from there.
    size_t next = 0;
    for (qsizetype k = 0; k < f.size(); ++k) {
        const QChar c = f.at(k);
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        ++k;
        if (k < f.size() && f.at(k) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            continue;
        }
        bool left = false;
        int width = -1, prec = -1;
        if (k < f.size() && f.at(k) == QLatin1Char('-')) {
            left = true;
            ++k;
        }
        auto number = [&] {
            int v = 0;
            bool any = false;
            while (k < f.size() && f.at(k).isDigit()) {
                // Digits are capped at 1000 so that neither int overflow nor huge padding can come
                // from a long number.
                v = qMin(v * 10 + f.at(k).digitValue(), 1000);
                ++k;
                any = true;
            }
            return any ? v : -1;
        };
        width = number();
        if (k < f.size() && f.at(k) == QLatin1Char(':')) {
            // The number before ':' is an argument index, not a width; the actual width, if any,
            // follows the colon.
            next = size_t(qMax(width, 0));
            ++k;
            width = number();
        }
        if (k < f.size() && f.at(k) == QLatin1Char('.')) {
            ++k;
            prec = number();
        }
        // A '%' at the very end with no type letter, or a specifier after all arguments are used
        // up, reports EConvertError.
        if (k >= f.size())
            ex.fail(nullptr,
                    QStringLiteral("Format '%1' invalid or incompatible with argument").arg(f),
                    QStringLiteral("EConvertError"));
        if (next >= list.size())
            ex.fail(nullptr,
                    QStringLiteral("Format '%1' invalid or incompatible with argument").arg(f),
                    QStringLiteral("EConvertError"));
        const Value& v = list[next++];
        QString piece;
        switch (f.at(k).toLower().unicode()) {
        case 'd':
        case 'u':
            piece = QString::number(toInt(v));
            // For d, u and x the precision is a minimum digit count: '%.3d' with 7 gives '007'.
            if (prec > 0)
                piece = piece.rightJustified(prec, '0');
            break;
        case 'x':
            piece = QString::number(quint64(toInt(v)), 16).toUpper();
            if (prec > 0)
                piece = piece.rightJustified(prec, '0');
            break;
        case 'f':
            piece = QString::number(toDouble(v), 'f', prec < 0 ? 2 : prec);
            break;
        case 'n': {
            // Groups the integer digits of the absolute value and adds the sign afterwards, so
            // -1234.5 gives '-1,234.50'.
            const QString s = QString::number(std::fabs(toDouble(v)), 'f', prec < 0 ? 2 : prec);
            piece = groupThousands(s.section(QLatin1Char('.'), 0, 0));
            if (s.contains(QLatin1Char('.')))
                piece += QLatin1Char('.') + s.section(QLatin1Char('.'), 1);
            if (toDouble(v) < 0)
                piece.prepend(QLatin1Char('-'));
            break;
        }
        case 'e':
            piece = QString::number(toDouble(v), 'E', prec < 0 ? 15 : prec);
            break;
        case 'g':
            piece = formatFloat(toDouble(v));
            break;
        case 's':
            piece = str(v);
            // For strings the precision is a maximum length, so '%.2s' of 'abc' is 'ab'.
            if (prec >= 0)
                piece = piece.left(prec);
            break;
        default:
            ex.fail(nullptr,
                    QStringLiteral("Format '%1' invalid or incompatible with argument").arg(f),
                    QStringLiteral("EConvertError"));
        }
        // The width pads with spaces, on the right when '-' was given, and never truncates.
        if (width > 0)
            piece = left ? piece.leftJustified(width) : piece.rightJustified(width);
        out += piece;
    }
    return Value(out);
}

Value fAssigned(Exec&, A a, int)
{
    const Value& v = a[0];
    // Any non-object value other than Empty or Null counts as assigned, so 0 and '' are assigned.
    if (v.type() != VType::Object)
        return Value(v.type() != VType::Empty && v.type() != VType::Null);
    const ObjectData* o = v.object();
    // An object counts as assigned only if its data exists and, for the Host kind, it still holds
    // a host pointer.
    return Value(o && (o->kind != ObjectData::Host || o->host));
}

Value fVarIsNull(Exec&, A a, int)
{
    return Value(a[0].type() == VType::Null);
}

Value fVarIsEmpty(Exec&, A a, int)
{
    return Value(a[0].type() == VType::Empty);
}

Value fPrint(Exec& ex, A a, int n)
{
    QString line;
    // Arguments are joined with no separator; the line is only emitted when ex.q is set and is
    // otherwise dropped.
    for (int k = 0; k < n; ++k)
        line += str(a[k]);
    if (ex.q)
        emit ex.q->output(line);
    return Value();
}

Value fAbort(Exec& ex, A, int)
{
    // Reports EAbort through ex.fail, the same route used for the conversion errors above.
    ex.fail(nullptr, QStringLiteral("Operation aborted"), QStringLiteral("EAbort"));
}

Value fExceptionMessage(Exec& ex, A, int)
{
    // Text of the innermost exception currently being handled; outside any handler the result is
    // an empty string.
    return ex.handling.empty() ? Value(QString()) : Value(toText(ex.handling.back()));
}

// Names are lower-case because findBuiltin is queried with lowered names. The two counts are the
// minimum and maximum argument numbers that the compiler checks when it resolves a call. Several
// names share one routine, such as ansiuppercase with fUpper and strtotime with fStrToDateTime.
const Builtin kBuiltins[] = {
    {"length", 1, 1, fLength, true, true},
    {"copy", 2, 3, fCopy, true, true},
    {"pos", 2, 2, fPos, true, true},
    {"uppercase", 1, 1, fUpper, true, true},
    {"lowercase", 1, 1, fLower, true, true},
    {"ansiuppercase", 1, 1, fUpper, true, true},
    {"ansilowercase", 1, 1, fLower, true, true},
    {"trim", 1, 1, fTrim, true, true},
    {"trimleft", 1, 1, fTrimLeft, true, true},
    {"trimright", 1, 1, fTrimRight, true, true},
    {"inttostr", 1, 1, fIntToStr, true, true},
    {"strtoint", 1, 1, fStrToInt, true, true},
    {"strtoint64", 1, 1, fStrToInt, true, true},
    {"strtointdef", 2, 2, fStrToIntDef, true, true},
    {"floattostr", 1, 1, fFloatToStr, true, true},
    {"strtofloat", 1, 1, fStrToFloat, true, true},
    {"strtofloatdef", 2, 2, fStrToFloatDef, true, true},
    {"inttohex", 1, 2, fIntToHex, true, true},
    {"chr", 1, 1, fChr, true, true},
    {"ord", 1, 1, fOrd, true, true},
    {"quotedstr", 1, 1, fQuotedStr, true, true},
    {"stringreplace", 3, 4, fStringReplace, true, true},
    {"stringofchar", 2, 2, fStringOfChar, false, true},
    {"comparetext", 2, 2, fCompareText, true, true},
    {"comparestr", 2, 2, fCompareStr, true, true},
    {"sametext", 2, 2, fSameText, true, true},
    {"vartostr", 1, 1, fVarToStr, true, true},
    {"booltostr", 1, 2, fBoolToStr, true, true},
    {"strtobool", 1, 1, fStrToBool, true, true},
    {"round", 1, 1, fRound, true, true},
    {"trunc", 1, 1, fTrunc, true, true},
    {"int", 1, 1, fInt, true, true},
    {"frac", 1, 1, fFrac, true, true},
    {"abs", 1, 1, fAbs, true, true},
    {"sqr", 1, 1, fSqr, true, true},
    {"sqrt", 1, 1, fSqrt, true, true},
    {"power", 2, 2, fPower, true, true},
    {"exp", 1, 1, fExp, true, true},
    {"ln", 1, 1, fLn, true, true},
    {"sin", 1, 1, fSin, true, true},
    {"cos", 1, 1, fCos, true, true},
    {"pi", 0, 0, fPi, true, true},
    {"odd", 1, 1, fOdd, true, true},
    {"succ", 1, 1, fSucc, true, true},
    {"pred", 1, 1, fPred, true, true},
    {"min", 2, 2, fMin, true, true},
    {"max", 2, 2, fMax, true, true},
    {"random", 0, 1, fRandom, false, true},
    {"randomize", 0, 0, fNoop, false, false},
    {"now", 0, 0, fNow, false, true},
    {"date", 0, 0, fDate, false, true},
    {"time", 0, 0, fTime, false, true},
    {"encodedate", 3, 3, fEncodeDate, true, true},
    {"encodetime", 4, 4, fEncodeTime, true, true},
    {"datetostr", 1, 1, fDateToStr, true, true},
    {"timetostr", 1, 1, fTimeToStr, true, true},
    {"datetimetostr", 1, 1, fDateTimeToStr, true, true},
    {"strtodate", 1, 1, fStrToDate, true, true},
    {"strtodatetime", 1, 1, fStrToDateTime, true, true},
    {"strtotime", 1, 1, fStrToDateTime, true, true},
    {"dayofweek", 1, 1, fDayOfWeek, true, true},
    {"incday", 1, 2, fIncDay, true, true},
    {"formatdatetime", 2, 2, fFormatDateTime, true, true},
    {"formatfloat", 2, 2, fFormatFloat, true, true},
    {"format", 2, 2, fFormat, true, true},
    {"assigned", 1, 1, fAssigned, true, true},
    {"varisnull", 1, 1, fVarIsNull, true, true},
    {"varisempty", 1, 1, fVarIsEmpty, true, true},
    {"print", 0, 16, fPrint, false, false},
    {"writeln", 0, 16, fPrint, false, false},
    {"showmessage", 1, 1, fPrint, false, false},
    {"abort", 0, 0, fAbort, false, false},
    {"inherited", 0, 0, fNoop, false, false},
    {"exceptionmessage", 0, 0, fExceptionMessage, false, true},
    {"freeandnil", 1, 1, fNoop, false, false},
};

} // namespace

bool builtinConstant(const QString& lowerName, Value* out)
{
    // rfReplaceAll and rfIgnoreCase match the bits tested in fStringReplace. The lookup expects a
    // lower-case name and leaves out untouched when the name is unknown.
    static const QHash<QString, Value> constants = {
        {QStringLiteral("rfreplaceall"), Value(qint64(1))},
        {QStringLiteral("rfignorecase"), Value(qint64(2))},
        {QStringLiteral("maxint"), Value(qint64(2147483647))},
        {QStringLiteral("crlf"), Value(QStringLiteral("\r\n"))},
    };
    auto it = constants.constFind(lowerName);
    if (it == constants.constEnd())
        return false;
    *out = it.value();
    return true;
}

const Builtin* findBuiltin(const QString& lowerName)
{
    // The index is built once, on the first call, and holds pointers into kBuiltins, which lives
    // for the whole program.
    static const QHash<QString, const Builtin*> index = [] {
        QHash<QString, const Builtin*> h;
        for (const Builtin& b : kBuiltins)
            h.insert(QLatin1String(b.name), &b);
        return h;
    }();
    // Unknown names give QHash::value's default, a null pointer.
    return index.value(lowerName);
}

} // namespace kjx::script
