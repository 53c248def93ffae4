/*
 * Checks schema upkeep, counters, syncing datasets to tables, the startup sequence and small file
 * and folder routines against a fixture database on SQLite or PostgreSQL. Most tests start the
 * shared module from a DataFixture, then watch what would have been shown through ScriptedUi and
 * what was sent to the connection through StatementRecorder. Upkeep steps leave markers in CONFIG
 * under sections starting with Guncelleme. Several tests delete or keep those markers to show that
 * the markers, not the schema, decide whether DDL is sent. main lets the same executable run as a
 * counter worker so several copies can draw numbers at once.
 */
#include "DataFixture.h"
#include "DbProbe.h"
#include "IniFile.h"
#include "KjxError.h"
#include "Messages.h"
#include "ProgramFolder.h"
#include "SchemaUpkeep.h"
#include "ScriptedUi.h"
#include "SettingsStore.h"
#include "SmallRoutines.h"
#include "SqlLiterals.h"
#include "StartupSequence.h"
#include "TDDSet.h"
#include "TFSDM.h"
#include "TestDatabases.h"
#include "TodayWindow.h"
#include "WorkerCopies.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Reads the database name from the fixture's Database.Ini, so tests can change that database
// through TestDatabases::pgExec, outside the program's connection.
QString pgDatabaseOf(const DataFixture& fx)
{
    return IniFile(fx.programFolder() + QStringLiteral("Database.Ini"))
        .value(QStringLiteral("SQL Server Params"), QStringLiteral("Database Name"));
}

QString storedSetting(TFSDM* fsdm, const QString& section, const QString& key)
{
    const QStringList v =
        column0(fsdm->DB, QStringLiteral("SELECT VALUESTR FROM CONFIG WHERE SECTIONSTR=%1 AND "
                                         "KEYNAME=%2")
                              .arg(QuoteSql(section), QuoteSql(key)));
    return v.value(0, QStringLiteral("<none>"));
}

// Looks only in the connection's current schema. PostgreSQL folds unquoted names to lower case,
// which is why callers pass lower-case table names.
bool pgTableExists(TFSDM* fsdm, const QString& table)
{
    return !column0(fsdm->DB,
                    QStringLiteral("SELECT table_name FROM information_schema.tables WHERE "
                                   "table_schema = current_schema() AND table_name = '%1'")
                        .arg(table))
                .isEmpty();
}

// Ordered by ordinal_position, so comparing with a whole list also checks the columns' order.
QStringList pgColumns(TFSDM* fsdm, const QString& table)
{
    return column0(fsdm->DB,
                   QStringLiteral("SELECT column_name FROM information_schema.columns "
                                  "WHERE table_schema = current_schema() AND table_name = "
                                  "'%1' ORDER BY ordinal_position")
                       .arg(table));
}

// Returns the stored SIRANO for the counter, or -1 when there is no row. The nextCounter test
// shows it holds the number the next call hands out: after NextCounter returns 1, it is 2.
int sirano(TFSDM* fsdm, const QString& table)
{
    const QStringList v = column0(
        fsdm->DB, QStringLiteral("SELECT SIRANO FROM SAYACLAR WHERE TABLENAME=") + QuoteSql(table));
    return v.isEmpty() ? -1 : v.first().toInt();
}

// Four copies taking 200 each must together receive exactly the numbers 1 to 800.
constexpr int kWorkers = 4;
constexpr int kTakesPerWorker = 200;

// Runs in a child copy started by concurrentCountersNeverShare. argv[2] is the fixture's program
// folder to attach to, and each number taken goes to stdout on its own line. Exit code 2 means a
// KjxError escaped, 3 that an error text was shown, and 0 success. Everything the ScriptedUi
// collected goes to stderr to explain a failure.
int counterWorker(int argc, char** argv)
{
    // main returns before making its own application object on this path, so the worker makes one.
    QCoreApplication app(argc, argv);
    auto fx = DataFixture::attach(QString::fromLocal8Bit(argv[2]));
    ScriptedUi ui;
    try {
        fx->startSharedModule();
        QTextStream out(stdout);
        for (int i = 0; i < kTakesPerWorker; ++i)
            out << NextCounter(QStringLiteral("YARIS")) << '\n';
        out.flush();
    } catch (const KjxError& e) {
        fprintf(stderr, "worker: %s\n", qPrintable(e.text()));
        return 2;
    }
    for (const auto& s : ui.shown)
        fprintf(stderr, "worker shown %s: %s\n", qPrintable(s.what), qPrintable(s.text));
    return ui.texts(QStringLiteral("error")).isEmpty() ? 0 : 3;
}

// Adds one data row per engine, carried as an int.
void addEngines()
{
    QTest::addColumn<int>("engine");
    QTest::newRow("sqlite") << int(SqlEngine::SQLite);
    QTest::newRow("postgresql") << int(SqlEngine::PostgreSQL);
}

} // namespace

class TstUpkeep : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void desktopDatabaseRunsNoUpkeep();
    void firstStartCreatesSecondStartRunsNoDdl();
    void freshServerDatabaseStartsWithoutDdl();
    void ensureColumn_data();
    void ensureColumn();
    void failedEnsureTableIsNotRetried();
    void nextCounter_data();
    void nextCounter();
    void concurrentCountersNeverShare_data();
    void concurrentCountersNeverShare();
    void syncTableWithFieldsCreatesTableAndColumns();
    void syncOnDesktopDatabase();
    void startupSequenceReadsOptions();
    void startupErrorSkipsRemainingSteps();
    void smallRoutines();
    void subFolderInAnyLetterCase_data();
    void subFolderInAnyLetterCase();
    void containedPath_data();
    void containedPath();
    void wholeFileWrite_data();
    void wholeFileWrite();

