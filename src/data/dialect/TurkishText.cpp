#include "TurkishText.h"

#include <algorithm>

QString TurkishLower(const QString& text)
{
    QString r = text;
    for (QChar& c : r) {
        if (c == QLatin1Char('I'))
            c = QChar(0x0131);
        else if (c == QChar(0x0130))
            c = QLatin1Char('i');
    }
    return r.toLower();
}

namespace {

// The rank of a lower-case letter in the Turkish alphabet, after every
// character below it in Unicode that is no letter (digits, signs); other
// letters follow the alphabet in code order.
uint turkishRank(QChar c)
{
    static const QString alphabet = QStringLiteral("abcçdefgğhıijklmnoöpqrsştuüvwxyz");
    const qsizetype at = alphabet.indexOf(c);
    if (at >= 0)
        return 0x10000u + uint(at);
    if (c.isLetter())
        return 0x20000u + c.unicode();
    return c.unicode();
}

} // namespace

int CompareTurkish(const QString& a, const QString& b)
{
    const QString x = TurkishLower(a), y = TurkishLower(b);
    const qsizetype n = std::min(x.size(), y.size());
    for (qsizetype i = 0; i < n; ++i) {
        const uint rx = turkishRank(x.at(i)), ry = turkishRank(y.at(i));
        if (rx != ry)
            return rx < ry ? -1 : 1;
    }
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    // Equal but for case: at the first letter that differs, the lower-case
    // one comes first.
    for (qsizetype i = 0; i < n; ++i)
        if (a.at(i) != b.at(i))
            return a.at(i).isLower() ? -1 : 1;
    return 0;
}

QString TurkishCollateClause(SqlEngine engine)
{
    if (engine == SqlEngine::MSSQL)
        return {};
    return QStringLiteral(" COLLATE ") + QLatin1String(kTurkishCollation);
}
