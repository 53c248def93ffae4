/*
 * Parses, converts and formats lira amounts as 64-bit whole units, with no floating point.
 * ParseTurkishAmount scales a typed amount in Turkish writing to an integer and checks each
 * multiply and add for overflow. TlToKurus turns old lira into kuruş by dropping four digits with
 * rounding. FormatTurkishAmount writes an integer back out with dot-grouped thousands and a comma
 * before the decimals.
 */
#include "Redenomination.h"

#include <QStringList>

namespace {

bool digitsOnly(const QString& s)
{
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// The whole part without its thousands dots; empty when the dots do not
// stand between thousands.
std::optional<QString> wholeDigits(const QString& whole)
{
    // Examples: "1.234" gives "1234", and "1234" is a single group that passes as it is. "12.34"
    // fails because a later group is not three digits, and ".123" fails because the first group is
    // empty. "" passes as empty.
    const QStringList groups = whole.split(QLatin1Char('.'));
    for (int i = 0; i < groups.size(); ++i) {
        if (!digitsOnly(groups[i]) || (i > 0 && groups[i].size() != 3) ||
            (i == 0 && groups.size() > 1 && (groups[0].isEmpty() || groups[0].size() > 3)))
            return std::nullopt;
    }
    return groups.join(QString());
}

} // namespace

std::optional<qint64> ParseTurkishAmount(const QString& typed, int scale)
{
    QString t = typed;
    // Plain and non-breaking spaces are removed, so "1 234,5" reads as 1234,5.
    t.remove(QLatin1Char(' '));
    t.remove(QChar(0x00A0));
    bool negative = false;
    // Only one leading sign is taken off. A second sign then fails as a non-digit.
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.startsWith(QLatin1Char('-'));
        t.remove(0, 1);
    }
    QString whole = t, fraction;
    const int comma = t.indexOf(QLatin1Char(','));
    // A comma always marks the decimals. Without a comma, a single dot counts as a decimal point
    // only when the text is not valid thousands grouping: "2.5" splits into 2 and 5, while "2.500"
    // stays two thousand five hundred.
    if (comma >= 0) {
        whole = t.left(comma);
        fraction = t.mid(comma + 1);
    } else if (t.count(QLatin1Char('.')) == 1 && !wholeDigits(t)) {
        // "2.5": a decimal point, not a thousands separator.
        const int dot = t.indexOf(QLatin1Char('.'));
        whole = t.left(dot);
        fraction = t.mid(dot + 1);
    }
    const std::optional<QString> digits = wholeDigits(whole);
    // A digit is needed on at least one side, so "", "-" and "," are not amounts; ",5" and "5,"
    // are accepted.
    if (!digits || !digitsOnly(fraction) || (digits->isEmpty() && fraction.isEmpty()))
        return std::nullopt;
    qint64 value = 0;
    // Appends one decimal digit to value and returns false on overflow.
    auto push = [&value](QChar digit) {
        return !qMulOverflow(value, qint64(10), &value) &&
               !qAddOverflow(value, qint64(digit.unicode() - '0'), &value);
    };
    for (const QChar c : *digits)
        if (!push(c))
            return std::nullopt;
    // Fraction digits are taken up to scale and padded with zeros, so "2,5" with scale 2 gives
    // 250.
    for (int i = 0; i < scale; ++i)
        if (!push(i < fraction.size() ? fraction[i] : QLatin1Char('0')))
            return std::nullopt;
    // Half away from zero on the first digit that is dropped.
    if (fraction.size() > scale && fraction[scale] >= QLatin1Char('5') &&
        qAddOverflow(value, qint64(1), &value))
        return std::nullopt;
    // The sign is applied last, to the magnitude built above. Example "-1,235" with scale 2: 123,
    // then the dropped 5 rounds it to 124, so the result is -124.
    return negative ? -value : value;
}

qint64 TlToKurus(qint64 tl)
{
    // The magnitude of a negative amount is rounded, so -1,235,000 TL is
    // -1.24 YTL as 1,235,000 TL is 1.24 (no overflow: |INT64_MIN| / 10,000
    // is computed on the unsigned value).
    const quint64 magnitude = tl < 0 ? 0 - quint64(tl) : quint64(tl);
    // Example 1,234,999: 123 with a rest of 4,999 stays 123 kuruş, while 1,235,000 rounds up to
    // 124.
    const quint64 rest = magnitude % 10000;
    const quint64 kurus = magnitude / 10000 + (rest >= 5000 ? 1 : 0);
    return tl < 0 ? -qint64(kurus) : qint64(kurus);
}

QString FormatTurkishAmount(qint64 units, int decimals)
{
    const bool negative = units < 0;
    // The magnitude is taken as unsigned so that INT64_MIN can be negated.
    const quint64 magnitude = negative ? 0 - quint64(units) : quint64(units);
    quint64 divisor = 1;
    // The divisor is 10^decimals, the number of implied decimal places in units.
    for (int i = 0; i < decimals; ++i)
        divisor *= 10;
    const QString whole = QString::number(magnitude / divisor);
    QString grouped;
    // A dot goes before each digit that starts a three-digit group counted from the right, so
    // "1234567" becomes "1.234.567".
    for (int i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0)
            grouped += QLatin1Char('.');
        grouped += whole[i];
    }
    // The fraction is padded with zeros to `decimals` digits and then its trailing zeros are cut.
    // Example: 120050 with 2 decimals gives "1.200,5".
    QString fraction =
        decimals > 0
            ? QString::number(magnitude % divisor).rightJustified(decimals, QLatin1Char('0'))
            : QString();
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    QString text = grouped;
    if (!fraction.isEmpty())
        text += QLatin1Char(',') + fraction;
    // Zero gets no minus sign.
    return negative && magnitude != 0 ? QLatin1Char('-') + text : text;
}
