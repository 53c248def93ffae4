/*
 * Creates, lists, checks and selects company databases: SQLite files in the program's DB folder,
 * or databases on a SQL Server or PostgreSQL server. Catalogue queries go through
 * CatalogueSession, a short-lived Qt connection to the server's master or postgres database.
 * Creation scripts run on a TOrvanixDB connection in RunCreationScript, which counts batches and
 * failures. SelectCompanyDatabase first proves that the choice opens and then writes it to the
 * database ini. SwitchWorkingDatabase closes the shared connections, reloads those settings and
 * reruns the startup sequence on the new database.
 */
#include "CompanyDatabase.h"

#include "DatabaseName.h"
#include "DatabaseSwitch.h"
#include "KjxError.h"
#include "LoginState.h"
#include "Logs.h"
#include "Messages.h"
#include "ProgramFolder.h"
#include "SecretBox.h"
#include "SettingsStore.h"
#include "SqlLiterals.h"
#include "SqlTranslator.h"
#include "StartupSequence.h"
#include "TFSDM.h"
#include "TOrvanixDB.h"
#include "Translation.h"
#include "UiServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {

// Ini section holding the server engine, server name, database name, login and protected password.
const QString kServerParams = QStringLiteral("SQL Server Params");

QString text(const char* turkish, const char* english)
{
    // The Turkish or English text is chosen by the system language and then passed through
    // TranslateText.
    return TranslateText(IsTurkishSystem() ? QString::fromUtf8(turkish)
                                           : QString::fromUtf8(english));
}

// The server's own maintenance databases, never a company's.
bool isSystemDatabase(const QString& name, SqlEngine engine)
{
    static const QStringList mssql = {QStringLiteral("MASTER"), QStringLiteral("MODEL"),
                                      QStringLiteral("MSDB"), QStringLiteral("TEMPDB"),
                                      QStringLiteral("PUBS")};
    static const QStringList postgres = {QStringLiteral("POSTGRES"), QStringLiteral("TEMPLATE0"),
                                         QStringLiteral("TEMPLATE1")};
    const QString upper = name.toUpper();
    // The comparison ignores letter case, and the setup database is excluded on both engines.
    return (engine == SqlEngine::PostgreSQL ? postgres : mssql).contains(upper) ||
           upper == TFSDM::SetupDatabaseName().toUpper();
}

// A connection to the server's catalogue that installs nothing in it. On
// PostgreSQL the program's own connection would create its functions in the
// maintenance database (or fail for a login that may not); its list of
// databases reads the same from there without them.
class CatalogueSession
{
public:
    explicit CatalogueSession(const DatabaseSettings& s)
        : m_name(QStringLiteral("catalogue_") + QUuid::createUuid().toString(QUuid::Id128))
    {
        const QString catalogue = s.serverEngine == SqlEngine::PostgreSQL
                                      ? QStringLiteral("postgres")
                                      : QStringLiteral("master");
        const QtConnectionParams p =
            ParseConnectionString(BuildConnectionString(s, catalogue, ProgramFolder::path()),
                                  s.serverEngine, kCompanyConnectTimeout);
        // A connection string that does not parse leaves its error for require() and opens
        // nothing.
        if (!p.valid) {
            m_error = p.error;
            return;
        }
        QSqlDatabase db = QSqlDatabase::addDatabase(p.driver, m_name);
        db.setDatabaseName(p.databaseName);
        db.setHostName(p.host);
        if (p.port > 0)
            db.setPort(p.port);
        db.setUserName(p.userName);
        db.setPassword(p.password);
        db.setConnectOptions(p.options);
        // A failed open is also kept for require(), with the password removed from the server's
        // text.
        if (!db.open())
            m_error = RedactSecret(db.lastError().text(), s.password);
        m_password = s.password;
    }
    ~CatalogueSession()
    {
        // The connection is closed and removed by name. Copying is deleted, so two objects never
        // remove the same connection.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    CatalogueSession(const CatalogueSession&) = delete;
    CatalogueSession& operator=(const CatalogueSession&) = delete;

    // Throws the server's message when the session did not open.
    void require() const
    {
        if (!m_error.isEmpty())
            throw KjxError(m_error);
    }
    // The first column of every row; throws the server's message.
    QStringList column(const QString& sql) const
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        if (!q.exec(sql))
            throw KjxError(RedactSecret(q.lastError().text(), m_password));
        QStringList values;
        while (q.next())
            values << q.value(0).toString().trimmed();
        return values;
    }
    // Unlike column(), this returns the error instead of throwing, so the caller can inspect its
    // native code.
    QSqlError exec(const QString& sql) const
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        q.exec(sql);
        return q.lastError();
    }

