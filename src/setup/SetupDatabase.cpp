/*
 * Makes sure a server has the setup database, builds its counter and translation tables and seeds
 * them, and registers start-up steps for the currency values, the setup database and on-demand
 * company creation. EnsureSetupDatabase checks whether the database exists; if not, it creates it
 * on the main connection, trying SQL Server statements first and a bare CREATE DATABASE as a
 * fallback. It then opens FSDM->DBSetup, builds the tables and runs the bundled translation
 * script. An existing database only gets the one-time text index, and such upkeep steps are
 * recorded in the settings store.
 */
#include "SetupDatabase.h"

#include "CompanyDatabase.h"
#include "Currency.h"
#include "KjxError.h"
#include "Messages.h"
#include "ProgramFolder.h"
#include "SettingsStore.h"
#include "SqlHelpers.h"
#include "SqlLiterals.h"
#include "SqlTranslator.h"
#include "StartupSequence.h"
#include "TFSDM.h"

#include <QFileInfo>
#include <QSqlQuery>

namespace {

// PostgreSQL has no "master"; its maintenance database plays that part.
QString catalogueDatabase(SqlEngine engine)
{
    return engine == SqlEngine::PostgreSQL ? QStringLiteral("postgres") : QStringLiteral("master");
}

// A thin wrapper; the server's error text is handed back through `error` when one is given.
bool run(TOrvanixDB* db, const QString& sql, QString* error = nullptr)
{
    return db->execCommand(sql, error);
}

// False when the database could not be made (the operator was told).
bool createSetupDatabase()
{
    const QString name = SetupDatabaseName();
    TOrvanixDB* db = FSDM->DB;
    QString error;
    bool ok = true;
    // These four statements use SQL Server syntax (brackets, COLLATE, RECOVERY, MODIFY FILE). Each
    // one runs even after an earlier one has failed.
    for (const QString& sql :
         {QStringLiteral("CREATE DATABASE [") + name + QStringLiteral("] COLLATE Turkish_CI_AS"),
          QStringLiteral("ALTER  DATABASE [") + name + QStringLiteral("] SET RECOVERY SIMPLE"),
          QStringLiteral("ALTER  DATABASE [") + name + QStringLiteral("] MODIFY FILE (NAME = ") +
              name + QStringLiteral("    , SIZE = 30MB, FILEGROWTH = 10%)"),
          QStringLiteral("ALTER  DATABASE [") + name + QStringLiteral("] MODIFY FILE (NAME = ") +
              name + QStringLiteral("_log, SIZE =  5MB, FILEGROWTH = 10%)")}) {
        if (!run(db, sql, &error))
            ok = false;
    }
    // A failed setting still counts as success once the database is there. Only when it is missing
    // is a bare CREATE DATABASE tried.
    if (ok || SetupDatabaseExists())
        return true;
    if (run(db, QStringLiteral("CREATE DATABASE ") + name, &error))
        return true;
    // The operator is told here, so callers only need to return.
    ShowInfoMessage(QStringLiteral("Can not create ") + name + QStringLiteral(" Database. ") +
                    error);
    return false;
}

// Free messages are looked up by their text with the form and component
// names wrapped in ISNULL, which no index on those names serves: without an
// index of the text itself every message shown reads the whole table.
QString textIndexStatement()
{
    return QStringLiteral("CREATE INDEX IX_LANGSENT_TEXT ON LANGSENT (LANGSENT)");
}

const QString kUpkeepSection = QStringLiteral("Guncelleme ORVANIXSETUP");
const QString kTextIndexMarker = QStringLiteral("IX_LANGSENT_TEXT");

// A setup database made before that index gets it once (recorded in the
// settings store whatever the outcome, like every upkeep step).
void ensureTextIndex()
{
    // The marker is written before the index is created. A failing CREATE INDEX is therefore not
    // tried again on the next start.
    if (ReadSetting(kUpkeepSection, kTextIndexMarker, QStringLiteral("0")) == QLatin1String("1"))
        return;
    WriteSetting(kUpkeepSection, kTextIndexMarker, QStringLiteral("1"));
    run(FSDM->DBSetup, textIndexStatement());
}

// Every statement runs, and each failure is shown without stopping the rest.
void createTables(TOrvanixDB* setup)
{
    QStringList statements;
    statements << QStringLiteral(
        "CREATE TABLE [dbo].[SAYACLAR] ([TABLENAME] [char] (50) COLLATE Turkish_CI_AS NOT NULL ,"
        "[SIRANO] [int] NULL ,CONSTRAINT [PK_SAYACLAR] PRIMARY KEY  CLUSTERED ([TABLENAME])  ON "
        "[PRIMARY] ) ON [PRIMARY]");
    statements << QStringLiteral(
        "CREATE TABLE [dbo].[LANGCODE] ([LANGCODE] [nvarchar] (3) COLLATE Turkish_CI_AS NOT NULL ,"
        "[LANGNAME] [nvarchar] (20) COLLATE Turkish_CI_AS NULL ,CONSTRAINT [PK_LANGCODE] PRIMARY "
        "KEY  CLUSTERED ([LANGCODE])  ON [PRIMARY] ) ON [PRIMARY]");
    // Each code fits LANGCODE's nvarchar(3) key.
    const char* const languages[][2] = {{"TR", "TURKCE"},  {"EN", "ENGLISH"}, {"DE", "DEUTSCH"},
                                        {"NL", "DUTCH"},   {"FR", "FRENCH"},  {"RU", "RUSSIAN"},
                                        {"IT", "ITALIAN"}, {"AR", "ARABIC"}};
    for (const auto& l : languages) {
        statements << QStringLiteral("INSERT INTO LANGCODE (LANGCODE,LANGNAME) VALUES ('%1','%2')")
                          .arg(QLatin1String(l[0]), QLatin1String(l[1]));
    }
    statements << QStringLiteral(
        "CREATE TABLE [dbo].[LANGSENT] ([LANGSENTID] [int] NOT NULL ,[FORMNAME] [nvarchar] (50) "
        "COLLATE Turkish_CI_AS NULL ,[COMPNAME] [nvarchar] (50) COLLATE Turkish_CI_AS NULL ,"
        "[LANGSENT] [nvarchar] (255) COLLATE Turkish_CI_AS NULL ) ON [PRIMARY]");
    statements << QStringLiteral(
        "CREATE TABLE [dbo].[LANGSENTD] ([LANGSENTDID] [int] IDENTITY (1, 1) NOT NULL ,"
        "[LANGSENTID] [int] NULL ,[LANGCODE] [nvarchar] (3) COLLATE Turkish_CI_AS NULL ,"
        "[TRANSLATION] [nvarchar] (500) COLLATE Turkish_CI_AS NULL ,[CTYPE] [int] NULL ) ON "
        "[PRIMARY]");
    // LANGSENT's and LANGSENTD's primary keys and unique constraints are added after both tables
    // exist.
    statements << QStringLiteral(
        "ALTER TABLE [dbo].[LANGSENT] WITH NOCHECK ADD CONSTRAINT "
        "[PK_LANGSENT] PRIMARY KEY  CLUSTERED ([LANGSENTID])  ON [PRIMARY]");
    statements << QStringLiteral(
        "ALTER TABLE [dbo].[LANGSENTD] WITH NOCHECK ADD CONSTRAINT [PK_LANGSENTD] PRIMARY KEY  "
        "CLUSTERED ([LANGSENTDID])  ON [PRIMARY]");
    statements << QStringLiteral(
        "ALTER TABLE [dbo].[LANGSENT] ADD CONSTRAINT [IX_LANGSENT] UNIQUE  "
        "NONCLUSTERED ([FORMNAME],[COMPNAME],[LANGSENT])  ON [PRIMARY]");
    statements << QStringLiteral("ALTER TABLE [dbo].[LANGSENTD] ADD CONSTRAINT [IX_LANGSENTD] "
                                 "UNIQUE  NONCLUSTERED ([LANGSENTID],[LANGCODE],[CTYPE])  ON "
                                 "[PRIMARY]");
    // A new database gets the text index at once. EnsureSetupDatabase then sets the marker so that
    // ensureTextIndex skips it.
    statements << textIndexStatement();
    for (const QString& sql : statements) {
        QString error;
        if (!run(setup, sql, &error))
            ShowError(error);
    }
}

void seedTranslations(TOrvanixDB* setup)
{
    // The translation script is optional; without it LANGSENT stays as createTables left it.
    const QString script = ProgramFolder::path() + QStringLiteral("LANG/LANGSENT.sql");
    if (QFileInfo::exists(script))
        RunSqlScript(script, setup, false);
    // Resets the LANGSENT counter. Delete then insert leaves exactly one row, and the UPDATE sets
    // it to ten past the highest LANGSENTID. On an empty LANGSENT, MAX is NULL, so SIRANO becomes
    // NULL.
    run(setup, QStringLiteral("DELETE FROM SAYACLAR WHERE TABLENAME = 'LANGSENT' "));
    run(setup, QStringLiteral("INSERT INTO SAYACLAR VALUES('LANGSENT',1) "));
    run(setup, QStringLiteral("UPDATE SAYACLAR SET SIRANO = (SELECT MAX(LANGSENTID)+10 FROM "
                              "LANGSENT) WHERE TABLENAME = 'LANGSENT' "));
}

} // namespace

