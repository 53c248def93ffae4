#pragma once

#include "SqlEngine.h"

#include <QString>

// Rewrites the SQL Server text the framework composes into what SQLite or
// PostgreSQL runs. Text inside string literals is never changed; a statement
// the translator does not understand comes back unchanged, so the engine
// reports its own error. MSSQL text is returned as given.
QString translateTsql(const QString& tsql, SqlEngine engine);

// A table name as written in T-SQL ("[dbo].[TAPILOG]", "dbo.[USER]", "LOG")
// reduced to the name the engine stores: brackets and the dbo schema dropped,
// and on PostgreSQL ASCII letters lower-cased (what unquoted names fold to).
QString engineTableName(const QString& tsqlName, SqlEngine engine);

// Shim function names the translator emits on SQLite.
inline constexpr const char* kSqliteRightFunction = "kjx_right";
inline constexpr const char* kSqliteLeftFunction = "kjx_left";
inline constexpr const char* kSqliteAddColumnFunction = "kjx_add_column";
