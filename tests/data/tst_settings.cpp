/*
 * Tests the settings layer against the CONFIG table and INI files, on SQLite and PostgreSQL where
 * a row lists both engines. A first read stores its default as a row, and a write replaces that
 * row. With the cache on, repeated reads come from memory until a write, ClearSettingsCache, a
 * TDDSet edit of the row or a reconnect makes the next read reach the table. INI reads write
 * missing defaults into the file, and keys read from code page 1254 stay intact when the file is
 * rewritten. For the race test, main runs copies of this executable with --settings-worker; they
 * share the parent's fixture, and the parent counts the rows afterwards.
 */
#include "DataFixture.h"
#include "IniFile.h"
#include "ProgramFolder.h"
#include "ScriptedUi.h"
#include "SettingsStore.h"
#include "TDDSet.h"
#include "TFSDM.h"
#include "TField.h"
#include "TestDatabases.h"
#include "WorkerCopies.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>
#include <QtTest>

namespace {

// Counts CONFIG rows for one section and key. A result of -1 means the count query gave no row,
// which stays distinct from a real 0. Section and key are pasted into the SQL text, so callers
// pass names without quotes.
int rowCount(TFSDM* fsdm, const QString& section, const QString& key)
{
    QSqlQuery q = fsdm->DB->newQuery();
    fsdm->DB->exec(q, QStringLiteral("SELECT COUNT(*) FROM CONFIG WHERE SECTIONSTR='%1' AND "
                                     "KEYNAME='%2'")
                          .arg(section, key));
    return q.next() ? q.value(0).toInt() : -1;
}

QString storedValue(TFSDM* fsdm, const QString& section, const QString& key)
{
    QSqlQuery q = fsdm->DB->newQuery();
    fsdm->DB->exec(q, QStringLiteral("SELECT VALUESTR FROM CONFIG WHERE SECTIONSTR='%1' AND "
                                     "KEYNAME='%2'")
                          .arg(section, key));
    return q.next() ? q.value(0).toString() : QStringLiteral("<none>");
}

// Changes a stored value behind the settings layer, to show whether a later read comes from the
// table or from memory. arg fills %1 and %2 with section and key and %3 with the value, even
// though %3 comes first in the text.
void setStored(TFSDM* fsdm, const QString& section, const QString& key, const QString& value)
{
    QVERIFY(fsdm->DB->execCommand(QStringLiteral("UPDATE CONFIG SET VALUESTR='%3' WHERE "
                                                 "SECTIONSTR='%1' AND KEYNAME='%2'")
                                      .arg(section, key, value)));
}

constexpr int kWorkers = 4;
// Keys per section that each worker touches in every round.
constexpr int kKeys = 12;

// One of several processes reading and writing the same options at once.
int settingsWorker(int argc, char** argv)
{
    // A worker is its own process, so it makes its own QCoreApplication before using the fixture.
    QCoreApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    const int id = QString::fromLatin1(argv[3]).toInt();
    // argv[2] is the parent's program folder and argv[3] the worker's index; attach joins the
    // database the parent's fixture prepared.
    auto fx = DataFixture::attach(folder);
    try {
        TFSDM* fsdm = fx->startSharedModule();
        // Caching is off, so every read and write in the loop reaches CONFIG and the workers
        // contend for the same rows.
        fsdm->settings().setKeepSettingsInMemory(false);
        for (int round = 0; round < 3; ++round) {
            for (int k = 0; k < kKeys; ++k) {
                const QString key = QStringLiteral("Anahtar %1").arg(k);
                // Each key and round makes three calls. A read may insert the default. A write
                // replaces the value. A first read in a section named after the round is tried by
                // every worker with "ilk".
                ReadSetting(QStringLiteral("Yarış"), key, QStringLiteral("varsayılan"));
                WriteSetting(QStringLiteral("Yarış"), key,
                             QStringLiteral("worker %1 round %2").arg(id).arg(round));
                ReadSetting(QStringLiteral("Yeni %1").arg(round), key, QStringLiteral("ilk"));
            }
        }
    } catch (const KjxError& e) {
        // Any settings error ends the worker with exit code 2; the parent accepts only 0.
        fprintf(stderr, "worker %d: %s\n", id, qPrintable(e.text()));
        return 2;
    }
    return 0;
}

} // namespace

class TstSettings : public QObject
{
    Q_OBJECT

private slots:
    void firstReadStoresDefault_data();
    void firstReadStoresDefault();
    void cacheRules_data();
    void cacheRules();
    void cacheForgetsRowEditsAndReconnects_data();
    void cacheForgetsRowEditsAndReconnects();
    void machineSettingSection();
    void keepInMemoryOffReadsTable();
    void iniMissingVersusEmpty();
    void iniKeepsKeysAsWritten();
    void concurrentWritersLeaveOneRow_data();
    void concurrentWritersLeaveOneRow();
};

