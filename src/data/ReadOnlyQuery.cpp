#include "ReadOnlyQuery.h"

#include <QStringList>
#include <algorithm>

namespace {

// The code of a statement as its engine reads it: the words (upper case)
// outside strings, quoted names and comments, the first token, whether
// anything but blanks and comments follows a ";", and whether something was
// met that the reading cannot be sure of.
struct CodeScan
{
    QStringList words;
    bool firstIsWord = false;
    bool secondStatement = false;
    bool uncertain = false;
};

bool isAt(const QString& s, qsizetype i, char c)
{
    return i < s.size() && s.at(i) == QLatin1Char(c);
}

bool wordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') ||
           c == QLatin1Char('@') || c == QLatin1Char('#');
}

CodeScan scanCode(const QString& sql, SqlEngine engine)
{
    const bool pg = engine == SqlEngine::PostgreSQL;
    // SQL Server and PostgreSQL nest block comments, SQLite does not.
    const bool nestedComments = engine != SqlEngine::SQLite;
    // [names] are quoted names on SQL Server and SQLite, array subscripts
    // on PostgreSQL.
    const bool bracketNames = !pg;
    CodeScan out;
    bool sawToken = false;
    bool afterSemicolon = false;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('-') && isAt(sql, i + 1, '-')) {
            i = sql.indexOf(QLatin1Char('\n'), i);
            if (i < 0)
                i = n;
            continue;
        }
        if (c == QLatin1Char('/') && isAt(sql, i + 1, '*')) {
            int depth = 1;
            i += 2;
            while (i < n && depth > 0) {
                if (sql.at(i) == QLatin1Char('*') && isAt(sql, i + 1, '/')) {
                    --depth;
                    i += 2;
                } else if (nestedComments && sql.at(i) == QLatin1Char('/') &&
                           isAt(sql, i + 1, '*')) {
                    ++depth;
                    i += 2;
                } else {
                    ++i;
                }
            }
            out.uncertain |= depth > 0;
            continue;
        }
        if (afterSemicolon)
            out.secondStatement = true;
        const bool first = !sawToken;
        sawToken = true;
        if (c == QLatin1Char(';')) {
            afterSemicolon = true;
            ++i;
            continue;
        }
        QChar close;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            close = c;
        else if (c == QLatin1Char('`') && engine == SqlEngine::SQLite)
            close = c;
        else if (c == QLatin1Char('[') && bracketNames)
            close = QLatin1Char(']');
        if (!close.isNull()) {
            // A doubled closing character stands for itself, except in
            // SQLite's [names].
            const bool doubled = close != QLatin1Char(']') || engine == SqlEngine::MSSQL;
            ++i;
            for (;;) {
                if (i >= n) {
                    out.uncertain = true;
                    break;
                }
                const QChar d = sql.at(i);
                // PostgreSQL reads a backslash in E'...' (and in every
                // string when standard_conforming_strings is off) as an
                // escape.
                if (pg && close == QLatin1Char('\'') && d == QLatin1Char('\\'))
                    out.uncertain = true;
                if (d == close) {
                    if (doubled && i + 1 < n && sql.at(i + 1) == close) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            continue;
        }
        if (wordChar(c) && !c.isDigit() && c != QLatin1Char('$')) {
            const qsizetype start = i;
            while (i < n && wordChar(sql.at(i)))
                ++i;
            out.words << sql.mid(start, i - start).toUpper();
            out.firstIsWord |= first;
            continue;
        }
        // A dollar quote ($$...$$, $tag$...$tag$) on PostgreSQL.
        if (pg && c == QLatin1Char('$'))
            out.uncertain = true;
        ++i;
    }
    return out;
}

// Words that begin a statement which changes something, or reach past the
// query into another server or a new table. T-SQL runs "SELECT 1 DELETE
// FROM X" as two statements, so on SQL Server they may stand nowhere.
bool changesSomething(const QString& word)
{
    static const QStringList words = {
        QStringLiteral("INSERT"),
        QStringLiteral("UPDATE"),
        QStringLiteral("DELETE"),
        QStringLiteral("MERGE"),
        QStringLiteral("EXEC"),
        QStringLiteral("EXECUTE"),
        QStringLiteral("DROP"),
        QStringLiteral("CREATE"),
        QStringLiteral("ALTER"),
        QStringLiteral("TRUNCATE"),
        QStringLiteral("GRANT"),
        QStringLiteral("REVOKE"),
        QStringLiteral("DENY"),
        QStringLiteral("BACKUP"),
        QStringLiteral("RESTORE"),
        QStringLiteral("DBCC"),
        QStringLiteral("KILL"),
        QStringLiteral("SHUTDOWN"),
        QStringLiteral("BULK"),
        QStringLiteral("USE"),
        QStringLiteral("SET"),
        QStringLiteral("DECLARE"),
        QStringLiteral("BEGIN"),
        QStringLiteral("COMMIT"),
        QStringLiteral("ROLLBACK"),
        QStringLiteral("SAVE"),
        QStringLiteral("WAITFOR"),
        QStringLiteral("RECONFIGURE"),
        QStringLiteral("CHECKPOINT"),
        QStringLiteral("OPEN"),
        QStringLiteral("FETCH"),
        QStringLiteral("CLOSE"),
        QStringLiteral("DEALLOCATE"),
        QStringLiteral("ENABLE"),
        QStringLiteral("DISABLE"),
        QStringLiteral("UPDATETEXT"),
        QStringLiteral("WRITETEXT"),
        QStringLiteral("SETUSER"),
        QStringLiteral("REVERT"),
        QStringLiteral("INTO"),
        QStringLiteral("OPENQUERY"),
        QStringLiteral("OPENROWSET"),
        QStringLiteral("OPENDATASOURCE"),
    };
    return words.contains(word);
}

QString shortened(const QString& sql)
{
    const QString t = sql.simplified();
    return t.size() > 200 ? t.left(200) + QStringLiteral("…") : t;
}

} // namespace

QString ReadOnlyRefusalText()
{
    return QStringLiteral("Sadece okuyan tek bir SELECT sorgusu çalıştırılabilir");
}

QString ReadOnlyRefusal(const QString& sql)
{
    return ReadOnlyRefusalText() + QStringLiteral(" : ") + shortened(sql);
}

bool IsSingleQuery(const QString& sent, SqlEngine engine)
{
    const CodeScan scan = scanCode(sent, engine);
    if (scan.uncertain || scan.secondStatement || !scan.firstIsWord)
        return false;
    const QString first = scan.words.value(0);
    // Where the engine refuses writes, a query may begin with its common
    // table expressions; SQL Server runs whatever follows them.
    if (engine != SqlEngine::MSSQL)
        return first == QLatin1String("SELECT") || first == QLatin1String("WITH");
    if (first != QLatin1String("SELECT"))
        return false;
    return std::none_of(scan.words.cbegin(), scan.words.cend(), changesSomething);
}
