#pragma once

#include <QString>

// Reading a statement's own clauses, apart from what sub-queries, string
// literals and quoted names hold.

// The statement with what is quoted or bracketed, and what stands in
// parentheses, blanked out (same length), so that keywords found in it are
// the statement's own.
QString TopLevelSqlText(const QString& sql);

// The statement's own last ORDER BY, found in its top-level text (see
// above): where "ORDER" begins and "BY" ends, or -1 for both when there is
// none.
struct SqlClauseSpan
{
    qsizetype start = -1;
    qsizetype end = -1;
};
SqlClauseSpan LastTopLevelOrderBy(const QString& topLevelText);

// The statement ready to stand as a derived table: a closing ";" dropped,
// and its last ORDER BY cut when that orders the whole result and nothing
// follows it. An ORDER BY that chooses rows (with TOP, LIMIT, OFFSET or
// FETCH) stays, and so does one inside a sub-query, a literal or a name.
QString WithoutTrailingOrderBy(const QString& sql);

// A column name as a bracketed T-SQL name ("]" doubled), which the
// connection turns into the engine's own quoting.
QString BracketedName(const QString& name);
