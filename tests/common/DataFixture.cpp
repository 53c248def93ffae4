/*
 * Sets up a throwaway program folder whose Database.Ini points at a newly built database, and
 * tears it down again. The constructor creates a temporary folder, makes it the program folder and
 * writes the engine settings. It then loads the schema, plus the demo script if asked, either
 * through the program's script reader or by running sqlite3 or psql. attach() reuses an existing
 * folder without building anything. The destructor drops any PostgreSQL database the fixture
 * created. startSharedModule() must run on a folder that is already set up.
 */
#include "DataFixture.h"

#include "IniFile.h"
#include "ProgramFolder.h"
#include "SqlScript.h"
#include "TFSDM.h"
#include "TestDatabases.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

// Runs the engine's own client on the shipped scripts from the source tree.
bool runEngineClient(SqlEngine engine, const QString& target, bool withDemo, QString* error)
{
    // Any engine other than SQLite picks the "postgresql" script folder.
    const QString engineName =
        engine == SqlEngine::SQLite ? QStringLiteral("sqlite") : QStringLiteral("postgresql");
    QStringList scripts{TestDatabases::schemaScriptPath(engineName)};
    if (withDemo)
        scripts << QFileInfo(scripts[0]).absolutePath() + QStringLiteral("/demo.sql");
    const auto server = TestDatabases::pgServer();
    for (const QString& script : scripts) {
        QProcess client;
        // stderr is merged into stdout so the failure text below holds the client's error
        // messages.
        client.setProcessChannelMode(QProcess::MergedChannels);
        if (engine == SqlEngine::SQLite) {
            client.setStandardInputFile(script);
            // sqlite3 reads the script from standard input; -bail stops at the first error with a
            // nonzero exit, which the check below relies on.
            client.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), target});
        } else {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // psql takes the password from PGPASSWORD, not from its arguments; ON_ERROR_STOP=1
            // makes a failing statement end psql with a nonzero exit code.
            env.insert(QStringLiteral("PGPASSWORD"), server.password);
            client.setProcessEnvironment(env);
            client.start(QStringLiteral("psql"),
                         {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                          QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), server.host,
                          QStringLiteral("-p"), QString::number(server.port), QStringLiteral("-U"),
                          server.user, QStringLiteral("-d"), target, QStringLiteral("-f"), script});
        }
        // Not starting, running past 60 seconds, crashing or exiting nonzero all count as failure;
        // the captured output is cut to 2000 characters.
        if (!client.waitForFinished(60000) || client.exitStatus() != QProcess::NormalExit ||
            client.exitCode() != 0) {
            *error = client.program() + QStringLiteral(" on ") + script + QStringLiteral(": ") +
                     client.errorString() + QLatin1Char(' ') +
                     QString::fromUtf8(client.readAll()).left(2000);
            // Any later scripts are not run.
            return false;
        }
    }
    return true;
}

} // namespace