private:
    QString m_name;
    QString m_error;
    QString m_password;
};

QString pgName(const QString& name)
{
    return engineTableName(name, SqlEngine::PostgreSQL);
}

QString existenceStatement(const DatabaseSettings& s, const QString& name)
{
    // The PostgreSQL name goes through pgName, as CREATE DATABASE does, so the check finds the
    // name that creation made.
    if (s.serverEngine == SqlEngine::PostgreSQL)
        return QStringLiteral("SELECT datname FROM pg_database WHERE datname=") +
               QuoteSql(pgName(name));
    return QStringLiteral("SELECT * FROM master.dbo.sysdatabases WHERE name=") + QuoteSql(name);
}

// The engine's creation script: the program folder's copy (which an
// installation may have extended), else the bundled one.
QString creationScript(SqlEngine engine)
{
    const QString engineName = sqlEngineName(engine);
    // The folder path is joined directly with the engine name, giving DB<engine>/dbscript.sql.
    QFile f(ProgramFolder::folder(QStringLiteral("DB")) + engineName +
            QStringLiteral("/dbscript.sql"));
    if (f.open(QIODevice::ReadOnly))
        return QString::fromUtf8(f.readAll());
    return ProgramFolder::bundledSchemaScript(engineName);
}

// A connection of the program's own kind to a company database.
void openCompanyConnection(TOrvanixDB& db, const DatabaseSettings& s, const QString& database)
{
    db.setServerEngine(s.serverEngine);
    db.setConnectionTimeout(kCompanyConnectTimeout);
    db.setConnectionString(BuildConnectionString(s, database, ProgramFolder::path()));
    QString error;
    if (!db.open(&error))
        throw KjxError(error);
}

bool isPermissionDenied(const QSqlError& e, SqlEngine engine)
{
    // PostgreSQL's insufficient_privilege; SQL Server's CREATE DATABASE
    // permission denied.
    return engine == SqlEngine::PostgreSQL ? e.nativeErrorCode() == QLatin1String("42501")
                                           : e.nativeErrorCode() == QLatin1String("262");
}

CompanyCreation createOnPostgres(const DatabaseSettings& s, const QString& name)
{
    CompanyCreation result;
    {
        // The catalogue session lives only in this block, so its connection is gone before the new
        // database is opened.
        CatalogueSession catalogue(s);
        catalogue.require();
        const QSqlError e = catalogue.exec(QStringLiteral("CREATE DATABASE ") + pgName(name));
        if (e.isValid()) {
            // A refused creation names the login, followed by the server's own message.
            if (isPermissionDenied(e, s.serverEngine))
                throw KjxError(text("%1 kullanıcısının bu sunucuda veritabanı yaratma yetkisi "
                                    "yok.",
                                    "The login %1 may not create databases on this server.")
                                   .arg(s.loginName) +
                               QLatin1Char('\n') + RedactSecret(e.text(), s.password));
            throw KjxError(RedactSecret(e.text(), s.password));
        }
    }
    TOrvanixDB db(QStringLiteral("DBCreate"));
    openCompanyConnection(db, s, name);
    QList<SqlBatch> batches;
    for (const QString& statement : ScriptStatements(creationScript(SqlEngine::PostgreSQL)))
        batches.append({statement, 0, 0});
    const ScriptRun run = RunCreationScript(db, batches);
    db.close();
    result.batches = run.batches;
    result.failedBatches = run.failed;
    result.firstError = run.firstError;
    return result;
}

CompanyCreation createOnSqlServer(const DatabaseSettings& s, const QString& name)
{
    CompanyCreation result;
    TOrvanixDB master(QStringLiteral("DBMaster"));
    // The SQL Server script creates the database itself, so it runs on a connection to master.
    openCompanyConnection(master, s, QStringLiteral("master"));
    QString dataFolder = ProgramFolder::folder(QStringLiteral("DBSQL"));
    // Drops the folder's closing separator before the folder replaces DATADIR in the script.
    dataFolder.chop(1);
    const ScriptRun run =
        RunCreationScript(master, CompanyScriptBatches(creationScript(SqlEngine::MSSQL), name,
                                                       QDir::toNativeSeparators(dataFolder)));
    master.close();
    result.batches = run.batches;
    result.failedBatches = run.failed;
    result.firstError = run.firstError;
    return result;
}

void writeIni(const QString& section, const QString& key, const QString& value)
{
    WriteDatabaseIni(section, key, value);
}

} // namespace

