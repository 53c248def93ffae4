/*
 * Builds the program's main data module: three database connections, shared datasets on the main
 * one, and the rules that turn the settings file or the command line into connection settings. The
 * constructor wires each connection's beforeConnect and afterConnect hooks and opens DB, whose
 * hook loads the settings and builds the connection string. It then checks the needed tables,
 * publishes itself through FSDM and runs the startup sequence. DBSetup reaches a setup database on
 * the same server, and DBEnt takes its connection text from the SUBELER row of the user's branch.
 * setNeededTables and createDatabase take effect only when they are set before construction.
 */
#include "TFSDM.h"

#include "SettingsStore.h"

#include "StartupSequence.h"

#include "DatabaseCheck.h"
#include "DatabaseName.h"

#include "Logs.h"
#include "MessageSet.h"
#include "ProcessState.h"
#include "ProgramFolder.h"
#include "SecretBox.h"
#include "SqlHelpers.h"
#include "TDDSet.h"
#include "UiServices.h"

#include <QDir>
#include <QFileInfo>

// Set only after DB has opened and passed its checks; the destructor clears it while it still
// points at that module.
TFSDM* FSDM = nullptr;

namespace {
const QString kServerParams = QStringLiteral("SQL Server Params");

bool isDesktopFileName(const QString& name)
{
    // Case-insensitive: "shop.mdb" and "Shop.MDB" both match. .MDB matches anywhere in the name;
    // the other endings match only at the end.
    const QString u = name.toUpper();
    return u.contains(QLatin1String(".MDB")) || u.endsWith(QLatin1String(".DB")) ||
           u.endsWith(QLatin1String(".SQLITE")) || u.endsWith(QLatin1String(".SQLITE3"));
}

QString keyFilePath()
{
    return ProgramFolder::path() + QStringLiteral("Database.Key");
}

// No usable configuration: the database selection, where the program has
// one. True when it wrote a new choice; a cancelled selection ends the
// start. Without it (the shell commands) the caller raises its error.
bool askForDatabase()
{
    const std::function<bool()>& choose = StartupSteps().chooseDatabase;
    // No chooser is installed, so the caller reports its own error.
    if (!choose)
        return false;
    // Cancelling ends the start instead of falling through to the configuration error.
    if (!choose())
        throw StartupCancelled(QStringLiteral("No database was chosen."));
    return true;
}
} // namespace

std::function<bool(const DatabaseSettings&, const QString&)> TFSDM::createDatabase;

void TFSDM::setCommandLine(const QStringList& params)
{
    ProcessState().commandLine = params;
}

QStringList TFSDM::commandLine()
{
    return ProcessState().commandLine;
}

QStringList TFSDM::s_neededTables;

void TFSDM::setNeededTables(const QStringList& tables)
{
    s_neededTables = tables;
}

