/*
 * Tests the desktop-file checks. DatabaseUnusable, run at opening, must report a file that is
 * empty, not SQLite, cut short, or damaged where the schema or a needed table lives. Damage
 * elsewhere is left to the whole-file check that StartDesktopFileCheck runs in the background.
 * Each case builds a fresh SQLite file in a temporary folder over a plain QSQLITE connection,
 * damages it in one named way, and then opens it through TOrvanixDB. The background case also
 * checks that a finding is shown once as a warning and written to the error log.
 */
#include "DatabaseCheck.h"
#include "ProgramFolder.h"
#include "ScriptedUi.h"
#include "TOrvanixDB.h"

#include <QFile>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

namespace {

// Must equal the page size set when the file is made, so that the offsets from overwritePage and
// pageCount line up with the file's pages.
constexpr int kPageSize = 4096;

// Runs statements on a desktop file with a plain connection of its own
// (rollback journal, so the file alone holds everything once it closes).
bool onFile(const QString& file, const QStringList& statements, QString* error,
            QVariant* firstValue = nullptr)
{
    // A fresh connection name keeps each call from reusing or clashing with any existing
    // QSqlDatabase connection.
    const QString name = QUuid::createUuid().toString(QUuid::Id128);
    bool ok = true;
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        c.setDatabaseName(file);
        ok = c.open();
        QSqlQuery q(c);
        for (const QString& s : statements) {
            // Stops at the first failure, which fills error with the statement and the driver
            // text. firstValue takes the first column of the first row of each statement that
            // returns one, so the last such statement wins.
            if (!ok)
                break;
            ok = q.exec(s);
            if (!ok)
                *error = s + QStringLiteral(": ") + q.lastError().text();
            else if (firstValue && q.next())
                *firstValue = q.value(0);
        }
        q.finish();
        c.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// A desktop file with the tables opening needs and a call history spread
// over many pages after theirs.
bool makeDesktopFile(const QString& file, QString* error)
{
    // page_size takes effect only because it runs before the first table is made. Each of the 3000
    // TAPILOG rows carries 300 hex characters (hex of 150 zero bytes), about 900 KB in all, which
    // spreads the table over some 220 pages after those of CONFIG and MISAFIR.
    QStringList s{
        QStringLiteral("PRAGMA page_size=%1").arg(kPageSize),
        QStringLiteral("CREATE TABLE CONFIG (BOLUM TEXT, ANAHTAR TEXT, DEGER TEXT)"),
        QStringLiteral("INSERT INTO CONFIG VALUES ('Sistem','Dil','TR')"),
        QStringLiteral("CREATE TABLE MISAFIR (MID INTEGER PRIMARY KEY, AD TEXT, SOYAD TEXT)"),
        QStringLiteral("INSERT INTO MISAFIR VALUES (1,'Ayşe','Demir')"),
        QStringLiteral("CREATE TABLE TAPILOG (ID INTEGER PRIMARY KEY, ARAYANNO TEXT, NOTLAR TEXT)"),
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<3000) "
                       "INSERT INTO TAPILOG SELECT i, '532' || i, hex(zeroblob(150)) FROM n"),
    };
    return onFile(file, s, error);
}

// Overwrites page `page` (1-based) of the file from byte `from` of the page
// with garbage.
bool overwritePage(const QString& file, int page, int from = 0)
{
    QFile f(file);
    // Page n starts at byte (n-1)*4096; for example, page 3 with from 0 starts at 8192.
    if (!f.open(QIODevice::ReadWrite) || !f.seek(qint64(page - 1) * kPageSize + from))
        return false;
    // Overwrites from the offset to the end of that page only, so the pages before and after stay
    // intact.
    return f.write(QByteArray(kPageSize - from, '\xA5')) == kPageSize - from;
}

int pageCount(const QString& file)
{
    // Integer division drops any partial last page.
    return int(QFileInfo(file).size() / kPageSize);
}

int rootPage(const QString& file, const QString& table)
{
    QString error;
    QVariant root;
    // rootPage gives 0 when the table is missing or the query fails, because root then stays
    // invalid.
    onFile(file, {QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name='%1'").arg(table)},
           &error, &root);
    return root.toInt();
}

// Damages the file as the row says; false when that failed.
bool damage(const QString& file, const QString& how)
{
    QFile f(file);
    QString error;
    if (how == QLatin1String("none"))
        return true;
    if (how == QLatin1String("empty"))
        return f.resize(0);
    if (how == QLatin1String("cut short"))
        return f.resize(qint64(pageCount(file) / 3) * kPageSize);
    if (how == QLatin1String("text")) {
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        return f.write(QByteArray("guest list\n").repeated(1000)) > 0;
    }
    // Starting at byte 100 keeps the 100-byte SQLite file header, so the file is still recognised
    // while the schema on page 1 is destroyed.
    if (how == QLatin1String("schema"))
        return overwritePage(file, 1, 100);
    if (how == QLatin1String("guests' page"))
        return overwritePage(file, rootPage(file, QStringLiteral("MISAFIR")));
    if (how == QLatin1String("no guests"))
        return onFile(file, {QStringLiteral("DROP TABLE MISAFIR")}, &error);
    if (how == QLatin1String("deep in the history"))
        return overwritePage(file, pageCount(file) * 2 / 3);
    // An unknown damage name returns false, so a misspelt row fails its QVERIFY.
    return false;
}

const QStringList kNeeded{QStringLiteral("CONFIG"), QStringLiteral("MISAFIR")};

} // namespace

