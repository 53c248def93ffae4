/*
 * Maps SqlEngine to its configuration name and to the Qt driver that serves it, and parses the
 * name back. The parser also accepts aliases and the driver names in any case, so a name written
 * by sqlEngineName always reads back as the same engine.
 */
#include "SqlEngine.h"

QString sqlEngineName(SqlEngine engine)
{
    switch (engine) {
    case SqlEngine::SQLite:
        return QStringLiteral("sqlite");
    case SqlEngine::PostgreSQL:
        return QStringLiteral("postgresql");
    case SqlEngine::MSSQL:
        return QStringLiteral("mssql");
    }
    return {};
}

SqlEngine sqlEngineFromName(const QString& name, SqlEngine fallback)
{
    // " QPSQL " becomes "qpsql" and gives PostgreSQL. "oracle" or an empty name gives the
    // fallback.
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("sqlite") || n == QLatin1String("qsqlite"))
        return SqlEngine::SQLite;
    if (n == QLatin1String("postgresql") || n == QLatin1String("postgres") ||
        n == QLatin1String("pg") || n == QLatin1String("qpsql"))
        return SqlEngine::PostgreSQL;
    if (n == QLatin1String("mssql") || n == QLatin1String("sqlserver") ||
        n == QLatin1String("qodbc"))
        return SqlEngine::MSSQL;
    return fallback;
}

QString sqlDriverName(SqlEngine engine)
{
    switch (engine) {
    case SqlEngine::SQLite:
        return QStringLiteral("QSQLITE");
    case SqlEngine::PostgreSQL:
        return QStringLiteral("QPSQL");
    case SqlEngine::MSSQL:
        return QStringLiteral("QODBC");
    }
    return {};
}