private:
    // The database shared by ensureColumn's rows, created on its first row; init resets it before
    // any other test function.
    std::unique_ptr<DataFixture> m_columnFixture;
};

// On the SQLite desktop database, the startup sequence and direct EnsureTable, EnsureColumn and
// EnsureView calls must send no DDL. They must also leave no Guncelleme markers and show no
// exception, even for definitions written in SQL Server syntax.
void TstUpkeep::desktopDatabaseRunsNoUpkeep()
{
    DataFixture fx{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    TFSDM* fsdm = fx.startSharedModule();
    // Records the statements sent on the connection from here on; the test expects their ddl()
    // part to stay empty.
    StatementRecorder rec(fsdm->DB);
    RunStartupSequence(*fsdm);
    EnsureTable(QStringLiteral("YENI"), QStringLiteral("ID"),
                QStringLiteral("[ID] [int] NOT NULL ) ON [PRIMARY]"));
    EnsureColumn(QStringLiteral("OTEL"), QStringLiteral("YENIALAN"), QStringLiteral("INT"));
    EnsureView(QStringLiteral("9"), QStringLiteral("YENIVIEW"), QStringLiteral("SELECT 1 AS X"),
               true, true);
    QCOMPARE(rec.ddl(), QStringList());
    QCOMPARE(column0(fsdm->DB, QStringLiteral("SELECT KEYNAME FROM CONFIG WHERE SECTIONSTR LIKE "
                                              "'Guncelleme%'")),
             QStringList());
    QVERIFY(ui.texts(QStringLiteral("exception")).isEmpty());
}

// Follows one PostgreSQL database through three starts. First an old schema is brought up to date,
// then the exact SQL Server statements are checked. Last, a start with markers present but a table
// missing must send no DDL.
void TstUpkeep::firstStartCreatesSecondStartRunsNoDdl()
{
    DataFixture fx{SqlEngine::PostgreSQL};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    const QString database = pgDatabaseOf(fx);
    // A database older than the program: no view, no access and hotel
    // tables, an OTEL without its later columns, and no upkeep done yet.
    QString error;
    // pgExec changes the database directly, outside the program's connection.
    QVERIFY2(TestDatabases::pgExec(
                 database,
                 {QStringLiteral("DROP VIEW loglistesi"), QStringLiteral("DROP TABLE otel"),
                  QStringLiteral("DROP TABLE erisim"), QStringLiteral("DROP TABLE tdconnstr"),
                  QStringLiteral("DELETE FROM config WHERE sectionstr LIKE 'Guncelleme%'")},
                 &error),
             qPrintable(error));
    // The program's own start brings it up to date.
    TFSDM* fsdm = fx.startSharedModule();
    QVERIFY2(ui.texts(QStringLiteral("exception")).isEmpty(),
             qPrintable(ui.texts(QStringLiteral("exception")).join('\n')));
    QVERIFY(pgTableExists(fsdm, QStringLiteral("otel")));
    QVERIFY(pgTableExists(fsdm, QStringLiteral("erisim")));
    QVERIFY(pgTableExists(fsdm, QStringLiteral("tdconnstr")));
    QVERIFY(pgColumns(fsdm, QStringLiteral("otel")).contains(QStringLiteral("kisisayi")));
    // PostgreSQL reports the names in lower case. Keeping the names that contain _otel leaves the
    // primary key and unique constraint among those listed for otel.
    QCOMPARE(
        column0(fsdm->DB, QStringLiteral("SELECT constraint_name FROM "
                                         "information_schema.table_constraints WHERE table_name = "
                                         "'otel' ORDER BY constraint_name"))
            .filter(QStringLiteral("_otel")),
        QStringList({QStringLiteral("ix_otel"), QStringLiteral("pk_otel")}));
    // The recreated view must return as many rows as the LOG table it reads.
    QCOMPARE(column0(fsdm->DB, QStringLiteral("SELECT COUNT(*) FROM LOGLISTESI")).value(0),
             column0(fsdm->DB, QStringLiteral("SELECT COUNT(*) FROM [LOG]")).value(0));
    // Every upkeep step done in this start must have left its marker set to "1".
    for (const auto& [section, key] : std::initializer_list<std::pair<const char*, const char*>>{
             {"Guncelleme", "LOGLISTESI 2 Olusturuldu"},
             {"Guncelleme", "ERISIM Tablosu 1Yaratildi"},
             {"Guncelleme YeniTablolar", "OTEL Olusturuldu"},
             {"Guncelleme YeniTablolar", "FORMLAR Olusturuldu"},
             {"Guncelleme YeniTablolar", "TDCONNSTR Olusturuldu"},
             {"Guncelleme YeniAlanlar", "OTEL KISISAYI Eklendi"}}) {
        QCOMPARE(storedSetting(fsdm, QString::fromUtf8(section), QString::fromUtf8(key)),
                 QStringLiteral("1"));
    }

    // The statements themselves are the SQL Server texts, as sent to the
    // connection.
    QVERIFY(TestDatabases::pgExec(
        database,
        {QStringLiteral("DROP TABLE otel"), QStringLiteral("DROP VIEW loglistesi"),
         QStringLiteral("DELETE FROM config WHERE sectionstr LIKE 'Guncelleme%'")},
        &error));
    // The markers were deleted outside the program. Clearing the settings cache makes the sequence
    // read them again rather than reuse values read before.
    fsdm->settings().ClearSettingsCache();
    {
        StatementRecorder rec(fsdm->DB);
        RunStartupSequence(*fsdm);
        // QStringList::contains compares whole strings, so each statement's spaces, tabs and line
        // breaks must match the recorded text exactly.
        QVERIFY(rec.statements.contains(
            QStringLiteral("ALTER TABLE [dbo].[OTEL] WITH NOCHECK ADD CONSTRAINT [PK_OTEL] PRIMARY "
                           "KEY  CLUSTERED \t( [OTEL] )  ON [PRIMARY] ,\tCONSTRAINT [IX_OTEL] "
                           "UNIQUE  NONCLUSTERED \t(\t\t[OTEL] \t)  ON [PRIMARY] ")));
        QVERIFY(rec.statements.contains(QStringLiteral(" DROP VIEW LOGLISTESI")));
        QVERIFY(rec.statements.contains(
            QStringLiteral(" CREATE VIEW LOGLISTESI AS \r\n SELECT LOGID,TARIH,SAAT,[USER] AS "
                           "KULLANICI,ISLEM,[TABLE] AS TABLOADI,ICERIK1,KAYITNO,DEGISIKLIK FROM "
                           "[LOG] ")));
        QVERIFY(rec.statements.contains(
            QStringLiteral("IF NOT EXISTS (SELECT * FROM SYSCOLUMNS INNER JOIN SYSOBJECTS ON "
                           "SYSOBJECTS.id = SYSCOLUMNS.id  WHERE SYSCOLUMNS.NAME = 'KISISAYI' AND "
                           "SYSOBJECTS.name = 'OTEL')  ALTER TABLE [OTEL] ADD KISISAYI INT")));
    }

    // Later starts: OTEL is gone again, so any upkeep would show, both in
    // the database after a real start and in what the sequence sends.
    fx.stopSharedModule();
    // Only the table is dropped this time. The markers stay, so whatever the next start sends is
    // decided by them.
    QVERIFY2(TestDatabases::pgExec(database, {QStringLiteral("DROP TABLE otel")}, &error),
             qPrintable(error));
    // A new start after stopSharedModule; the table must still be missing afterwards.
    fsdm = fx.startSharedModule();
    QVERIFY(!pgTableExists(fsdm, QStringLiteral("otel")));
    {
        StatementRecorder rec(fsdm->DB);
        RunStartupSequence(*fsdm);
        // Statements are sent, but none of them is DDL.
        QCOMPARE(rec.ddl(), QStringList());
        QVERIFY(!rec.statements.isEmpty());
    }
    QVERIFY(!pgTableExists(fsdm, QStringLiteral("otel")));
}

// A database made by the bundled creation script must start with no status or exception text.
void TstUpkeep::freshServerDatabaseStartsWithoutDdl()
{
    // The bundled creation script records the upkeep it already covers.
    DataFixture fx{SqlEngine::PostgreSQL};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    // Upkeep DDL against the script's tables could only fail, and a quiet
    // failure still shows in the status bar.
    fx.startSharedModule();
    QCOMPARE(ui.texts(QStringLiteral("status")), QStringList());
    QCOMPARE(ui.texts(QStringLiteral("exception")), QStringList());
}

// The rows use distinct table and column pairs because each attempt stores its marker even when it
// fails, so a repeated pair could be skipped. The two missing-table rows differ in table name for
// this reason: one runs with the message setting off, the other with it on.
void TstUpkeep::ensureColumn_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("loud");
    QTest::addColumn<bool>("columnAfter");
    QTest::addColumn<bool>("errorShown");
    QTest::newRow("present") << "OTEL"
                             << "VD" << true << true << false;
    QTest::newRow("missing") << "OTEL"
                             << "NOTLAR" << false << true << false;
    QTest::newRow("no table, quiet") << "YOKTABLO"
                                     << "NOTLAR" << false << false << false;
    QTest::newRow("no table, loud") << "YOKTABLO2"
                                    << "NOTLAR" << true << false << true;
}