// Adds the engine column with one row for SQLite and one for PostgreSQL; the engine travels as an
// int and is cast back to SqlEngine.
static void addEngines()
{
    QTest::addColumn<int>("engine");
    QTest::newRow("sqlite") << int(SqlEngine::SQLite);
    QTest::newRow("postgresql") << int(SqlEngine::PostgreSQL);
}

void TstSettings::firstReadStoresDefault_data()
{
    addEngines();
}

void TstSettings::firstReadStoresDefault()
{
    QFETCH(int, engine);
    DataFixture fx{SqlEngine(engine)};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    TFSDM* fsdm = fx.startSharedModule();
    // With the cache off, each ReadSetting below reaches CONFIG, so the row counts show what the
    // read itself stored.
    fsdm->settings().setKeepSettingsInMemory(false);

    // The default holds single quotes and must come back, and be stored, exactly as given.
    QCOMPARE(ReadSetting("Tapi", "Login URL", "http://x/?a='b'"),
             QStringLiteral("http://x/?a='b'"));
    QCOMPARE(rowCount(fsdm, "Tapi", "Login URL"), 1);
    QCOMPARE(storedValue(fsdm, "Tapi", "Login URL"), QStringLiteral("http://x/?a='b'"));
    // The second read returns what is stored, not the new default.
    setStored(fsdm, "Tapi", "Login URL", "stored");
    QCOMPARE(ReadSetting("Tapi", "Login URL", "other default"), QStringLiteral("stored"));
    QCOMPARE(rowCount(fsdm, "Tapi", "Login URL"), 1);

    // Writing a value with quotes and a semicolon, then overwriting it, must leave a single row
    // holding the latest value.
    WriteSetting("Tapi", "Not", "O'Brien; \"alıntı\"");
    QCOMPARE(ReadSetting("Tapi", "Not", ""), QStringLiteral("O'Brien; \"alıntı\""));
    WriteSetting("Tapi", "Not", "ikinci");
    QCOMPARE(rowCount(fsdm, "Tapi", "Not"), 1);
    QCOMPARE(ReadSetting("Tapi", "Not", ""), QStringLiteral("ikinci"));
    // No message may have been shown through the scripted UI during these reads and writes.
    QVERIFY(ui.shown.isEmpty());
}

void TstSettings::cacheRules_data()
{
    addEngines();
}

void TstSettings::cacheRules()
{
    QFETCH(int, engine);
    DataFixture fx{SqlEngine(engine)};
    KJX_FIXTURE_OR_SKIP(fx);
    TFSDM* fsdm = fx.startSharedModule();
    SettingsStore& st = fsdm->settings();
    st.setKeepSettingsInMemory(true);

    // The first read stores "1" and puts it in the cache.
    QCOMPARE(ReadSetting("Sistem", "K", "1"), QStringLiteral("1"));
    setStored(fsdm, "Sistem", "K", "changed elsewhere");
    // Cached: the table is not read again...
    QCOMPARE(ReadSetting("Sistem", "K", "1"), QStringLiteral("1"));
    // ...and the cache key has no program name, so it answers for any program.
    QCOMPARE(ReadSetting("Sistem", "K", "x", "BASKA"), QStringLiteral("1"));
    // A write drops the entry: the next read goes to the table.
    WriteSetting("Sistem", "K", "yeni");
    QCOMPARE(ReadSetting("Sistem", "K", "1"), QStringLiteral("yeni"));
    setStored(fsdm, "Sistem", "K", "again");
    ClearSettingsCache();
    QCOMPARE(ReadSetting("Sistem", "K", "1"), QStringLiteral("again"));
    // Reads fill the cache even while it is not consulted.
    st.setKeepSettingsInMemory(false);
    ClearSettingsCache();
    ReadSetting("Sistem", "L", "5");
    // The cache key is the section and key joined by a space: section "Sistem" and key "L" give
    // "Sistem L".
    QVERIFY(st.settingsCache().contains(QStringLiteral("Sistem L")));
}

void TstSettings::cacheForgetsRowEditsAndReconnects_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("expected");
    // Six rows in all: three kinds of change on each engine. A deleted row reads back as the
    // default. An edited row, or a value stored before the reconnect, reads back as the new value.
    for (int engine : {int(SqlEngine::SQLite), int(SqlEngine::PostgreSQL)}) {
        const char* e = engine == int(SqlEngine::SQLite) ? "sqlite" : "postgresql";
        QTest::addRow("%s row edited in a form", e) << engine << "edit"
                                                    << "ftp.example.local";
        QTest::addRow("%s row deleted in a form", e) << engine << "delete"
                                                     << "default";
        QTest::addRow("%s reconnected", e) << engine << "reconnect"
                                           << "ftp.example.local";
    }
}