QString CheckedCompanyName(const QString& typed)
{
    // The name is trimmed first, so "  Firma1 " becomes "Firma1" before the naming rule is
    // applied.
    const QString name = typed.trimmed();
    if (name.isEmpty())
        throw KjxError(TranslateText(QStringLiteral("Please Enter New Database Name")));
    if (!IsPlainDatabaseName(name))
        throw KjxError(
            text("Veritabanı adı bir harfle başlamalı ve yalnız harf, rakam ve _ içermelidir "
                 "(boşluk veya noktalama işareti olmamalıdır): ",
                 "A database name begins with a letter and holds only letters, digits and _ "
                 "(no blanks or punctuation): ") +
            name);
    return name;
}

QStringList DesktopCompanyFiles()
{
    QDir dir(ProgramFolder::folder(QStringLiteral("DB")));
    QStringList files;
    // Only .db files whose base name passes the naming rule are listed, in name order; "Firma1.db"
    // is listed, "my firm.db" is not.
    for (const QFileInfo& f : dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        if (f.suffix().compare(QLatin1String("db"), Qt::CaseInsensitive) == 0 &&
            IsPlainDatabaseName(f.completeBaseName()))
            files << f.fileName();
    }
    return files;
}

QString CreateDesktopCompany(const QString& typed)
{
    const QString name = CheckedCompanyName(typed);
    const QString folder = ProgramFolder::folder(QStringLiteral("DB"));
    const QString fileName = name + QStringLiteral(".db");
    // Another letter case is the same company to the operator (and to a
    // Windows share of the folder).
    for (const QString& existing :
         QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        if (existing.compare(fileName, Qt::CaseInsensitive) == 0)
            throw KjxError(name + QLatin1Char(' ') +
                           TranslateText(QStringLiteral("Kodlu Database Zaten Var !")));
    }
    QString error;
    if (!CreateDesktopDatabase(folder + fileName, false, &error, false))
        throw KjxError(error);
    return fileName;
}

DatabaseSettings CompanySettings(SqlEngine engine, const QString& server, const QString& login,
                                 const QString& password, const QString& database)
{
    DatabaseSettings s;
    // For SQLite, useSqlServer is false and serverEngine stays MSSQL; only the file path under DB
    // is set, and the server fields stay empty.
    s.useSqlServer = engine != SqlEngine::SQLite;
    s.serverEngine = s.useSqlServer ? engine : SqlEngine::MSSQL;
    if (s.useSqlServer) {
        s.serverName = server.trimmed();
        s.loginName = login.trimmed();
        s.password = password;
        s.databaseName = database;
    } else {
        s.databaseFile = QStringLiteral("DB\\") + database;
    }
    return s;
}

QString ServerDatabasesStatement()
{
    return QStringLiteral("SELECT TOP 1000 name FROM sysdatabases WHERE name NOT IN "
                          "('MASTER','MODEL','MSDB','TEMPDB','PUBS','TEMPDB')");
}

QStringList ListServerDatabases(const DatabaseSettings& s)
{
    CatalogueSession catalogue(s);
    catalogue.require();
    // PostgreSQL skips templates and databases that refuse connections. Both engines stop at 1000
    // names before the system filter runs.
    const QStringList all = catalogue.column(
        s.serverEngine == SqlEngine::PostgreSQL
            ? QStringLiteral("SELECT datname FROM pg_database WHERE NOT datistemplate AND "
                             "datallowconn ORDER BY datname LIMIT 1000")
            : ServerDatabasesStatement());
    QStringList names;
    for (const QString& name : all)
        if (!isSystemDatabase(name, s.serverEngine))
            names << name;
    return names;
}

bool ServerDatabaseExists(const DatabaseSettings& s, const QString& name)
{
    CatalogueSession catalogue(s);
    catalogue.require();
    // Exactly one matching row counts as existing.
    return catalogue.column(existenceStatement(s, name)).size() == 1;
}

QList<SqlBatch> CompanyScriptBatches(const QString& scriptText, const QString& name,
                                     const QString& dataFolder)
{
    QString script = scriptText;
    // Every occurrence of OTELADI becomes the company name, and every occurrence of DATADIR
    // becomes the data folder.
    script.replace(QStringLiteral("OTELADI"), name);
    script.replace(QStringLiteral("DATADIR"), dataFolder);
    return SqlBatchesWithLines(script);
}

ScriptRun RunCreationScript(TOrvanixDB& db, const QList<SqlBatch>& batches)
{
    ScriptRun run;
    UiServices& ui = UiServices::instance();
    WaitCursorGuard wait;
    for (const SqlBatch& batch : batches) {
        // Never a new session: it would start in the catalogue the
        // connection names, not in the database the script moved to.
        if (!db.isOpen()) {
            run.sessionLost = true;
            break;
        }
        // A batch is counted once it is attempted, so batches minus failed gives the number that
        // succeeded.
        ++run.batches;
        QString error;
        if (db.execNative(batch.text, &error))
            continue;
        ++run.failed;
        // Only the first failure's text is kept.
        if (run.firstError.isEmpty())
            run.firstError = error;
        const QString message = QStringLiteral("Error. Command : ") + batch.text +
                                QStringLiteral("\r Message : ") + error;
        if (batch.firstLine < 20)
            ui.messageBox(UiServices::BoxKind::Plain, message);
        ShowStatusText(message);
        // A failure that closed the connection ends the run with sessionLost set, and the
        // remaining batches are not run.
        if (!db.isOpen()) {
            run.sessionLost = true;
            break;
        }
    }
    return run;
}