// Each row checks whether the column exists afterwards and whether an error was shown. It also
// checks that the marker "TABLE COLUMN Eklendi" under Guncelleme YeniAlanlar is "1" in every case,
// the failed ones included.
void TstUpkeep::ensureColumn()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(bool, loud);
    QFETCH(bool, columnAfter);
    QFETCH(bool, errorShown);
    // One database serves every row (each row touches its own marker).
    if (!m_columnFixture)
        m_columnFixture = std::make_unique<DataFixture>(SqlEngine::PostgreSQL);
    DataFixture& fx = *m_columnFixture;
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    // Later rows reuse the module that the first row started on the shared fixture.
    TFSDM* fsdm = FSDM ? FSDM : fx.startSharedModule();
    // The loud column switches this machine setting; only the loud row with no table must show an
    // error.
    WriteMachineSetting(QStringLiteral("Database Islemleri"),
                        QStringLiteral("Teknik Hata Mesajlarini Uyar"),
                        loud ? QStringLiteral("1") : QStringLiteral("0"));
    // Cleared after the setting is written, so only EnsureColumn's messages are counted.
    ui.clear();
    EnsureColumn(table, column, QStringLiteral("NVARCHAR(40)"));
    // Names are lower-cased for PostgreSQL's information_schema.
    QCOMPARE(pgColumns(fsdm, table.toLower()).contains(column.toLower()), columnAfter);
    QCOMPARE(!ui.texts(QStringLiteral("error")).isEmpty(), errorShown);
    QCOMPARE(storedSetting(fsdm, QStringLiteral("Guncelleme YeniAlanlar"),
                           table + QLatin1Char(' ') + column + QStringLiteral(" Eklendi")),
             QStringLiteral("1"));
}

