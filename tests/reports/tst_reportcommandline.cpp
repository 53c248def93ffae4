/*
 * Runs the kjxphone program as a child process with --report, --sql and --pdf against a SQLite
 * fixture database, then checks its exit code, its standard error and the text pdftotext pulls out
 * of the PDF it wrote. initTestCase seeds a KONUK table once, and every later test reuses that
 * database and the FR3 report folder under the fixture's program folder, so designs and links left
 * there by one test are still present for the next. The shared module is started only around
 * direct database use and is stopped again before any child runs. The last test makes no child
 * process: it drives the datasets and report preparation in-process.
 */
#include "DataFixture.h"
#include "KjxError.h"
#include "ReportData.h"
#include "ReportLayout.h"
#include "ReportModel.h"
#include "TDDSet.h"
#include "TDataSource.h"
#include "TFSDM.h"
#include "TOrvanixDB.h"
#include "TestDatabases.h"
#include "TestFiles.h"

#include <QDir>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// kjxphone --report NAME --sql STATEMENT --pdf FILE from a shell without a
// display, on a desktop database.
class TstReportCommandLine : public QObject
{
    Q_OBJECT

private slots:
    // Seeds the KONUK rows every other test reads; skips the whole test case if the PDF text tool
    // or the fixture is unavailable.
    void initTestCase();
    void rendersDesignsAndMakesMissingOnes();
    void failures_data();
    void failures();
    void pdfTargetThatCannotTakeTheReport_data();
    void pdfTargetThatCannotTakeTheReport();
    void designLinkLeavingTheFolder_data();
    void designLinkLeavingTheFolder();
    void sqlOnlyReads_data();
    void sqlOnlyReads();
    void detailDatasetFollowsMaster();

private:
    // Returns the child's exit code, -1 if it crashed and -2 if it ran past 60 seconds; err
    // receives its standard error, or "timed out".
    int run(const QStringList& args, QString* err);
    // Extracts the PDF's text with pdftotext and returns it normalized.
    static QString pdfText(const QString& pdf);

    // Fixture owning the SQLite database and the program folder the child is pointed at.
    std::unique_ptr<DataFixture> m_fx;
    // Report folder path with a trailing slash, so design names are appended to it directly.
    QString m_fr3;
};

void TstReportCommandLine::initTestCase()
{
    // Every rendering check reads the PDF through pdftotext, so without it the whole test case is
    // skipped rather than failed.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    m_fx = std::make_unique<DataFixture>(SqlEngine::SQLite);
    KJX_FIXTURE_OR_SKIP(*m_fx);
    TFSDM* fsdm = m_fx->startSharedModule();
    // Rows chosen for the grouped report: room 101 holds 10.5 and 20 (sum 30.50), room 102 holds
    // 7.25, for a grand total of 37.75.
    QVERIFY(fsdm->DB->execCommand(
        QStringLiteral("CREATE TABLE KONUK (ADI VARCHAR(40), ODANO INTEGER, TUTAR FLOAT)")));
    QVERIFY(
        fsdm->DB->execCommand(QStringLiteral("INSERT INTO KONUK VALUES ('Ayşe Yılmaz', 101, 10.5), "
                                             "('Ali Veli', 101, 20), ('Çağrı Öz', 102, 7.25)")));
    // Released before any child process is started; the tests that query in-process start it
    // again.
    m_fx->stopSharedModule();
    m_fr3 = m_fx->programFolder() + QStringLiteral("/FR3/");
}

