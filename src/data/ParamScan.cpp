/*
 * Copies the command text into sql in one pass. Each ":name" outside quotes and brackets becomes
 * "?", and the names are collected in order of appearance.
 */
#include "ParamScan.h"

ParamScan scanParameters(const QString& text)
{
    ParamScan r;
    r.sql.reserve(text.size());
    const int n = text.size();
    QChar quote;
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        // Inside a quote, characters are copied until the closing one. An escaped '' closes the
        // quote and reopens it at once.
        if (!quote.isNull()) {
            r.sql += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            r.sql += c;
            continue;
        }
        if (c == QLatin1Char('[')) {
            quote = QLatin1Char(']');
            r.sql += c;
            continue;
        }
        // "a::int" is skipped because the second colon follows a colon. "12:30" is skipped because
        // a digit follows.
        if (c == QLatin1Char(':') && i + 1 < n &&
            (text.at(i + 1).isLetter() || text.at(i + 1) == QLatin1Char('_')) &&
            (i == 0 ||
             (text.at(i - 1) != QLatin1Char(':') && !text.at(i - 1).isLetterOrNumber()))) {
            int j = i + 1;
            while (j < n && (text.at(j).isLetterOrNumber() || text.at(j) == QLatin1Char('_')))
                ++j;
            r.names << text.mid(i + 1, j - i - 1);
            r.sql += QLatin1Char('?');
            i = j - 1;
            continue;
        }
        r.sql += c;
    }
    return r;
}