CompanyCreation CreateServerCompany(const DatabaseSettings& s, const QString& typed)
{
    const QString name = CheckedCompanyName(typed);
    CompanyCreation result;
    // An existing database is reported without running any script.
    if (ServerDatabaseExists(s, name)) {
        result.exists = result.existedBefore = true;
        return result;
    }
    CompanyCreation made = s.serverEngine == SqlEngine::PostgreSQL ? createOnPostgres(s, name)
                                                                   : createOnSqlServer(s, name);
    // Existence is checked again after the script, so a run with failed batches can still report
    // the database as made.
    made.exists = ServerDatabaseExists(s, name);
    return made;
}

void SelectCompanyDatabase(const DatabaseSettings& choice)
{
    TOrvanixDB probe(QStringLiteral("DBProbe"));
    if (choice.useSqlServer) {
        // CheckedCompanyName is called only for the message it raises on a name that is not plain;
        // its result is unused.
        if (!IsPlainDatabaseName(choice.databaseName))
            CheckedCompanyName(choice.databaseName);
        openCompanyConnection(probe, choice, choice.databaseName);
    } else {
        // Opening a missing file would make an empty one.
        const QString file = ProgramFolder::resolveFile(choice.databaseFile);
        if (!QFileInfo(file).isFile())
            throw KjxError(file + QLatin1Char(' ') +
                           TranslateText(QStringLiteral("Dosyası Bulunamadı")));
        openCompanyConnection(probe, choice, choice.databaseFile);
    }
    // The probe connection only proves that the choice opens, and it is closed before anything is
    // written.
    probe.close();
    QString stored;
    // The password is protected with the key file Database.Key in the program folder. A failure
    // throws before the ini is touched, and an empty password is written as empty.
    if (choice.useSqlServer && !choice.password.isEmpty()) {
        QString error;
        stored = SecretBox(ProgramFolder::path() + QStringLiteral("Database.Key"))
                     .protect(choice.password, &error);
        if (stored.isEmpty())
            throw KjxError(error);
    }
    // The ini is written only after the probe opened and the password was protected. The SQLite
    // choice writes its file path and leaves the server section unchanged.
    writeIni(QStringLiteral("Database"), QStringLiteral("SQL Server 2000"),
             choice.useSqlServer ? QStringLiteral("1") : QStringLiteral("0"));
    if (choice.useSqlServer) {
        writeIni(kServerParams, QStringLiteral("Engine"), sqlEngineName(choice.serverEngine));
        writeIni(kServerParams, QStringLiteral("Server Name"), choice.serverName);
        writeIni(kServerParams, QStringLiteral("Database Name"), choice.databaseName);
        writeIni(kServerParams, QStringLiteral("Numeric Pswd Encrypted"), stored);
        writeIni(kServerParams, QStringLiteral("Login Name"), choice.loginName);
    } else {
        writeIni(QStringLiteral("XXX"), QStringLiteral("Veri Tabanı Dosyası"), choice.databaseFile);
    }
}

QString WorkingDatabaseSwitchRefusal()
{
    return DatabaseSwitch::refusal();
}

void SwitchWorkingDatabase()
{
    if (!FSDM)
        return;
    // A non-empty refusal blocks the switch; an empty one lets it go ahead.
    const QString refusal = WorkingDatabaseSwitchRefusal();
    if (!refusal.isEmpty())
        throw KjxError(refusal);
    // All three shared connections close before the settings are read again.
    FSDM->DB->close();
    FSDM->DBSetup->close();
    FSDM->DBEnt->close();
    // The settings cache is cleared so that LoadDatabaseSettings reads what SelectCompanyDatabase
    // wrote.
    ClearSettingsCache();
    FSDM->LoadDatabaseSettings();
    QString error;
    // Only DB is reopened here; if that fails, this throws with the connections still closed.
    if (!FSDM->DB->open(&error))
        throw KjxError(error);
    // The new database's own options and upkeep, as at a start on it.
    RunStartupSequence(*FSDM);
    // Rights are enforced again after the switch, whatever they were before.
    Login().rightsEnforced = true;
    DatabaseSwitch::announceSwitched();
}
