/*
 * Builds the ADO connection string the settings describe and turns such a string back into the
 * parameters a Qt SQL connection needs. BuildConnectionString writes either a Jet string naming a
 * desktop file or a SQLOLEDB string naming a server. ParseConnectionString reads parts of that
 * string with ConnectionStringPart: a Jet string becomes a SQLite file path, and a SQLOLEDB string
 * becomes PostgreSQL parameters or a FreeTDS ODBC string for SQL Server. RedactSecret hides the
 * password in any text built from these values.
 */
#include "ConnectionString.h"

#include <QDir>
#include <QStringList>

QString BuildConnectionString(const DatabaseSettings& s, const QString& databaseName,
                              const QString& programFolder)
{
    // The folder and the file name are joined as they are, so the separator must come from
    // programFolder.
    if (!s.useSqlServer) {
        return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + programFolder +
               databaseName + QStringLiteral(";Persist Security Info=False");
    }
    // Both branches end with ";", so "Initial Catalog" follows passwordPart directly; with no
    // password the Password part is left out.
    const QString passwordPart = s.password.isEmpty()
                                     ? QStringLiteral(";Persist Security Info=False;")
                                     : QStringLiteral(";Password=") + s.password +
                                           QStringLiteral(";Persist Security Info=True;");
    return QStringLiteral("Provider=SQLOLEDB;User ID=") + s.loginName + passwordPart +
           QStringLiteral("Initial Catalog=") + databaseName + QStringLiteral(";") +
           QStringLiteral("Data Source=") + s.serverName;
}

// Gives the value of the first part whose trimmed name matches, untrimmed, or a null string when
// none does. Example: "Provider=SQLOLEDB;User ID=SA;" with "user id" gives "SA".
QString ConnectionStringPart(const QString& ado, const QString& name)
{
    // Values are not quoted in the strings this program builds; a password
    // containing ";" cannot be expressed in them, as with ADO itself.
    const QStringList parts = ado.split(QLatin1Char(';'));
    for (const QString& p : parts) {
        const int eq = p.indexOf(QLatin1Char('='));
        // Pieces without "=" are skipped, such as the empty piece after a trailing ";".
        if (eq < 0)
            continue;
        if (p.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return p.mid(eq + 1);
    }
    return {};
}

namespace {

// Examples: "srv,1433" and "srv:1433" both give host "srv" and port 1433; "::1" has two colons and
// stays whole; a port of -1 means none was given.
void splitHostPort(const QString& server, QString* host, int* port)
{
    QString h = server.trimmed();
    *port = -1;
    // "host,port" is SQL Server's form; "host:port" is accepted too.
    int sep = h.lastIndexOf(QLatin1Char(','));
    if (sep < 0 && h.count(QLatin1Char(':')) == 1)
        sep = h.indexOf(QLatin1Char(':'));
    // A separator in first place, or one followed by no number, leaves the whole trimmed text as
    // the host.
    if (sep > 0) {
        bool ok = false;
        const int p = h.mid(sep + 1).trimmed().toInt(&ok);
        if (ok) {
            *port = p;
            h = h.left(sep).trimmed();
        }
    }
    *host = h;
}

// ODBC attribute values in braces so that ";" or "}" inside them cannot
// start a new attribute.
QString odbcValue(const QString& v)
{
    QString e = v;
    // Example: "a}b" becomes "{a}}b}".
    e.replace(QLatin1String("}"), QLatin1String("}}"));
    return QLatin1Char('{') + e + QLatin1Char('}');
}

} // namespace

QtConnectionParams ParseConnectionString(const QString& ado, SqlEngine serverEngine,
                                         int connectTimeoutSeconds)
{
    QtConnectionParams p;
    const QString provider = ConnectionStringPart(ado, QStringLiteral("Provider"));
    const QString source = ConnectionStringPart(ado, QStringLiteral("Data Source"));
    // A Jet string means the desktop file, now read with SQLite. Backslashes become slashes before
    // cleanPath so that Windows-style paths resolve; the busy timeout is in milliseconds, so 45
    // seconds gives 45000.
    if (provider.startsWith(QLatin1String("Microsoft.Jet"), Qt::CaseInsensitive)) {
        p.engine = SqlEngine::SQLite;
        p.driver = sqlDriverName(p.engine);
        QString file = source;
        file.replace(QLatin1Char('\\'), QLatin1Char('/'));
        p.databaseName = QDir::cleanPath(file);
        p.options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(connectTimeoutSeconds * 1000);
        p.valid = !source.isEmpty();
        if (!p.valid)
            p.error = QStringLiteral("The connection names no database file.");
        return p;
    }
    if (!provider.startsWith(QLatin1String("SQLOLEDB"), Qt::CaseInsensitive)) {
        p.error = QStringLiteral("Unknown database provider \"%1\".").arg(provider);
        return p;
    }
    // SQLite cannot serve a server connection, so that choice falls back to SQL Server.
    p.engine = serverEngine == SqlEngine::SQLite ? SqlEngine::MSSQL : serverEngine;
    p.driver = sqlDriverName(p.engine);
    splitHostPort(source, &p.host, &p.port);
    p.userName = ConnectionStringPart(ado, QStringLiteral("User ID"));
    p.password = ConnectionStringPart(ado, QStringLiteral("Password"));
    const QString catalog = ConnectionStringPart(ado, QStringLiteral("Initial Catalog"));
    if (p.engine == SqlEngine::PostgreSQL) {
        // Lower case, as PostgreSQL folds unquoted names.
        p.databaseName = catalog.toLower();
        p.options = QStringLiteral("connect_timeout=%1").arg(connectTimeoutSeconds);
    } else {
        // SQL Server through unixODBC and FreeTDS; the whole connection goes
        // into the ODBC string, as QODBC expects.
        QString odbc = QStringLiteral("DRIVER={FreeTDS};SERVER=") + odbcValue(p.host);
        // A port is written only when splitHostPort found a number.
        if (p.port > 0)
            odbc += QStringLiteral(";PORT=%1").arg(p.port);
        odbc += QStringLiteral(";DATABASE=") + odbcValue(catalog) + QStringLiteral(";UID=") +
                odbcValue(p.userName) + QStringLiteral(";PWD=") + odbcValue(p.password) +
                QStringLiteral(";TDS_Version=7.4;ClientCharset=UTF-8;");
        p.databaseName = odbc;
        p.options = QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(connectTimeoutSeconds);
    }
    // Only the host decides validity; an empty catalog or user still passes.
    p.valid = !p.host.isEmpty();
    if (!p.valid)
        p.error = QStringLiteral("The connection names no server.");
    return p;
}

QString RedactSecret(QString text, const QString& secret)
{
    // An empty secret leaves the text as it is.
    if (secret.size() >= 1)
        text.replace(secret, QStringLiteral("********"));
    return text;
}