QString SetupDatabaseName()
{
    return TFSDM::SetupDatabaseName();
}

bool SetupDatabaseExists()
{
    // Without the data module there is no connection to ask, so the answer is false.
    if (!FSDM)
        return false;
    const DatabaseSettings& s = FSDM->databaseSettings();
    if (FSDM->DB->engine() == SqlEngine::PostgreSQL) {
        // The server's list of databases reads the same from every one of
        // them. A session on the maintenance database would get this
        // program's functions installed there, or fail for a login that may
        // not create anything in it (the default since PostgreSQL 15).
        QSqlQuery q = FSDM->DB->newQuery();
        int rows = 0;
        if (FSDM->DB->exec(
                q, QStringLiteral("SELECT datname FROM pg_database WHERE datname=") +
                       QuoteSql(engineTableName(SetupDatabaseName(), SqlEngine::PostgreSQL)))) {
            while (q.next())
                ++rows;
        }
        // Exactly one row means present. A failed query leaves 0 rows and so gives false.
        return rows == 1;
    }
    // Other engines use a separate connection on the master catalogue, built from the current
    // settings and closed before returning; a connection that does not open gives false.
    TOrvanixDB master(QStringLiteral("DBMaster"));
    master.setServerEngine(s.serverEngine);
    master.setConnectionString(
        BuildConnectionString(s, catalogueDatabase(s.serverEngine), ProgramFolder::path()));
    if (!master.open())
        return false;
    // The name as the engine stores it (PostgreSQL folds it to lower case).
    const QString stored = engineTableName(SetupDatabaseName(), master.engine());
    QSqlQuery q = master.newQuery();
    int rows = 0;
    if (master.exec(q, QStringLiteral("SELECT * FROM master.dbo.sysdatabases WHERE name=") +
                           QuoteSql(stored))) {
        while (q.next())
            ++rows;
    }
    q.finish();
    master.close();
    return rows == 1;
}