DataFixture::DataFixture(SqlEngine engine, bool withDemo, Loader loader) : m_engine(engine)
{
    // The temporary folder lives exactly as long as the fixture.
    m_dir = std::make_unique<QTemporaryDir>();
    m_folder = m_dir->path() + QLatin1Char('/');
    // The static program-folder path is switched before Database.Ini is written in this folder.
    ProgramFolder::setPath(m_folder);
    IniFile ini(m_folder + QStringLiteral("Database.Ini"));
    if (engine == SqlEngine::SQLite) {
        // This key is written as "0" for SQLite; the PostgreSQL branch writes "1".
        ini.setValue(QStringLiteral("Database"), QStringLiteral("SQL Server 2000"),
                     QStringLiteral("0"));
        ini.setValue(QStringLiteral("XXX"), QStringLiteral("Veri Tabanı Dosyası"),
                     QStringLiteral("DB\\ORVANIX.db"));
        // The Ini stores a relative path with a backslash, while the file is built at the absolute
        // path with forward slashes.
        const QString file = m_folder + QStringLiteral("DB/ORVANIX.db");
        if (loader == Loader::EngineClient) {
            // sqlite3 does not create missing folders, so DB/ has to exist before it opens the
            // file.
            QDir().mkpath(m_folder + QStringLiteral("DB"));
            m_ok = runEngineClient(engine, file, withDemo, &m_error);
        } else {
            m_ok = CreateDesktopDatabase(file, withDemo, &m_error);
        }
        // m_pgDatabase stays empty here, so the destructor drops nothing.
        return;
    }
    const auto server = TestDatabases::pgServer();
    // With no server, m_ok stays false; KJX_FIXTURE_OR_SKIP in the header calls
    // KJX_REQUIRE_PG_OR_SKIP before it checks ok().
    if (server.host.isEmpty()) {
        m_error = QStringLiteral("no PostgreSQL test server");
        return;
    }
    m_pgDatabase = TestDatabases::createPgDatabase(QStringLiteral("kjx"), &m_error);
    // An empty name means creation failed; the reason is already in m_error.
    if (m_pgDatabase.isEmpty())
        return;
    ini.setValue(QStringLiteral("Database"), QStringLiteral("SQL Server 2000"),
                 QStringLiteral("1"));
    const QString sp = QStringLiteral("SQL Server Params");
    ini.setValue(sp, QStringLiteral("Engine"), QStringLiteral("postgresql"));
    ini.setValue(sp, QStringLiteral("Server Name"),
                 QStringLiteral("%1,%2").arg(server.host).arg(server.port));
    ini.setValue(sp, QStringLiteral("Database Name"), m_pgDatabase);
    ini.setValue(sp, QStringLiteral("Login Name"), server.user);
    ini.setValue(sp, QStringLiteral("Numeric Pswd Encrypted"), server.password);

    if (loader == Loader::EngineClient) {
        // For psql, the target is the database name passed with -d.
        m_ok = runEngineClient(engine, m_pgDatabase, withDemo, &m_error);
        return;
    }
    QStringList batches =
        ScriptStatements(ProgramFolder::bundledSchemaScript(QStringLiteral("postgresql")));
    if (withDemo) {
        QFile demo(QStringLiteral(":/install/DB/postgresql/demo.sql"));
        // If the demo resource cannot be opened, only the schema batches run.
        if (demo.open(QIODevice::ReadOnly))
            batches += ScriptStatements(QString::fromUtf8(demo.readAll()));
    }
    m_ok = TestDatabases::pgExec(m_pgDatabase, batches, &m_error);
}

std::unique_ptr<DataFixture> DataFixture::attach(const QString& programFolder)
{
    // The private constructor creates no temporary folder and no database, so nothing is removed
    // or dropped later.
    std::unique_ptr<DataFixture> f(new DataFixture);
    f->m_folder = programFolder;
    ProgramFolder::setPath(programFolder);
    f->m_ok = true;
    return f;
}

DataFixture::~DataFixture()
{
    // The module is destroyed before the database it was built on is dropped.
    m_fsdm.reset();
    if (!m_pgDatabase.isEmpty())
        TestDatabases::dropPgDatabase(m_pgDatabase);
}

void DataFixture::loginAs(const QString& role)
{
    IniFile ini(m_folder + QStringLiteral("Database.Ini"));
    ini.setValue(QStringLiteral("SQL Server Params"), QStringLiteral("Login Name"), role);
    // The password is cleared, so the role logs in without one.
    ini.setValue(QStringLiteral("SQL Server Params"), QStringLiteral("Numeric Pswd Encrypted"),
                 QString());
}

TFSDM* DataFixture::startSharedModule()
{
    // Any earlier module is destroyed first, so two never exist at once; the path is reset in case
    // another fixture has moved it.
    m_fsdm.reset();
    ProgramFolder::setPath(m_folder);
    m_fsdm = std::make_unique<TFSDM>();
    return m_fsdm.get();
}

void DataFixture::stopSharedModule()
{
    // Does nothing when no module is running.
    m_fsdm.reset();
}