// An option changed through a form that edits CONFIG as rows, or stored by
// another workstation before a reconnect, is what the next reader gets.
void TstSettings::cacheForgetsRowEditsAndReconnects()
{
    QFETCH(int, engine);
    QFETCH(QString, change);
    QFETCH(QString, expected);
    DataFixture fx{SqlEngine(engine)};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    TFSDM* fsdm = fx.startSharedModule();
    // With the cache on, the first read keeps "default" in memory; only the change below may make
    // the second read see anything else.
    fsdm->settings().setKeepSettingsInMemory(true);
    QCOMPARE(ReadSetting("ftp params", "host", "default"), QStringLiteral("default"));
    if (change == QLatin1String("reconnect")) {
        // The table is changed directly, then the connection is closed and reopened; the test
        // expects the reopen to make the cached value give way.
        setStored(fsdm, "ftp params", "host", expected);
        fsdm->DB->close();
        QVERIFY(fsdm->DB->open());
    } else {
        // The other cases use a TDDSet on CONFIG, filtered to the one row the first read created,
        // so exactly one record must be open.
        TDDSet rows;
        rows.setETableName(QStringLiteral("CONFIG"));
        rows.setEFilter(QStringLiteral("SECTIONSTR='ftp params' AND KEYNAME='host'"));
        rows.open();
        QCOMPARE(rows.recordCount(), 1);
        if (change == QLatin1String("edit")) {
            rows.edit();
            rows.fieldByName(QStringLiteral("VALUESTR"))->setValue(expected);
            rows.post();
        } else {
            QVERIFY(rows.deleteRecord());
        }
    }
    QCOMPARE(ReadSetting("ftp params", "host", "default"), expected);
}