TFSDM::TFSDM(QObject* parent)
    : QObject(parent), DB(new TOrvanixDB(QStringLiteral("DB"), this)),
      DBSetup(new TOrvanixDB(QStringLiteral("DBSetup"), this)),
      DBEnt(new TOrvanixDB(QStringLiteral("DBEnt"), this)), m_settings(DB)
{
    setObjectName(QStringLiteral("FSDM"));
    DB->setCommandTimeout(90);
    DB->setConnectionTimeout(45);
    DBSetup->setConnectionTimeout(45);
    // Every shared dataset runs on DB; only qConfig and qCount are forward-only.
    auto shared = [this](const char* name, bool forwardOnly) {
        auto* ds = new TDDSet(this);
        ds->setObjectName(QString::fromLatin1(name));
        ds->setConnection(DB);
        ds->setForwardOnly(forwardOnly);
        return ds;
    };
    q = shared("q", false);
    q2 = shared("q2", false);
    q3 = shared("q3", false);
    qL = shared("qL", false);
    qRapor = shared("qRapor", false);
    // qRapor alone runs with parameter checking off.
    qRapor->setParamCheck(false);
    qRapor2 = shared("qRapor2", false);
    qRapor4 = shared("qRapor4", false);
    qRaporTarih = shared("qRaporTarih", false);
    qConfig = shared("qConfig", true);
    qCount = shared("qCount", true);
    dsGrafik = new TDataSource(this);
    dsGrafik->setObjectName(QStringLiteral("dsGrafik"));
    tMesaj = shared("tMesaj", false);
    SetUpMessageSet(tMesaj);
    // All three connections get statement hooks; the flag is true for DB and DBSetup and false for
    // DBEnt.
    InstallStatementHooks(DB, true);
    InstallStatementHooks(DBSetup, true);
    InstallStatementHooks(DBEnt, false);
    DB->beforeConnect = [this](TOrvanixDB& c) { DBBeforeConnect(c); };
    // After a reconnect (possibly to another server or file) options are
    // read from the database again.
    DB->afterConnect = [](TOrvanixDB&) { ClearSettingsCache(); };
    DBSetup->beforeConnect = [this](TOrvanixDB& c) { DBSetupBeforeConnect(c); };
    DBEnt->beforeConnect = [this](TOrvanixDB& c) { DBEntBeforeConnect(c); };
    DBEnt->afterConnect = [this](TOrvanixDB& c) { DBEntAfterConnect(c); };

    QString error;
    // open runs DBBeforeConnect, so loading the settings and any database choice happen here; a
    // failure ends the start.
    if (!DB->open(&error))
        throw StartupError(error);
    // A database the program cannot use stops the start here, with one
    // message, before every later step fails on it with a box of its own.
    if (!s_neededTables.isEmpty()) {
        // The check runs only when setNeededTables gave a list.
        const QString problem = DatabaseUnusable(*DB, s_neededTables);
        if (!problem.isEmpty())
            throw StartupError(problem);
    }
    // Calls would not be stored: said at once rather than at the first call.
    if (DB->engine() == SqlEngine::SQLite) {
        const QString unwritable = DesktopFileNotWritable(DB->database().databaseName());
        if (!unwritable.isEmpty())
            UiServices::instance().messageBox(UiServices::BoxKind::Warning, unwritable);
    }
    // FSDM is set just before DataModuleCreate, so the startup steps can reach this module through
    // it.
    FSDM = this;
    DataModuleCreate();
}

TFSDM::~TFSDM()
{
    DB->close();
    if (FSDM == this)
        FSDM = nullptr;
}

QString TFSDM::SetupDatabaseName()
{
    // The name goes into CREATE DATABASE as it is: nothing but a plain name.
    const QString configured = qEnvironmentVariable("KJX_SETUP_DATABASE");
    // An unset value, or one that is not a plain name, falls back to ORVANIXSETUP.
    return IsPlainDatabaseName(configured) ? configured : QStringLiteral("ORVANIXSETUP");
}

QString TFSDM::DefaultServerName()
{
    // There is no registry here: an installation that runs the product's
    // named instance says so through the environment.
    const QString configured = qEnvironmentVariable("KJX_DEFAULT_SERVER");
    if (configured.isEmpty())
        return {};
    // A value equal to InstanceName in any case becomes ComputerName\InstanceName; other values
    // are used as they are.
    if (configured.compare(InstanceName(), Qt::CaseInsensitive) == 0)
        return ComputerName() + QLatin1Char('\\') + InstanceName();
    return configured;
}