// QtTest runs init before each test function and before each of its data rows. ensureColumn's rows
// therefore keep the fixture, while any other function starts with it destroyed.
void TstUpkeep::init()
{
    // The rows of ensureColumn share one database; nothing else may see it.
    if (qstrcmp(QTest::currentTestFunction(), "ensureColumn") != 0)
        m_columnFixture.reset();
}

// EnsureTable runs under a role that may not create tables. Its DDL fails with a permission text
// in the status bar, yet the marker is written, and after a restart no DDL is tried again.
void TstUpkeep::failedEnsureTableIsNotRetried()
{
    DataFixture fx{SqlEngine::PostgreSQL};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    const QString database = pgDatabaseOf(fx);
    // The first opening installs the function shims, which needs CREATE.
    fx.startSharedModule();
    fx.stopSharedModule();
    // The limited role may use the public schema but not create in it, since CREATE is revoked
    // from PUBLIC.
    const TestDatabases::LimitedRole role(
        database, QString(),
        {QStringLiteral("REVOKE CREATE ON SCHEMA public FROM PUBLIC"),
         QStringLiteral("GRANT USAGE ON SCHEMA public TO %1")});
    QVERIFY2(role.ok(), qPrintable(role.error()));
    fx.loginAs(role.name());

    const QString definitions =
        QStringLiteral("[YENIID] [int] NOT NULL ,[ADI] [nvarchar] (20) NULL "
                       ") ON [PRIMARY]");
    TFSDM* fsdm = fx.startSharedModule();
    {
        StatementRecorder rec(fsdm->DB);
        ui.clear();
        EnsureTable(QStringLiteral("YENITABLO"), QStringLiteral("YENIID"), definitions);
        // The failed attempt must have sent exactly two DDL statements.
        QCOMPARE(rec.ddl().size(), 2);
        QVERIFY(!ui.texts(QStringLiteral("status")).filter(QStringLiteral("permission")).isEmpty());
    }
    QVERIFY(!pgTableExists(fsdm, QStringLiteral("yenitablo")));
    // The marker is "1" although the table was never made.
    QCOMPARE(storedSetting(fsdm, QStringLiteral("Guncelleme YeniTablolar"),
                           QStringLiteral("YENITABLO Olusturuldu")),
             QStringLiteral("1"));

    // The second attempt runs after a restart and must send no DDL.
    fx.stopSharedModule();
    fsdm = fx.startSharedModule();
    StatementRecorder rec(fsdm->DB);
    EnsureTable(QStringLiteral("YENITABLO"), QStringLiteral("YENIID"), definitions);
    QCOMPARE(rec.ddl(), QStringList());
    fx.stopSharedModule();
}

void TstUpkeep::nextCounter_data()
{
    addEngines();
}

// A counter unknown so far starts at 1. The call with the default connection, the one with an
// explicit connection and NextCounterQ all continue the same sequence, 1, 2, 3, leaving SIRANO at
// 4. A name containing a quote must work, and nothing may be shown.
void TstUpkeep::nextCounter()
{
    QFETCH(int, engine);
    DataFixture fx{SqlEngine(engine)};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    TFSDM* fsdm = fx.startSharedModule();
    ui.clear();
    QCOMPARE(NextCounter(QStringLiteral("YENISAYAC")), 1);
    QCOMPARE(sirano(fsdm, QStringLiteral("YENISAYAC")), 2);
    QCOMPARE(NextCounter(QStringLiteral("YENISAYAC"), fsdm->DB), 2);
    QCOMPARE(NextCounterQ(QStringLiteral("YENISAYAC")), 3);
    QCOMPARE(sirano(fsdm, QStringLiteral("YENISAYAC")), 4);
    QCOMPARE(NextCounter(QStringLiteral("O'BRIEN")), 1);
    QCOMPARE(sirano(fsdm, QStringLiteral("O'BRIEN")), 2);
    QVERIFY(ui.shown.isEmpty());

    // Without a counter table: the error is shown and today's day number
    // stands in.
    QVERIFY(fsdm->DB->execCommand(QStringLiteral("DROP TABLE SAYACLAR")));
    // Built before the call. The returned number, taken as days after the base date in the code,
    // must fall inside it, and the error text must be shown exactly once.
    const TodayWindow today;
    QVERIFY(today.contains(QDate(1899, 12, 30).addDays(NextCounter(QStringLiteral("YENISAYAC")))));
    QCOMPARE(ui.texts(QStringLiteral("error"))
                 .filter(QStringLiteral("Sıradaki Fis No Okunamıyor; Sayaclar Dosyasına Bakım "
                                        "Yaptırınız.("))
                 .size(),
             1);
}

void TstUpkeep::concurrentCountersNeverShare_data()
{
    addEngines();
}

// Starts kWorkers copies of this executable in worker mode on the same fixture folder and collects
// their output.
void TstUpkeep::concurrentCountersNeverShare()
{
    QFETCH(int, engine);
    DataFixture fx{SqlEngine(engine)};
    KJX_FIXTURE_OR_SKIP(fx);
    const auto workers = RunWorkerCopies(
        kWorkers,
        [&](int) {
            return QStringList{QStringLiteral("--counter-worker"), fx.programFolder()};
        },
        120000);
    QList<int> numbers;
    // Each copy must have finished with exit code 0. Empty lines, such as the one after the last
    // newline, are skipped.
    for (const WorkerCopy& w : workers) {
        QVERIFY(w.finished);
        QCOMPARE(w.exitCode, 0);
        for (const QByteArray& line : w.output.split('\n'))
            if (!line.isEmpty())
                numbers << line.toInt();
    }
    // After sorting, position i must hold i + 1. Two 5s would leave 5 where 6 belongs, and a gap
    // would shift every later value.
    QCOMPARE(numbers.size(), kWorkers * kTakesPerWorker);
    std::sort(numbers.begin(), numbers.end());
    for (int i = 0; i < numbers.size(); ++i)
        QCOMPARE(numbers[i], i + 1);
}

