/*
 * Finds a statement's own ORDER BY by first blanking every character inside quotes, brackets and
 * parentheses, then searching that copy with a keyword pattern. Because the copy keeps the
 * original's length, positions found in it cut the original text directly, which
 * WithoutTrailingOrderBy relies on.
 */
#include "SqlClauses.h"

#include <QRegularExpression>
#include <algorithm>

QString TopLevelSqlText(const QString& sql)
{
    QString out = sql;
    // quote holds the expected closing character while inside a literal or bracketed name; depth
    // counts open parentheses.
    QChar quote;
    int depth = 0;
    // Example: in "SELECT a FROM (SELECT b ORDER BY b) t ORDER BY a" only the outer ORDER BY stays
    // visible.
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        // Quotes are tracked at every depth, so a ")" inside a literal within parentheses does not
        // close them. A doubled quote as in 'it''s' closes and at once reopens, keeping the whole
        // literal blank.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            out[i] = QLatin1Char(' ');
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            out[i] = QLatin1Char(' ');
        } else if (c == QLatin1Char('[')) {
            quote = QLatin1Char(']');
            out[i] = QLatin1Char(' ');
        } else if (c == QLatin1Char('(')) {
            ++depth;
            out[i] = QLatin1Char(' ');
        } else if (c == QLatin1Char(')')) {
            // The clamp at zero stops a stray ")" from leaving depth negative.
            depth = std::max(0, depth - 1);
            out[i] = QLatin1Char(' ');
        } else if (depth > 0) {
            out[i] = QLatin1Char(' ');
        }
    }
    return out;
}

SqlClauseSpan LastTopLevelOrderBy(const QString& topLevelText)
{
    static const QRegularExpression orderBy(QStringLiteral("\\bORDER\\s+BY\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatch last;
    // Every match is walked and the last kept. \b stops words such as REORDER from matching.
    for (auto it = orderBy.globalMatch(topLevelText); it.hasNext();)
        last = it.next();
    if (!last.hasMatch())
        return {};
    return {last.capturedStart(), last.capturedEnd()};
}

QString WithoutTrailingOrderBy(const QString& sql)
{
    QString text = sql.trimmed();
    // Every closing ";" goes, with the spaces between them, so "SELECT a;; " ends as "SELECT a".
    while (text.endsWith(QLatin1Char(';')))
        text = text.chopped(1).trimmed();
    const QString top = TopLevelSqlText(text);
    const SqlClauseSpan last = LastTopLevelOrderBy(top);
    if (last.start < 0)
        return text;
    // Rows chosen by their order: without the ORDER BY other rows would
    // come out.
    static const QRegularExpression limits(QStringLiteral("\\b(LIMIT|OFFSET|FETCH|FOR)\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression topRows(QStringLiteral("^\\s*SELECT\\s+(DISTINCT\\s+)?TOP\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    // LIMIT, OFFSET, FETCH or FOR after the ORDER BY, or TOP at the start, keeps the statement
    // whole. Otherwise "SELECT a FROM t ORDER BY a" becomes "SELECT a FROM t".
    if (limits.match(top, last.end).hasMatch() || topRows.match(top).hasMatch())
        return text;
    return text.left(last.start).trimmed();
}

QString BracketedName(const QString& name)
{
    QString inner = name;
    // Example: "a]b" becomes "[a]]b]".
    inner.replace(QLatin1Char(']'), QLatin1String("]]"));
    return QLatin1Char('[') + inner + QLatin1Char(']');
}
