/*
 * Drops invisible characters and digit separators from a caller identity, then keeps the rest only
 * if it forms a dialable number.
 */
#include "CallerNumber.h"

#include <QRegularExpression>

QString dialableCallerNumber(const QString& identity)
{
    QString number;
    number.reserve(identity.size());
    for (const QChar c : identity) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            continue;
        // Blanks and the visual separators of RFC 3966 only group the digits.
        if (c.isSpace() || c == u'-' || c == u'.' || c == u'(' || c == u')')
            continue;
        number.append(c);
    }
    // Built once from MaxDialableDigits. Example: "+90 (212) 555-01.23" cleans to "+902125550123"
    // and matches; "anonymous", empty input or 21 digits yield the empty text.
    static const QRegularExpression dialable(
        QStringLiteral("^\\+?[0-9*#]{1,%1}$").arg(MaxDialableDigits));
    return dialable.match(number).hasMatch() ? number : QString();
}