void TstSettings::machineSettingSection()
{
    DataFixture fx{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(fx);
    // Set before the module starts, and removed at the end so later tests run without it.
    qputenv("KJX_COMPUTER_NAME", "PC1");
    TFSDM* fsdm = fx.startSharedModule();
    WriteMachineSetting("Tapi", "Device Id", "2");
    // A machine setting is kept under the section prefixed with the computer name and a dash:
    // "Tapi" on PC1 becomes "PC1-Tapi".
    QCOMPARE(storedValue(fsdm, "PC1-Tapi", "Device Id"), QStringLiteral("2"));
    QCOMPARE(ReadMachineSetting("Tapi", "Device Id", "0"), QStringLiteral("2"));
    qunsetenv("KJX_COMPUTER_NAME");
}

void TstSettings::keepInMemoryOffReadsTable()
{
    DataFixture fx{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(fx);
    {
        // The first start stores the switch that turns the cache off, as an ordinary setting.
        TFSDM* fsdm = fx.startSharedModule();
        WriteSetting("Sistem", "Parametreleri Hafızada Tut", "0");
        Q_UNUSED(fsdm);
    }
    // A second start reads that stored switch, so keepSettingsInMemory is already false without a
    // call to set it.
    TFSDM* fsdm = fx.startSharedModule();
    QVERIFY(!fsdm->settings().keepSettingsInMemory());
    QCOMPARE(ReadSetting("Genel", "A", "1"), QStringLiteral("1"));
    setStored(fsdm, "Genel", "A", "2");
    // The table change shows at once: nothing was served from memory.
    QCOMPARE(ReadSetting("Genel", "A", "1"), QStringLiteral("2"));
}

void TstSettings::iniMissingVersusEmpty()
{
    DataFixture fx{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(fx);
    TFSDM* fsdm = fx.startSharedModule();
    fsdm->settings().setKeepSettingsInMemory(false);
    // Names are appended to programFolder directly; ReadIniSetting("Ayar", ...) works on this
    // Ayar.Ini.
    const QString path = fx.programFolder() + QStringLiteral("Ayar.Ini");
    IniFile ini(path);
    // An entry with an empty value is written first, to compare a present but empty key with a
    // missing one.
    QVERIFY(ini.setValue(QStringLiteral("Bölüm"), QStringLiteral("Boş"), QString()));

    // Missing: the default comes back and is written into the file.
    QCOMPARE(ReadIniSetting("Ayar", "Bölüm", "Yok", "v"), QStringLiteral("v"));
    bool found = false;
    // found reports that the key now exists in the file, so the default was written back, not only
    // returned.
    QCOMPARE(ini.value(QStringLiteral("Bölüm"), QStringLiteral("Yok"), {}, &found),
             QStringLiteral("v"));
    QVERIFY(found);
    // Present and empty: the empty text, and the file keeps it empty.
    QCOMPARE(ReadIniSetting("Ayar", "Bölüm", "Boş", "v"), QString());
    QCOMPARE(ini.value(QStringLiteral("Bölüm"), QStringLiteral("Boş"), QStringLiteral("?")),
             QString());
    // Empty section and key stand for "XXX".
    WriteIniSetting("Ayar", "", "", "z");
    // Empty section and key are both replaced by XXX when written.
    QCOMPARE(ini.value(QStringLiteral("XXX"), QStringLiteral("XXX")), QStringLiteral("z"));

    // Database.Ini is never answered from the cache.
    fsdm->settings().setKeepSettingsInMemory(true);
    // The cache is on here, yet a change made to Database.Ini behind the settings layer shows on
    // the next read.
    QCOMPARE(ReadDatabaseIni("Otel", "Anahtar", "1"), QStringLiteral("1"));
    IniFile(fx.programFolder() + QStringLiteral("Database.Ini"))
        .setValue(QStringLiteral("Otel"), QStringLiteral("Anahtar"), QStringLiteral("0"));
    QCOMPARE(ReadDatabaseIni("Otel", "Anahtar", "1"), QStringLiteral("0"));
}

void TstSettings::iniKeepsKeysAsWritten()
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/Database.Ini");
    // A file written by the Windows programs of the family, in code page 1254.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The literal is split after \xf0 because a hex escape would otherwise swallow the following
    // e. The file has CRLF line ends and a comment line that the rewrite must keep.
    f.write("[XXX]\r\nVeri Taban\xfd Dosyas\xfd=DB\\ORVANIX.MDB\r\n; yorum\r\n[Di\xf0"
            "er]\r\nA=1\r\n");
    f.close();
    IniFile ini(path);
    // Finding the value by the Unicode spelling of the key shows IniFile decodes the file's bytes
    // as code page 1254.
    QCOMPARE(ini.value(QStringLiteral("XXX"), QStringLiteral("Veri Tabanı Dosyası")),
             QStringLiteral("DB\\ORVANIX.MDB"));
    QVERIFY(ini.setValue(QStringLiteral("XXX"), QStringLiteral("Veri Tabanı Dosyası"),
                         QStringLiteral("DB\\YENİ.db")));
    QVERIFY(ini.setValue(QStringLiteral("Diğer"), QStringLiteral("B"), QStringLiteral("2")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // After a write, the file is read back as UTF-8 and must hold the changed key and value as
    // written.
    const QString text = QString::fromUtf8(f.readAll());
    QVERIFY2(text.contains(QStringLiteral("Veri Tabanı Dosyası=DB\\YENİ.db")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("; yorum")));
    // A new key is appended after the existing ones in its section.
    QCOMPARE(ini.keys(QStringLiteral("Diğer")), (QStringList{"A", "B"}));
}

void TstSettings::concurrentWritersLeaveOneRow_data()
{
    addEngines();
}

void TstSettings::concurrentWritersLeaveOneRow()
{
    QFETCH(int, engine);
    DataFixture fx{SqlEngine(engine)};
    KJX_FIXTURE_OR_SKIP(fx);
    // Starts kWorkers copies with --settings-worker, the shared program folder and an index; every
    // copy must have finished with exit code 0.
    const auto workers = RunWorkerCopies(
        kWorkers,
        [&](int i) {
            return QStringList{QStringLiteral("--settings-worker"), fx.programFolder(),
                               QString::number(i)};
        },
        120000);
    for (const WorkerCopy& w : workers) {
        QVERIFY(w.finished);
        QCOMPARE(w.exitCode, 0);
    }
    TFSDM* fsdm = fx.startSharedModule();
    for (int k = 0; k < kKeys; ++k) {
        const QString key = QStringLiteral("Anahtar %1").arg(k);
        // Whatever the interleaving, each key must have exactly one row whose value ends with a
        // round 2 write, and each round section must hold one row with "ilk".
        QCOMPARE(rowCount(fsdm, QStringLiteral("Yarış"), key), 1);
        QVERIFY(storedValue(fsdm, QStringLiteral("Yarış"), key).endsWith(QLatin1String("round 2")));
        for (int round = 0; round < 3; ++round) {
            QCOMPARE(rowCount(fsdm, QStringLiteral("Yeni %1").arg(round), key), 1);
            QCOMPARE(storedValue(fsdm, QStringLiteral("Yeni %1").arg(round), key),
                     QStringLiteral("ilk"));
        }
    }
}

int main(int argc, char** argv)
{
    // An argc of at least 4 guarantees argv[2] and argv[3] for the worker, which runs before the
    // test runner's QCoreApplication is made.
    if (argc >= 4 && qstrcmp(argv[1], "--settings-worker") == 0)
        return settingsWorker(argc, argv);
    QCoreApplication app(argc, argv);
    TstSettings t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_settings.moc"