// On PostgreSQL, SyncTableWithFields creates the missing table and a column for each field with a
// known type. KIMLIK, a QUuid field, gets no column: a form text names it, and the dataset fails
// to reopen with a DataError. The columns appear in field order, the ALTERs use SQL Server type
// texts, and no question is asked.
void TstUpkeep::syncTableWithFieldsCreatesTableAndColumns()
{
    DataFixture fx{SqlEngine::PostgreSQL};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    TFSDM* fsdm = fx.startSharedModule();
    TDDSet ds;
    ds.setETableName(QStringLiteral("YENIKART"));
    ds.addPersistentField(QStringLiteral("YENIKARTID"), QMetaType::Int);
    ds.addPersistentField(QStringLiteral("ADI"), QMetaType::QString, 40);
    ds.addPersistentField(QStringLiteral("TUTAR"), QMetaType::Double);
    ds.addPersistentField(QStringLiteral("TARIH"), QMetaType::QDateTime);
    ds.addPersistentField(QStringLiteral("AKTIF"), QMetaType::Bool);
    ds.addPersistentField(QStringLiteral("RESIM"), QMetaType::QByteArray);
    ds.addPersistentField(QStringLiteral("KIMLIK"), QMetaType::QUuid);
    StatementRecorder rec(fsdm->DB);
    // The field without a column type stays without a column, so the
    // dataset cannot be reopened with it.
    QVERIFY_THROWS_EXCEPTION(DataError, SyncTableWithFields(&ds));
    QCOMPARE(
        pgColumns(fsdm, QStringLiteral("yenikart")),
        QStringList({QStringLiteral("yenikartid"), QStringLiteral("adi"), QStringLiteral("tutar"),
                     QStringLiteral("tarih"), QStringLiteral("aktif"), QStringLiteral("resim")}));
    QVERIFY(
        rec.statements.contains(QStringLiteral("ALTER TABLE [YENIKART] ADD ADI NVarChar (40)")));
    QVERIFY(rec.statements.contains(QStringLiteral("ALTER TABLE [YENIKART] ADD RESIM IMAGE")));
    QCOMPARE(ui.texts(QStringLiteral("form")),
             QStringList(QStringLiteral("Bu Alan Tipi Bulunamadı; Field Name :KIMLIK")));
    QVERIFY(ui.texts(QStringLiteral("question")).isEmpty());

    // Nothing is missing the second time.
    TDDSet again;
    // A dataset whose fields all exist already: no DDL is sent, and the dataset ends open.
    again.setETableName(QStringLiteral("YENIKART"));
    again.addPersistentField(QStringLiteral("ADI"), QMetaType::QString, 40);
    again.addPersistentField(QStringLiteral("TUTAR"), QMetaType::Double);
    rec.statements.clear();
    SyncTableWithFields(&again);
    QCOMPARE(rec.ddl(), QStringList());
    QVERIFY(again.active());
}