void TFSDM::LoadDatabaseSettings()
{
    // Once the module is built, a reload starts from a closed connection.
    if (FSDM == this)
        DB->close();
    DatabaseSettings s;
    // The engine is read from the file even when a command line is given; MSSQL is passed as the
    // fallback.
    s.serverEngine = sqlEngineFromName(
        ReadDatabaseIni(kServerParams, QStringLiteral("Engine"), QStringLiteral("mssql")),
        SqlEngine::MSSQL);
    const QStringList params = ProcessState().commandLine;
    const QString iniPath = IniFilePath(QStringLiteral("Database"));
    // With no command line, every setting comes from the database settings file.
    if (params.isEmpty()) {
        s.useSqlServer =
            ReadDatabaseIni(QStringLiteral("Database"), QStringLiteral("SQL Server 2000"),
                            QStringLiteral("1")) == QLatin1String("1");
        s.serverName =
            ReadDatabaseIni(kServerParams, QStringLiteral("Server Name"), DefaultServerName());
        QString installationPassword;
        // The instance's installation password is read only when the server name contains
        // InstanceName, and it is used only when no server password is stored.
        if (s.serverName.contains(InstanceName())) {
            // The product instance's installation password is a setting of
            // this installation (protected like the server password).
            SecretBox(keyFilePath())
                .unprotect(ReadDatabaseIni(QStringLiteral("Installation"),
                                           QStringLiteral("Instance Password"), QString()),
                           &installationPassword);
        }
        const QString stored =
            ReadDatabaseIni(kServerParams, QStringLiteral("Numeric Pswd Encrypted"), QString());
        QString error;
        // A stored server password takes precedence; one that cannot be unprotected ends the
        // start.
        if (stored.isEmpty()) {
            s.password = installationPassword;
        } else if (!SecretBox(keyFilePath()).unprotect(stored, &s.password, &error)) {
            throw StartupError(QStringLiteral("The server password in %1 cannot be read (%2). "
                                              "Enter it again in that file.")
                                   .arg(iniPath, error));
        }
        s.loginName =
            ReadDatabaseIni(kServerParams, QStringLiteral("Login Name"), QStringLiteral("SA"));
        s.programDateFollowsNightAudit =
            ReadDatabaseIni(QStringLiteral("Otel"),
                            QStringLiteral("Program Tarihi Gece Raporu Alınca Değişsin"),
                            QStringLiteral("1")) == QLatin1String("1");
        if (s.useSqlServer) {
            s.databaseName =
                ReadDatabaseIni(kServerParams, QStringLiteral("Database Name"), QString());
            // With a server but no database name, the createDatabase hook, if set, may create the
            // demo database; its name is then written to the file and read back.
            if (s.databaseName.isEmpty() && !s.serverName.isEmpty()) {
                const QString demo = QStringLiteral("VUVEDARAR");
                if (createDatabase && createDatabase(s, demo)) {
                    WriteDatabaseIni(kServerParams, QStringLiteral("Database Name"), demo);
                    s.databaseName =
                        ReadDatabaseIni(kServerParams, QStringLiteral("Database Name"), QString());
                }
            }
            // When the name or server is still missing, a database choice rewrites the settings
            // and the recursive call reads them all again; without a chooser, the error below is
            // raised.
            if ((s.databaseName.isEmpty() || s.serverName.isEmpty()) && askForDatabase()) {
                LoadDatabaseSettings();
                return;
            }
            if (s.databaseName.isEmpty() || s.serverName.isEmpty()) {
                throw StartupError(
                    QStringLiteral("No database is configured. Set \"Server Name\" and "
                                   "\"Database Name\" in section [SQL Server Params] of %1, or "
                                   "select the desktop database there.")
                        .arg(iniPath));
            }
        } else {
            s.databaseFile =
                ReadDatabaseIni(QStringLiteral("XXX"), QStringLiteral("Veri Tabanı Dosyası"),
                                QStringLiteral("DB\\ORVANIX.MDB"));
            // The file path is resolved against the program folder before it is checked.
            if (!QFileInfo::exists(ProgramFolder::resolveFile(s.databaseFile)) &&
                askForDatabase()) {
                LoadDatabaseSettings();
                return;
            }
            if (!QFileInfo::exists(ProgramFolder::resolveFile(s.databaseFile))) {
                throw StartupError(QStringLiteral("The desktop database file %1 does not exist. "
                                                  "Correct \"Veri Tabanı Dosyası\" in section "
                                                  "[XXX] of %2.")
                                       .arg(ProgramFolder::resolveFile(s.databaseFile), iniPath));
            }
        }
    } else if (isDesktopFileName(params.value(0))) {
        s.useSqlServer = false;
        const QString p1 = params.value(0);
        // The file is tried as given, then under DB\. If neither exists, a message is shown and
        // databaseFile stays empty, which DBBeforeConnect turns into a StartupError.
        if (QFileInfo::exists(ProgramFolder::resolveFile(p1))) {
            s.databaseFile = p1;
        } else if (QFileInfo::exists(ProgramFolder::resolveFile(QStringLiteral("DB\\") + p1))) {
            s.databaseFile = QStringLiteral("DB\\") + p1;
        } else {
            UiServices::instance().messageForm(
                QStringLiteral("Database db\\orvanix.mdb seklinde Exe den sonra yazılmalıdır."),
                false);
        }
    } else {
        // The parameters are, in order, database, server, login and password; missing ones become
        // empty through value().
        s.useSqlServer = true;
        s.databaseName = params.value(0);
        s.serverName = params.value(1);
        s.loginName = params.value(2);
        s.password = params.value(3);
    }
    // Any command line turns programDateFollowsNightAudit on.
    if (params.isEmpty() == false)
        s.programDateFollowsNightAudit = true;
    m_dbSettings = s;
}