int TstReportCommandLine::run(const QStringList& args, QString* err)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the child at the fixture's program folder, which holds the seeded database and the
    // FR3 folder.
    env.insert(QStringLiteral("KJX_HOME"), m_fx->programFolder());
    // A shell with no display at all.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Cleared as well, so no platform plugin is forced on the child and it must cope with having
    // no display by itself.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(qEnvironmentVariable("KJX_BINARY_DIR") + QStringLiteral("/kjxphone"), args);
    // After a timeout the child is killed and reaped, so it cannot outlive the QProcess object.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        *err = QStringLiteral("timed out");
        return -2;
    }
    *err = QString::fromLocal8Bit(p.readAllStandardError());
    // A crash maps to -1, which never matches the expected codes 0, 1 or 2.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QString TstReportCommandLine::pdfText(const QString& pdf)
{
    QProcess p;
    // -layout keeps the printed columns on their lines; "-" sends the text to standard output
    // instead of a file.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // The result is not checked: a hung or failed pdftotext yields empty text, and the contains
    // checks then fail.
    p.waitForFinished(30000);
    // NFKC makes composed and decomposed letters such as ş, and any ligatures, compare equal to
    // the literals in the tests.
    return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

void TstReportCommandLine::rendersDesignsAndMakesMissingOnes()
{
    const QString sql =
        QStringLiteral("SELECT ADI, ODANO, TUTAR FROM KONUK ORDER BY ODANO, ADI DESC");
    const QString pdf = m_fx->programFolder() + QStringLiteral("/out/liste.pdf");
    QString err;

    // No design yet: the plain list of the statement's fields, saved.
    QFile::remove(m_fr3 + QStringLiteral("GECE.FR3"));
    QCOMPARE(run({QStringLiteral("--report"), QStringLiteral("GECE.FR3"), QStringLiteral("--sql"),
                  sql, QStringLiteral("--pdf"), pdf},
                 &err),
             0);
    QString text = pdfText(pdf);
    // Spaces are dropped from both sides because layout mode can pad or split a title across
    // columns; "1 / 1" is the page counter.
    for (const QString& t :
         {QStringLiteral("GECE"), QStringLiteral("ADI"), QStringLiteral("ODANO"),
          QStringLiteral("Ayşe Yılmaz"), QStringLiteral("Çağrı Öz"), QStringLiteral("1 / 1")})
        QVERIFY2(QString(text).remove(' ').contains(QString(t).remove(' ')),
                 qPrintable(t + QStringLiteral(" missing in:\n") + text));
    // ORDER BY ODANO, ADI DESC: inside room 101 "Ayşe Yılmaz" sorts above "Ali Veli" ('y' > 'l'),
    // so under DESC it prints first.
    QVERIFY(text.indexOf(QStringLiteral("Ayşe Yılmaz")) < text.indexOf(QStringLiteral("Ali Veli")));
    // The generated design was written back to the folder, and it contains the object Data3.
    const ReportDesign saved = LoadDesign(m_fr3 + QStringLiteral("GECE.FR3"));
    QVERIFY(saved.findObject(QStringLiteral("Data3")));

    // The saved design is used from now on: a change to it shows.
    ReportDesign changed = saved;
    // The bracketed expression must be evaluated at print time ("X"), which shows the edited file
    // was reread and not regenerated.
    changed.findObject(QStringLiteral("Memo1"))->text =
        QStringLiteral("Gece Listesi [UpperCase('x')]");
    SaveDesign(changed, m_fr3 + QStringLiteral("GECE.FR3"));
    QCOMPARE(run({QStringLiteral("--report"), QStringLiteral("GECE.FR3"), QStringLiteral("--sql"),
                  sql, QStringLiteral("--pdf"), pdf},
                 &err),
             0);
    // pdfText is called a second time only to build the failure message.
    QVERIFY2(pdfText(pdf).contains(QStringLiteral("Gece Listesi X")), qPrintable(pdfText(pdf)));

    // A designed report with groups and sums.
    QFile::copy(qEnvironmentVariable("KJX_SOURCE_DIR") +
                    QStringLiteral("/tests/reports/designs/grouped.FR3"),
                m_fr3 + QStringLiteral("Oda.FR3"));
    QCOMPARE(run({QStringLiteral("--report"), QStringLiteral("Oda.FR3"), QStringLiteral("--sql"),
                  sql, QStringLiteral("--pdf"), pdf},
                 &err),
             0);
    text = pdfText(pdf);
    // 10.5 + 20 = 30.50 for room 101; adding 7.25 gives the grand total of 37.75.
    QVERIFY2(text.contains(QStringLiteral("Oda toplamı 30.50")) &&
                 text.contains(QStringLiteral("Genel toplam 37.75")),
             qPrintable(text));
}

void TstReportCommandLine::failures_data()
{
    // Columns: the arguments, the exit code expected (2 for misuse of the options, 1 for a failed
    // run) and a text standard error must contain.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error");
    const QString sql = QStringLiteral("SELECT ADI FROM KONUK");
    // "x.pdf" is a marker; failures swaps it for an absolute path inside the program folder.
    const QString pdf = QStringLiteral("x.pdf");
    // The rows without --pdf and without --sql expect the same message.
    QTest::newRow("no pdf") << QStringList{"--report", "A.FR3", "--sql", sql} << 2
                            << "--report needs --sql";
    QTest::newRow("no sql") << QStringList{"--report", "A.FR3", "--pdf", pdf} << 2
                            << "--report needs --sql";
    QTest::newRow("statement fails")
        << QStringList{"--report", "A.FR3", "--sql", "SELECT NOPE FROM YOKTABLO", "--pdf", pdf} << 1
        << "no such table: YOKTABLO";
    // A name reaching out with ".." must be refused before the file is read.
    QTest::newRow("name leaves the report folder")
        << QStringList{"--report", "../Database.Ini", "--sql", sql, "--pdf", pdf} << 1
        << "Report design ../Database.Ini: the name must be a file of the report folder";
    // BOZUK.FR3 is written by failures as a truncated document.
    QTest::newRow("broken design")
        << QStringList{"--report", "BOZUK.FR3", "--sql", sql, "--pdf", pdf} << 1
        << "Report design BOZUK.FR3: is not well-formed XML";
    // ALAN.FR3 is a copy of title.FR3 whose Memo5 prints TUTAR, while the statement selects only
    // ADI.
    QTest::newRow("missing field")
        << QStringList{"--report", "ALAN.FR3", "--sql", sql, "--pdf", pdf} << 1
        << "Report design ALAN.FR3, object Memo5: data source frDB has no field TUTAR";
}

void TstReportCommandLine::failures()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, error);
    // Unclosed elements, so parsing this design must fail.
    WriteFileBytes(m_fr3 + QStringLiteral("BOZUK.FR3"), "<KjxReport><Page>");
    // Removed first because QFile::copy will not replace an existing file.
    QFile::remove(m_fr3 + QStringLiteral("ALAN.FR3"));
    QFile::copy(qEnvironmentVariable("KJX_SOURCE_DIR") +
                    QStringLiteral("/tests/reports/designs/title.FR3"),
                m_fr3 + QStringLiteral("ALAN.FR3"));
    QDir().mkpath(m_fr3);
    QString err;
    QStringList full;
    // Only the marker is rewritten; every other argument passes through unchanged.
    for (const QString& a : args)
        full << (a == QLatin1String("x.pdf") ? m_fx->programFolder() + QStringLiteral("/x.pdf")
                                             : a);
    QCOMPARE(run(full, &err), exitCode);
    QVERIFY2(!err.trimmed().isEmpty(), "the failure names itself");
    QVERIFY2(err.contains(error), qPrintable(err));
    // A failed run must leave no PDF behind.
    if (exitCode != 0)
        QVERIFY(!QFile::exists(m_fx->programFolder() + QStringLiteral("/x.pdf")));
}