// On SQLite a missing table is not created: one question is asked and a DataError follows. Once
// the table exists, the missing column is added with the desktop type text, Text (40) where the
// server got NVarChar (40), and the dataset opens with the new field.
void TstUpkeep::syncOnDesktopDatabase()
{
    DataFixture fx{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    TFSDM* fsdm = fx.startSharedModule();
    TDDSet ds;
    ds.setETableName(QStringLiteral("YENIKART"));
    ds.addPersistentField(QStringLiteral("YENIKARTID"), QMetaType::Int);
    ds.addPersistentField(QStringLiteral("ADI"), QMetaType::QString, 40);

    // No table: the desktop database does not create it; the question is
    // asked and the first ALTER fails to the caller.
    QVERIFY_THROWS_EXCEPTION(DataError, SyncTableWithFields(&ds));
    QCOMPARE(ui.texts(QStringLiteral("question")).size(), 1);
    QVERIFY(ui.texts(QStringLiteral("question"))
                .first()
                .contains(QStringLiteral(" : Belirtilen Table Yok Yaratılsın mı ?\r")));

    QVERIFY(fsdm->DB->execCommand(QStringLiteral("CREATE TABLE YENIKART (YENIKARTID INTEGER)")));
    StatementRecorder rec(fsdm->DB);
    SyncTableWithFields(&ds);
    QVERIFY(rec.statements.contains(QStringLiteral("ALTER TABLE [YENIKART] ADD ADI Text (40)")));
    QVERIFY(ds.active());
    QVERIFY(ds.findField(QStringLiteral("ADI")));

    // The dataset's own step, on its own connection.
    ds.close();
    // SyncDataSetColumns works on a closed dataset given a connection of its own. The new TUTAR
    // field is added as FLOAT, and the dataset is open afterwards.
    ds.addPersistentField(QStringLiteral("TUTAR"), QMetaType::Double);
    ds.setConnection(fsdm->DB);
    SyncDataSetColumns(&ds);
    QVERIFY(rec.statements.contains(QStringLiteral("ALTER TABLE [YENIKART] ADD TUTAR FLOAT")));
    QVERIFY(ds.active());
}

// Writes settings, a user name and an empty DB/Turkce.ini, runs the startup sequence, and checks
// the values it gathers in Startup().
void TstUpkeep::startupSequenceReadsOptions()
{
    DataFixture fx{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    TFSDM* fsdm = fx.startSharedModule();
    // The network user name comes from USER. With the per-user menu setting at 1, the menu file
    // under MNU is named after it.
    qputenv("USER", "resepsiyon");
    WriteSetting(QStringLiteral("Menu"),
                 QStringLiteral("Kullanıcı Tanımlı Raporlar Network User Name Gore"),
                 QStringLiteral("1"));
    WriteMachineSetting(QStringLiteral("Printer"),
                        QStringLiteral("Listeden Çıktı Türü (0:EkranI 1:EkranII 2:Excel 3:Dosya "
                                       "5:XML 9:Yazici)"),
                        QStringLiteral("2"));
    WriteSetting(QStringLiteral("Gorunum"), QStringLiteral("Std Formda Yazi Fontu"),
                 QStringLiteral("11"));
    WriteSetting(QStringLiteral("Excel"), QStringLiteral("Excelde Background Renkleri Kullan"),
                 QStringLiteral("0"));
    WriteSetting(QStringLiteral("Sistem"), QStringLiteral("Parametreleri Hafızada Tut"),
                 QStringLiteral("0"));
    WriteSetting(QStringLiteral("DataSet"), QStringLiteral("Listelerde Std Kayit Sayisi"),
                 QStringLiteral("250"));
    QDir().mkpath(fx.programFolder() + QStringLiteral("DB"));
    QFile localizer(fx.programFolder() + QStringLiteral("DB/Turkce.ini"));
    QVERIFY(localizer.open(QIODevice::WriteOnly));
    localizer.close();

    // Reset to defaults first, so each checked value comes from this run.
    Startup() = StartupValues();
    RunStartupSequence(*fsdm);
    QVERIFY(ui.texts(QStringLiteral("exception")).isEmpty());
    const StartupValues& v = Startup();
    QCOMPARE(v.networkUserName, QStringLiteral("resepsiyon"));
    QCOMPARE(v.menuFile, fx.programFolder() + QStringLiteral("MNU/resepsiyon.MNU"));
    QVERIFY(QFileInfo(fx.programFolder() + QStringLiteral("MNU")).isDir());
    QVERIFY(QFileInfo(fx.programFolder() + QStringLiteral("Tsr")).isDir());
    QCOMPARE(v.listOutputType, 2);
    QCOMPARE(v.rowFontSize, 11);
    // The Excel key written as 0 turns into excelWhiteBackgrounds being true.
    QVERIFY(v.excelWhiteBackgrounds);
    // Kept as text, not converted to a number.
    QCOMPARE(v.stdRecordCount, QStringLiteral("250"));
    QVERIFY(!v.translationActive);
    QCOMPARE(v.localizerLocale, 1055);
    QCOMPARE(v.homeCurrencyCode, QStringLiteral("TL"));
    QVERIFY(!v.hostName.isEmpty());

    // With the cache off every later read goes to the table.
    QVERIFY(!fsdm->settings().keepSettingsInMemory());
    QVERIFY(fsdm->DB->execCommand(QStringLiteral("UPDATE CONFIG SET VALUESTR='500' WHERE "
                                                 "SECTIONSTR='DataSet'")));
    QCOMPARE(ReadSetting(QStringLiteral("DataSet"), QStringLiteral("Listelerde Std Kayit Sayisi"),
                         QStringLiteral("1000")),
             QStringLiteral("500"));
}

// A font setting that is not a number stops the sequence and its exception text is shown. The host
// name set earlier stays, and the menu file stays empty. The cache flag keeps the true set here
// although 0 is stored, so the step that reads it comes after the failing one.
void TstUpkeep::startupErrorSkipsRemainingSteps()
{
    DataFixture fx{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    TFSDM* fsdm = fx.startSharedModule();
    WriteSetting(QStringLiteral("Gorunum"), QStringLiteral("Std Formda Yazi Fontu"),
                 QStringLiteral("büyük"));
    WriteSetting(QStringLiteral("Sistem"), QStringLiteral("Parametreleri Hafızada Tut"),
                 QStringLiteral("0"));
    // Set to true against the stored 0, so any later step that applied the stored value would turn
    // it off.
    fsdm->settings().setKeepSettingsInMemory(true);
    Startup() = StartupValues();
    RunStartupSequence(*fsdm);
    QCOMPARE(ui.texts(QStringLiteral("exception")),
             QStringList(QStringLiteral("'büyük' is not a valid integer value")));
    // Steps before the error took effect, later ones did not.
    QVERIFY(!Startup().hostName.isEmpty());
    QVERIFY(Startup().menuFile.isEmpty());
    QVERIFY(fsdm->settings().keepSettingsInMemory());
}

// Points the program folder at a temporary folder. root ends with a separator, so file names are
// appended to it directly.
void TstUpkeep::smallRoutines()
{
    QTemporaryDir dir;
    ProgramFolder::setPath(dir.path());
    const QString root = ProgramFolder::path();

    // Option list: copied into OPT from the program folder, then loaded.
    QFile beside(root + QStringLiteral("cbUlke.txt"));
    QVERIFY(beside.open(QIODevice::WriteOnly));
    beside.write("Türkiye\r\nAlmanya\r\n");
    beside.close();
    // The file beside the program folder wins over the current items. Its CRLF lines become the
    // entries, and it is copied into OPT.
    QCOMPARE(LoadOptionList(QStringLiteral("cbUlke"), {QStringLiteral("x")}),
             QStringList({QStringLiteral("Türkiye"), QStringLiteral("Almanya")}));
    QVERIFY(QFile::exists(root + QStringLiteral("OPT/cbUlke.txt")));
    // Missing everywhere: the current items are saved and kept.
    QCOMPARE(LoadOptionList(QStringLiteral("cbSehir"), {QStringLiteral("Antalya")}),
             QStringList(QStringLiteral("Antalya")));
    // The list saved for cbSehir is read back when another name is given that file explicitly.
    QCOMPARE(LoadOptionList(QStringLiteral("baska"), {}, QStringLiteral("cbSehir.txt")),
             QStringList(QStringLiteral("Antalya")));

    // Language copy: from the English folder for German, from the base
    // folder for English.
    QDir().mkpath(root + QStringLiteral("TSR_en"));
    QFile en(root + QStringLiteral("TSR_en/Fatura.tsr"));
    QVERIFY(en.open(QIODevice::WriteOnly));
    en.write("english");
    en.close();
    QFile base(ProgramSubFolder(QStringLiteral("TSR")) + QStringLiteral("Fatura.tsr"));
    QVERIFY(base.open(QIODevice::WriteOnly));
    base.write("turkce");
    base.close();
    // In the default language, the base TSR file itself is returned.
    QCOMPARE(LanguageCopyOfFile(QStringLiteral("TSR"), QStringLiteral("Fatura.tsr")),
             root + QStringLiteral("TSR/Fatura.tsr"));
    // For German a copy is made in TSR_de, taken from the English folder, as its content shows.
    SetInterfaceLanguage(QStringLiteral("DE"));
    const QString de = LanguageCopyOfFile(QStringLiteral("TSR"), QStringLiteral("Fatura.tsr"));
    QCOMPARE(de, root + QStringLiteral("TSR_de/Fatura.tsr"));
    QFile deFile(de);
    QVERIFY(deFile.open(QIODevice::ReadOnly));
    QCOMPARE(deFile.readAll(), QByteArray("english"));
    // For English, with no TSR_en file left, the copy comes from the base folder.
    SetInterfaceLanguage(QStringLiteral("en"));
    QFile::remove(root + QStringLiteral("TSR_en/Fatura.tsr"));
    const QString enCopy = LanguageCopyOfFile(QStringLiteral("TSR"), QStringLiteral("Fatura.tsr"));
    QFile enFile(enCopy);
    QVERIFY(enFile.open(QIODevice::ReadOnly));
    QCOMPARE(enFile.readAll(), QByteArray("turkce"));
    // The default language is set again after these checks.
    SetInterfaceLanguage(QStringLiteral("tr"));

    // Copy failure is shown.
    ScriptedUi ui;
    // A missing source makes CopyFileContent return false and show one form.
    QVERIFY(!CopyFileContent(root + QStringLiteral("yok.txt"), root + QStringLiteral("x.txt")));
    QCOMPARE(ui.texts(QStringLiteral("form")).size(), 1);

    // The editor gets the file as one argument.
    QString program;
    QStringList arguments;
    // The launcher is swapped for one that records what it is given, and the saved one is put back
    // after the check.
    const ProgramLauncher saved = EditorLauncher();
    EditorLauncher() = [&](const QString& p, const QStringList& a) {
        program = p;
        arguments = a;
        return true;
    };
    qputenv("VISUAL", "");
    // VISUAL is empty, so EDITOR is used: its first word is the program, and its other words come
    // before the file.
    qputenv("EDITOR", "kate --new");
    // The file name, spaces and semicolon included, must arrive as one list element, unchanged.
    QVERIFY(OpenInEditor(QStringLiteral("/tmp/a b; rm x.txt")));
    QCOMPARE(program, QStringLiteral("kate"));
    QCOMPARE(arguments,
             QStringList({QStringLiteral("--new"), QStringLiteral("/tmp/a b; rm x.txt")}));
    EditorLauncher() = saved;

    // The database name is the catalog of a server string and the Data Source file name of a
    // file-based one. Empty input gives an empty result.
    QCOMPARE(DatabaseNameOf(QStringLiteral("Provider=SQLOLEDB;User ID=sa;Initial Catalog=OTEL2024;"
                                           "Data Source=SERVER")),
             QStringLiteral("OTEL2024"));
    QCOMPARE(DatabaseNameOf(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data "
                                           "Source=C:\\Orvanix\\DB\\ORVANIX.MDB;Persist Security "
                                           "Info=False")),
             QStringLiteral("ORVANIX.MDB"));
    QCOMPARE(DatabaseNameOf(QString()), QString());

    TDDSet ds;
    // HasProperty finds eTableName on a TDDSet but not Caption.
    QVERIFY(HasProperty(&ds, QStringLiteral("eTableName")));
    QVERIFY(!HasProperty(&ds, QStringLiteral("Caption")));
}

// The program names its folders one way; an older installation that spelt
// one differently keeps being used rather than getting a second, empty one.
void TstUpkeep::subFolderInAnyLetterCase_data()
{
    // Each row lists the folders made beforehand, the spelling asked for and the spelling expected
    // back.
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("found");
    QTest::newRow("new installation") << QStringList() << "Tsr"
                                      << "Tsr";
    QTest::newRow("older upper-case folder") << QStringList{"TSR"} << "Tsr"
                                             << "TSR";
    QTest::newRow("lower-case folder") << QStringList{"tsr"} << "Tsr"
                                       << "tsr";
    QTest::newRow("exact spelling wins") << QStringList{"TSR", "Tsr"} << "Tsr"
                                         << "Tsr";
    QTest::newRow("nested, each part") << QStringList{"users/ADM"} << "Users/adm"
                                       << "users/ADM";
}

// ProgramFolder::folder and ProgramSubFolder must both return the existing spelling with a
// trailing slash. The scope guard restores the program folder, since a failing QCOMPARE returns
// early. With no folder made beforehand one is created, so the count is 1; otherwise it stays as
// it was, such as the single entry users in the nested row.
void TstUpkeep::subFolderInAnyLetterCase()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, asked);
    QFETCH(QString, found);
    QTemporaryDir dir;
    const QString saved = ProgramFolder::path();
    auto restore = qScopeGuard([&] { ProgramFolder::setPath(saved); });
    ProgramFolder::setPath(dir.path());
    for (const QString& f : existing)
        QVERIFY(QDir().mkpath(dir.filePath(f)));
    QCOMPARE(ProgramFolder::folder(asked), ProgramFolder::path() + found + QLatin1Char('/'));
    QCOMPARE(ProgramSubFolder(asked), ProgramFolder::path() + found + QLatin1Char('/'));
    // No second folder of another spelling was made.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(),
             existing.isEmpty() ? 1 : existing.size());
}

