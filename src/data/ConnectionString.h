#pragma once

#include "SqlEngine.h"

#include <QString>

// What the framework knows about where its database is, filled from
// Database.Ini or the command line (LoadDatabaseSettings).
struct DatabaseSettings
{
    // Server mode (SQL Server or PostgreSQL) rather than the desktop database.
    bool useSqlServer = true;
    // Which engine serves server mode: "SQL Server Params" / "Engine".
    SqlEngine serverEngine = SqlEngine::MSSQL;
    QString serverName;
    QString password;
    QString loginName = QStringLiteral("SA");
    QString databaseName;
    // Desktop database file, relative to the program folder (may use "\").
    QString databaseFile;
    bool programDateFollowsNightAudit = true;
};

// The ADO connection string of the settings, exactly as the product family
// writes it ("Provider=SQLOLEDB;User ID=...;...Data Source=server").
// `programFolder` ends with a separator.
QString BuildConnectionString(const DatabaseSettings& s, const QString& databaseName,
                              const QString& programFolder);

// The Qt SQL form of an ADO connection string.
struct QtConnectionParams
{
    SqlEngine engine = SqlEngine::SQLite;
    QString driver;
    QString host;
    int port = -1;
    QString databaseName; // file path for SQLite, ODBC string for SQL Server
    QString userName;
    QString password;
    QString options;
    bool valid = false;
    QString error;
};

// Parses `ado`; `serverEngine` says which engine a SQLOLEDB string means
// here. `connectTimeoutSeconds` goes into the driver options.
QtConnectionParams ParseConnectionString(const QString& ado, SqlEngine serverEngine,
                                         int connectTimeoutSeconds = 45);

// The value of one "Name=value" part of an ADO string (case-insensitive name).
QString ConnectionStringPart(const QString& ado, const QString& name);

// `text` with every occurrence of the connection's password replaced, for
// anything that may reach a log, a message or an error text.
QString RedactSecret(QString text, const QString& secret);