// A target the PDF cannot be written to fails the run, names the file and
// leaves what stood there.
void TstReportCommandLine::pdfTargetThatCannotTakeTheReport_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a folder") << "folder";
    QTest::newRow("a read-only file") << "read-only";
}

void TstReportCommandLine::pdfTargetThatCannotTakeTheReport()
{
    QFETCH(QString, kind);
    // One target per row, named after its kind.
    const QString target = m_fx->programFolder() + QStringLiteral("/hedef-") + kind;
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(target));
    } else {
        // Known content, compared afterwards to show the failed run did not touch the file.
        WriteFileBytes(target, "eski rapor");
        // Read permission only, so the child cannot open the file for writing.
        QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    }
    QString err;
    QCOMPARE(run({QStringLiteral("--report"), QStringLiteral("HEDEF.FR3"), QStringLiteral("--sql"),
                  QStringLiteral("SELECT ADI FROM KONUK"), QStringLiteral("--pdf"), target},
                 &err),
             1);
    // The message must name the exact target path.
    QVERIFY2(err.contains(QStringLiteral("the PDF file cannot be written: ") + target),
             qPrintable(err));
    if (kind == QLatin1String("folder")) {
        QVERIFY(QFileInfo(target).isDir());
        // The folder stays and nothing was written into it.
        QVERIFY(QDir(target).isEmpty());
    } else {
        QCOMPARE(ReadFileBytes(target), QByteArray("eski rapor"));
        // Write permission restored, so the fixture can clean up the file.
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

// A link placed in the report folder does not carry a design outside:
// neither read through it nor saved through it.
void TstReportCommandLine::designLinkLeavingTheFolder_data()
{
    // link is the name created in the report folder, design is the --report argument, outsideFile
    // is the path it would reach in a directory outside that folder.
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("design");
    QTest::addColumn<QString>("outsideFile");
    QTest::newRow("folder link, new design saved through it") << "disari"
                                                              << "disari/YENI.FR3"
                                                              << "YENI.FR3";
    QTest::newRow("file link to an outside design") << "DIS.FR3"
                                                    << "DIS.FR3"
                                                    << "dis.FR3";
    QTest::newRow("dangling file link") << "BOS.FR3"
                                        << "BOS.FR3"
                                        << "bos.FR3";
}

void TstReportCommandLine::designLinkLeavingTheFolder()
{
    QFETCH(QString, link);
    QFETCH(QString, design);
    QFETCH(QString, outsideFile);
    // Lies outside the report folder and is removed when the test returns.
    QTemporaryDir outside;
    const QString outsidePath = outside.filePath(outsideFile);
    // Only the file-link row gets a real outside design; in the other rows outsidePath does not
    // exist, so before is empty.
    if (link == QLatin1String("DIS.FR3"))
        QVERIFY(QFile::copy(qEnvironmentVariable("KJX_SOURCE_DIR") +
                                QStringLiteral("/tests/reports/designs/title.FR3"),
                            outsidePath));
    const QByteArray before = ReadFileBytes(outsidePath);
    QFile::remove(m_fr3 + link);
    QVERIFY(
        QFile::link(link == QLatin1String("disari") ? outside.path() : outsidePath, m_fr3 + link));
    QString err;
    QCOMPARE(run({QStringLiteral("--report"), design, QStringLiteral("--sql"),
                  QStringLiteral("SELECT ADI FROM KONUK"), QStringLiteral("--pdf"),
                  m_fx->programFolder() + QStringLiteral("/link.pdf")},
                 &err),
             1);
    // The same refusal the ".." name gets in failures.
    QVERIFY2(err.contains(QStringLiteral("the name must be a file of the report folder")),
             qPrintable(err));
    QCOMPARE(ReadFileBytes(outsidePath), before);
    // The outside file exists exactly when it existed before, so a design saved through the folder
    // link or through the dangling link fails here.
    QCOMPARE(QFileInfo::exists(outsidePath), !before.isEmpty());
    QVERIFY(!QFileInfo::exists(m_fx->programFolder() + QStringLiteral("/link.pdf")));
    // Removes the link so the next row or run starts without it.
    QFile::remove(m_fr3 + link);
}

// Whoever may start the program may not change the database through the
// report's statement: it reads, or the run fails with the reason.
void TstReportCommandLine::sqlOnlyReads_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("exitCode");
    // Lower case must be accepted; every write form, including one after a SELECT or behind a WITH
    // clause, must be refused.
    QTest::newRow("lower-case select") << "select ADI from KONUK" << 0;
    QTest::newRow("delete") << "DELETE FROM KONUK" << 1;
    QTest::newRow("vacuum into") << "VACUUM INTO 'COPY'" << 1;
    QTest::newRow("second statement") << "SELECT ADI FROM KONUK; DELETE FROM KONUK" << 1;
    QTest::newRow("write behind a common table expression")
        << "WITH X AS (SELECT 1 AS A) DELETE FROM KONUK" << 1;
}