// Links inside a folder are followed only as far as they stay inside it.
void TstUpkeep::containedPath_data()
{
    QTest::addColumn<QString>("link");     // made in the folder, empty: none
    QTest::addColumn<QString>("pointsTo"); // "@" is a folder outside, "~" the folder
    QTest::addColumn<QString>("path");     // relative to the folder
    QTest::addColumn<QString>("real");     // "~"-relative result, empty: refused
    // In the last row the path leaves lnk again with "..", and the expected result is the folder's
    // own a.txt. So ".." is taken against the path as written, not against the link's outside
    // target.
    QTest::newRow("file inside") << ""
                                 << ""
                                 << "a.txt"
                                 << "~/a.txt";
    QTest::newRow("file not made yet") << ""
                                       << ""
                                       << "yeni/b.txt"
                                       << "~/yeni/b.txt";
    QTest::newRow("parent") << ""
                            << ""
                            << "../a.txt"
                            << "";
    QTest::newRow("folder link out") << "lnk"
                                     << "@"
                                     << "lnk/x.FR3"
                                     << "";
    QTest::newRow("file link out") << "x.FR3"
                                   << "@/x.FR3"
                                   << "x.FR3"
                                   << "";
    QTest::newRow("dangling link") << "y.FR3"
                                   << "@/yok/y.FR3"
                                   << "y.FR3"
                                   << "";
    QTest::newRow("link inside the folder") << "takma.txt"
                                            << "~/a.txt"
                                            << "takma.txt"
                                            << "~/a.txt";
    QTest::newRow("back up after a link") << "lnk"
                                          << "@"
                                          << "lnk/../a.txt"
                                          << "~/a.txt";
}