void EnsureSetupDatabase()
{
    // Only server databases have a setup database, so the desktop engine returns at once.
    if (!FSDM || !FSDM->DB->isServer())
        return;
    // An existing database only gets the one-time upkeep.
    if (SetupDatabaseExists()) {
        ensureTextIndex();
        return;
    }
    // A login without the right to create it has been told so once.
    if (!createSetupDatabase())
        return;
    TOrvanixDB* setup = FSDM->DBSetup;
    QString error;
    // DBSetup is opened only after the database has been created.
    if (!setup->open(&error)) {
        ShowError(error);
        return;
    }
    createTables(setup);
    // The marker is set directly because createTables has already made the index.
    WriteSetting(kUpkeepSection, kTextIndexMarker, QStringLiteral("1"));
    seedTranslations(setup);
}

void RegisterSetupStartupSteps()
{
    // EnsureHomeCurrency runs before the main currency and today's rate are read; the empty column
    // means KUR3. A "TL Std Kusurat" value that is not a number gives 2 money decimals.
    StartupSteps().currency = [](StartupValues& v) {
        EnsureHomeCurrency(v.homeCurrencyCode);
        v.mainCurrencyCode = ReadSetting(QStringLiteral("TL"), QStringLiteral("Ana Para Birimi"),
                                         QStringLiteral("TL"));
        v.mainCurrencyRate = GetRate(v.mainCurrencyCode, QString(), QDate::currentDate());
        bool ok = false;
        const int decimals =
            ReadSetting(QStringLiteral("TL"), QStringLiteral("TL Std Kusurat"), QStringLiteral("2"))
                .toInt(&ok);
        v.moneyDecimals = ok ? decimals : 2;
    };
    StartupSteps().ensureSetupDatabase = [] { EnsureSetupDatabase(); };
    // A server named without a database gets the sample company database.
    TFSDM::createDatabase = [](const DatabaseSettings& s, const QString& name) {
        // Creation errors are shown and reported as false. Failed script batches only raise a
        // warning, and the result is whether the database exists now.
        try {
            const CompanyCreation made = CreateServerCompany(s, name);
            if (made.failedBatches > 0)
                ShowWarning(QStringLiteral("%1: %2 of %3 batches of the creation script failed: %4")
                                .arg(name)
                                .arg(made.failedBatches)
                                .arg(made.batches)
                                .arg(made.firstError));
            return made.exists;
        } catch (const KjxError& e) {
            ShowError(e.text());
            return false;
        }
    };
}