class TstDatabaseCheck : public QObject
{
    Q_OBJECT

private slots:
    void startReadsWhatOpeningNeeds_data();
    void startReadsWhatOpeningNeeds();
    void wholeFileCheckedInTheBackground_data();
    void wholeFileCheckedInTheBackground();
    void removedFileIsNotMadeAgain();
};

void TstDatabaseCheck::startReadsWhatOpeningNeeds_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("finding");
    QTest::newRow("sound") << "none"
                           << "";
    // An empty file opens as an empty database, so the finding is the missing tables, listed in
    // kNeeded order.
    QTest::newRow("empty file") << "empty"
                                << "has no table CONFIG, MISAFIR";
    QTest::newRow("not a database") << "text"
                                    << "is damaged";
    QTest::newRow("cut short") << "cut short"
                               << "is damaged";
    QTest::newRow("schema overwritten") << "schema"
                                        << "is damaged";
    QTest::newRow("a needed table's page overwritten") << "guests' page"
                                                       << "is damaged";
    QTest::newRow("no guests") << "no guests"
                               << "has no table MISAFIR";
    // Damage the start does not read: found by the background check.
    QTest::newRow("deep in the history") << "deep in the history"
                                         << "";
}

void TstDatabaseCheck::startReadsWhatOpeningNeeds()
{
    QFETCH(QString, how);
    QFETCH(QString, finding);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ORVANIX.db"));
    QString error;
    QVERIFY2(makeDesktopFile(file, &error), qPrintable(error));
    QVERIFY(damage(file, how));

    TOrvanixDB db(QStringLiteral("DB"));
    db.setConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + file);
    // Opening must succeed whatever the damage: DatabaseUnusable reports the damage, not open().
    QVERIFY2(db.open(&error), qPrintable(error));
    const QString problem = DatabaseUnusable(db, kNeeded);
    if (finding.isEmpty()) {
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    } else {
        // A finding must name the file and point to Database.Ini.
        QVERIFY2(problem.contains(finding) && problem.contains(file), qPrintable(problem));
        QVERIFY2(problem.contains(QLatin1String("Database.Ini")), qPrintable(problem));
    }
}

void TstDatabaseCheck::wholeFileCheckedInTheBackground_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("damaged");
    QTest::newRow("sound") << "none" << false;
    QTest::newRow("deep in the history") << "deep in the history" << true;
}

void TstDatabaseCheck::wholeFileCheckedInTheBackground()
{
    QFETCH(QString, how);
    QFETCH(bool, damaged);
    QTemporaryDir dir;
    // The program folder is set so that the error log lands in Errors/ErrorLog.Txt under the
    // temporary folder.
    ProgramFolder::setPath(dir.path());
    const QString file = dir.filePath(QStringLiteral("ORVANIX.db"));
    QString error;
    QVERIFY2(makeDesktopFile(file, &error), qPrintable(error));
    QVERIFY(damage(file, how));
    ScriptedUi ui;

    // The program's own connection stays open and in use meanwhile.
    TOrvanixDB db(QStringLiteral("DB"));
    db.setConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + file);
    QVERIFY2(db.open(&error), qPrintable(error));
    QVERIFY(DatabaseUnusable(db, kNeeded).isEmpty());
    std::unique_ptr<DesktopFileCheck> check = StartDesktopFileCheck(db);
    QVERIFY(check);
    QSignalSpy done(check.get(), &DesktopFileCheck::finished);
    // The write runs while the check is under way, so the check must cope with the file being
    // changed.
    QVERIFY(db.execCommand(QStringLiteral("UPDATE MISAFIR SET AD='Ayşe' WHERE MID=1")));
    // wait() returns false if finished was emitted before the wait began; the count check covers
    // that case.
    QVERIFY(done.wait(60000) || done.count() == 1);
    // First argument of the first finished signal: the finding, which is empty for a sound file.
    const QString found = done.value(0).value(0).toString();
    QCOMPARE(!found.isEmpty(), damaged);
    QList<ScriptedUi::Shown> warnings;
    for (const ScriptedUi::Shown& s : ui.shown)
        if (s.what == QLatin1String("warning"))
            warnings << s;
    if (!damaged) {
        QVERIFY(warnings.isEmpty());
        return;
    }
    QVERIFY2(found.contains(QLatin1String("is damaged")) && found.contains(file),
             qPrintable(found));
    // Shown once, and filed for whoever looks after the desk.
    QCOMPARE(warnings.size(), 1);
    QCOMPARE(warnings[0].text, found);
    QFile log(dir.filePath(QStringLiteral("Errors/ErrorLog.Txt")));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(log.readAll()).contains(QLatin1String("is damaged")));
}

void TstDatabaseCheck::removedFileIsNotMadeAgain()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ORVANIX.db"));
    // A missing file yields no finding, and the check must not create the file, as SQLite would
    // when opening it for writing.
    QCOMPARE(DesktopFileDamage(file), QString());
    QVERIFY(!QFileInfo::exists(file));
}

QTEST_GUILESS_MAIN(TstDatabaseCheck)
#include "tst_databasecheck.moc"
