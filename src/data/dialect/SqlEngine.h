#pragma once

#include <QString>

// The database engines a connection can run on. The framework composes SQL
// Server text; the desktop database and PostgreSQL get it translated.
enum class SqlEngine
{
    SQLite,
    PostgreSQL,
    MSSQL
};

// "sqlite", "postgresql", "mssql" (as written in Database.Ini).
QString sqlEngineName(SqlEngine engine);
// Unknown or empty names give `fallback`.
SqlEngine sqlEngineFromName(const QString& name, SqlEngine fallback);
// The Qt SQL driver that serves an engine.
QString sqlDriverName(SqlEngine engine);