void TFSDM::BuildConnectionString(TOrvanixDB* connection, const QString& databaseName)
{
    // Closes the connection first, so the new settings apply at the next open.
    connection->close();
    connection->setServerEngine(m_dbSettings.serverEngine);
    connection->setConnectionString(
        ::BuildConnectionString(m_dbSettings, databaseName, ProgramFolder::path()));
}

void TFSDM::DBBeforeConnect(TOrvanixDB& db)
{
    // Each connect of DB re-reads the settings, so a changed file takes effect.
    LoadDatabaseSettings();
    if (!m_dbSettings.useSqlServer && m_dbSettings.databaseFile.isEmpty())
        throw StartupError(QStringLiteral("No desktop database file was given."));
    BuildConnectionString(&db, m_dbSettings.useSqlServer ? m_dbSettings.databaseName
                                                         : m_dbSettings.databaseFile);
}

void TFSDM::DBSetupBeforeConnect(TOrvanixDB& db)
{
    // With a desktop database, DBSetup is left as it is.
    if (m_dbSettings.useSqlServer)
        BuildConnectionString(&db, SetupDatabaseName());
}

void TFSDM::DBEntBeforeConnect(TOrvanixDB& db)
{
    // The branch id goes into the statement as a number, whatever the
    // stored text holds.
    bool isNumber = false;
    // Example: " 12 " gives 12 and the clause " FROM SUBELER WHERE SUBEID=12", while "abc" or an
    // empty text throws.
    const qint64 branch = DB->eSUBEID().trimmed().toLongLong(&isNumber);
    if (!isNumber)
        throw KjxError(QStringLiteral("Kullanıcı Şubesi Belirlenmemiş ! Ent DB Açılamaz."));
    const QString where = QStringLiteral(" FROM SUBELER WHERE SUBEID=") + QString::number(branch);
    UiServices& ui = UiServices::instance();
    // The column read depends on which form is open; FMuhFisAktarim being open overrides both.
    QString connection = SqlLookup((ui.isFormOpen(QStringLiteral("FPersonelEnt"))
                                        ? QStringLiteral("SELECT PERSONELCONNSTR")
                                        : QStringLiteral("SELECT HOTELCONNSTR")) +
                                   where);
    if (ui.isFormOpen(QStringLiteral("FMuhFisAktarim")))
        connection = SqlLookup(QStringLiteral("SELECT QMBCONNSTR") + where);
    // A server connection text means the engine this installation's server
    // connections use.
    db.setServerEngine(m_dbSettings.serverEngine);
    db.setConnectionString(connection);
}

void TFSDM::DBEntAfterConnect(TOrvanixDB& db)
{
    // These statements are run each time DBEnt connects.
    for (const char* stmt :
         {"ALTER TABLE DEPGGMUH ADD FHESAPID INT", "ALTER TABLE FATISL ADD MASMERID INT",
          "ALTER TABLE PANDEPTGG ADD FHESAPID INT"})
        db.execCommand(QString::fromLatin1(stmt));
}

void TFSDM::DataModuleCreate()
{
    RunStartupSequence(*this);
}