void TstReportCommandLine::sqlOnlyReads()
{
    QFETCH(QString, sql);
    QFETCH(int, exitCode);
    const QString copy = m_fx->programFolder() + QStringLiteral("/kopya.db");
    // The placeholder becomes a quoted absolute path, so a VACUUM INTO that ran would leave a file
    // that the check at 302 finds.
    sql.replace(QLatin1String("'COPY'"), QLatin1Char('\'') + copy + QLatin1Char('\''));
    const QString pdf = m_fx->programFolder() + QStringLiteral("/okuma.pdf");
    // Removed so the existence check reflects only this run.
    QFile::remove(pdf);
    QString err;
    QCOMPARE(run({QStringLiteral("--report"), QStringLiteral("OKUMA.FR3"), QStringLiteral("--sql"),
                  sql, QStringLiteral("--pdf"), pdf},
                 &err),
             exitCode);
    // The PDF exists if and only if the run succeeded.
    QCOMPARE(QFile::exists(pdf), exitCode == 0);
    if (exitCode != 0)
        QVERIFY2(err.contains(QStringLiteral("Sadece okuyan tek bir SELECT sorgusu")),
                 qPrintable(err));
    QVERIFY(!QFile::exists(copy));
    // Counts the rows in-process: any DELETE that got through would leave fewer than the three
    // seeded.
    TFSDM* fsdm = m_fx->startSharedModule();
    QSqlQuery q = fsdm->DB->newQuery();
    QVERIFY(fsdm->DB->exec(q, QStringLiteral("SELECT COUNT(*) FROM KONUK")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 3);
    // Releases the query before the shared module stops.
    q = QSqlQuery();
    m_fx->stopSharedModule();
}

// The rows of a detail dataset that follows its master (as the list
// runner's detail query does) are taken per master row into the snapshot a
// report is prepared from; the master stays on its record.
void TstReportCommandLine::detailDatasetFollowsMaster()
{
    m_fx->startSharedModule();
    TDDSet master;
    // Two master rows: 101 and 102.
    master.setCommandText(QStringLiteral("SELECT DISTINCT ODANO FROM KONUK ORDER BY ODANO"));
    TDataSource source(&master);
    TDDSet detail;
    detail.setCommandText(
        QStringLiteral("SELECT ADI, TUTAR FROM KONUK WHERE ODANO = :ODANO ORDER BY ADI"));
    // The detail's :ODANO parameter is bound from the master's current row through source.
    detail.setMasterSource(&source);
    master.open();
    detail.open();
    // The master is left on its last record before the snapshots are taken.
    master.last();
    ReportData data;
    data.add(SnapshotDataSet(QStringLiteral("frDB"), &master));
    data.add(
        SnapshotDetailDataSet(QStringLiteral("frDB2"), &detail, QStringLiteral("frDB"), &master));
    // recNo is 2 on the last of two rows: taking the detail rows per master row left the master
    // where it was.
    QCOMPARE(master.recNo(), 2);
    // One master band over frDB and one detail band over frDB2, each with a single memo.
    const QByteArray xml =
        "<KjxReport><Page>"
        "<Band kind=\"MasterData\" name=\"MasterData1\" dataSource=\"frDB\" height=\"20\">"
        "<Memo name=\"Oda\"><Text>Oda [frDB.\"ODANO\"]</Text></Memo></Band>"
        "<Band kind=\"DetailData\" name=\"DetailData1\" dataSource=\"frDB2\" height=\"16\">"
        "<Memo name=\"Kisi\"><Text>[frDB2.\"ADI\"] [frDB2.\"TUTAR\"]</Text></Memo></Band>"
        "</Page></KjxReport>";
    const PreparedReport r = PrepareReport(ParseDesign(xml, QStringLiteral("md.FR3")), data);
    QStringList texts;
    for (const PreparedObject& o : r.pages[0].objects)
        texts << o.text;
    // Each room prints before its guests, who are sorted ascending by ADI here; 20 prints without
    // decimals and 10.5 with one.
    QCOMPARE(texts, (QStringList{"Oda 101", "Ali Veli 20", "Ayşe Yılmaz 10.5", "Oda 102",
                                 "Çağrı Öz 7.25"}));
    m_fx->stopSharedModule();
}

QTEST_MAIN(TstReportCommandLine)
#include "tst_reportcommandline.moc"