// Makes FR3 holding a.txt, a file x.FR3 outside it, and possibly a link inside FR3. containedPath
// is then compared with the expected path, written from the folder's canonical form; an empty
// expectation means an empty result, a refusal.
void TstUpkeep::containedPath()
{
    QFETCH(QString, link);
    QFETCH(QString, pointsTo);
    QFETCH(QString, path);
    QFETCH(QString, real);
    QTemporaryDir base;
    QTemporaryDir outside;
    const QString folder = base.filePath(QStringLiteral("FR3"));
    QVERIFY(QDir().mkpath(folder));
    for (const QString& file :
         {folder + QStringLiteral("/a.txt"), outside.filePath(QStringLiteral("x.FR3"))}) {
        // Opened for writing only to create the empty file; QFile closes it when it goes out of
        // scope.
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // The temporary path may itself pass through links, so the expected path is built from the
    // canonical form.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    // replace edits in place, so a copy is edited: @ becomes the outside folder and ~ the FR3
    // folder.
    if (!link.isEmpty())
        QVERIFY(QFile::link(QString(pointsTo)
                                .replace(QLatin1Char('@'), outside.path())
                                .replace(QLatin1Char('~'), folder),
                            folder + QLatin1Char('/') + link));
    QCOMPARE(ProgramFolder::containedPath(folder, folder + QLatin1Char('/') + path),
             QString(real).replace(QLatin1Char('~'), canonical));
}

// A whole new content or nothing: a target that cannot take it keeps what
// it had and says why.
void TstUpkeep::wholeFileWrite_data()
{
    // An empty reason means the write must succeed. Otherwise it is the text expected after the
    // path in the error.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("new file in a new folder") << "new"
                                              << "";
    QTest::newRow("writable file") << "file"
                                   << "";
    QTest::newRow("read-only file") << "read-only"
                                    << "is read-only";
    QTest::newRow("folder") << "folder"
                            << "is a folder";
}

// "new" writes into a folder that does not exist yet. Other kinds prepare hedef as a folder, or as
// a file holding eski that is read-only in its row. WriteWholeFile must return true exactly when
// no reason is expected.
void TstUpkeep::wholeFileWrite()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(kind == QLatin1String("new") ? QStringLiteral("alt/yeni.txt")
                                                                   : QStringLiteral("hedef"));
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else if (kind != QLatin1String("new")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("eski");
        f.close();
        if (kind == QLatin1String("read-only"))
            QVERIFY(f.setPermissions(QFileDevice::ReadOwner));
    }
    QString error;
    QCOMPARE(WriteWholeFile(path, "yeni", &error), reason.isEmpty());
    QFile f(path);
    if (reason.isEmpty()) {
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("yeni"));
        return;
    }
    // On failure the error reads the path, a colon and the reason, and the target keeps what it
    // had.
    QCOMPARE(error, path + QStringLiteral(": ") + reason);
    if (kind == QLatin1String("folder")) {
        QVERIFY(QFileInfo(path).isDir());
    } else {
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("eski"));
        // Owner write permission is given back before the temporary folder is removed.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

// Replaces QTEST_MAIN. With --counter-worker and a folder the process only draws counters;
// otherwise it runs the tests.
int main(int argc, char** argv)
{
    if (argc >= 3 && qstrcmp(argv[1], "--counter-worker") == 0)
        return counterWorker(argc, argv);
    QCoreApplication app(argc, argv);
    TstUpkeep t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_upkeep.moc"
