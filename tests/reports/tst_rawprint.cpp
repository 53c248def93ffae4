/*
 * Checks the raw text printing path. BuildDosJobLines splits report lines into pages with form
 * feeds and repeated header lines. BuildBillJobs cuts a long bill into separate byte jobs, and
 * EncodeOemLines turns lines into code-page bytes with CRLF ends. TTranPrn and PrintToDosPrinter
 * send a spooled file to a CUPS queue. initTestCase points the program folder at a temporary home
 * and starts a private CUPS server; tests that need a real queue skip when it failed, others aim
 * the CUPS client at a port where nothing listens, and the last test runs the built program as a
 * child process.
 */
#include "DataFixture.h"
#include "ProgramFolder.h"
#include "RawPrint.h"
#include "ScriptedUi.h"
#include "SippRunner.h"
#include "TFSDM.h"
#include "TestCups.h"
#include "TestDatabases.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cups/cups.h>
#include <sys/stat.h>

namespace {

// Builds n distinct lines "L0", "L1", … so a job line's text shows which source index it came
// from; n of 0 gives an empty list.
QStringList numbered(int n)
{
    QStringList l;
    for (int k = 0; k < n; ++k)
        l << QStringLiteral("L%1").arg(k);
    return l;
}

} // namespace

class TstRawPrint : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pageBreaks_data();
    void pageBreaks();
    void oemCodePage();
    void longBillPageByPage_data();
    void longBillPageByPage();
    void jobReachesTheQueue();
    void noServerIsAClearError();
    void unknownQueue();
    void emptyListPrintsNothing();
    void commandLineReport();

private:
    // Null when the test CUPS server failed to start; m_cupsError then holds the reason quoted in
    // each skip message.
    std::unique_ptr<TestCups> m_cups;
    QString m_cupsError;
    // Temporary home used as the program folder by every test; QTemporaryDir removes it when the
    // test object goes away.
    QTemporaryDir m_home;
};

void TstRawPrint::initTestCase()
{
    // The trailing slash matters because callers append names such as "Temp/Dokum0.Txt" directly
    // to ProgramFolder::path().
    ProgramFolder::setPath(m_home.path() + QLatin1Char('/'));
    m_cups = std::make_unique<TestCups>();
    // A failed start is not fatal: the pointer is dropped so queue tests skip while the pure
    // encoding tests still run.
    if (!m_cups->start(&m_cupsError))
        m_cups.reset();
}

void TstRawPrint::pageBreaks_data()
{
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<int>("pageLines");
    QTest::addColumn<QString>("header1");
    QTest::addColumn<QString>("header2");
    // Indexes in the job's lines that end with a form feed, and where the
    // header copies stand.
    QTest::addColumn<QList<int>>("breaks");
    QTest::addColumn<QList<int>>("headerAt");
    // With 55 lines a page the breaks land at job indexes 54 and 108, header copies counted as
    // lines, and the header pair follows each break at 55 and 109.
    QTest::newRow("55 lines a page") << 120 << 55 << "H1"
                                     << "H2" << QList<int>{54, 108} << QList<int>{55, 109};
    QTest::newRow("no page breaks") << 120 << 0 << "H1"
                                    << "H2" << QList<int>{} << QList<int>{};
    QTest::newRow("dash rule found") << 12 << 7 << ""
                                     << "" << QList<int>{6, 12} << QList<int>{7, 13};
    // A page boundary that falls on the final source line (index 4 of 5) adds neither a form feed
    // nor headers, leaving 6 job lines.
    QTest::newRow("last line gets no break") << 5 << 5 << "H1"
                                             << "H2" << QList<int>{} << QList<int>{};
}

void TstRawPrint::pageBreaks()
{
    QFETCH(int, lineCount);
    QFETCH(int, pageLines);
    QFETCH(QString, header1);
    QFETCH(QString, header2);
    QFETCH(QList<int>, breaks);
    QFETCH(QList<int>, headerAt);
    QStringList lines = numbered(lineCount);
    if (header1.isEmpty()) {
        lines[4] = QStringLiteral("Ad   Tutar");
        lines[5] = QStringLiteral("---- -- --");
    }
    DosJobSettings s;
    s.pageLines = pageLines;
    const QStringList job = BuildDosJobLines(lines, header1, header2, s);
    // When no headers are passed, the header copies looked for are the planted title and rule
    // lines.
    const QString h1 = header1.isEmpty() ? lines[4] : header1;
    const QString h2 = header1.isEmpty() ? lines[5] : header2;
    QList<int> foundBreaks;
    QList<int> foundHeaders;
    // Stops before the last job line, the lone closing form feed, so it is not counted as a break
    // and job[k + 1] stays in range.
    for (int k = 0; k + 1 < job.size(); ++k) {
        if (job[k].endsWith(QChar(12)))
            foundBreaks << k;
        // A header copy counts only directly after a form-feed line and only as the complete
        // two-line pair.
        if (k > 0 && job[k - 1].endsWith(QChar(12)) && job[k] == h1 && job[k + 1] == h2)
            foundHeaders << k;
    }
    QCOMPARE(foundBreaks, breaks);
    QCOMPARE(foundHeaders, headerAt);
    // The first job line carries control byte 15 after its text; the last line is a form feed on
    // its own.
    QCOMPARE(job.first(), lines.first() + QChar(15));
    QCOMPARE(job.last(), QString(QChar(12)));
    // Each source line appears once, plus the closing form-feed line and two lines per header
    // copy: 120 + 1 + 2·2 = 125 for the first row.
    QCOMPARE(job.size(), lineCount + 1 + 2 * int(headerAt.size()));
}

void TstRawPrint::longBillPageByPage_data()
{
    QTest::addColumn<bool>("finalFormFeed");
    QTest::newRow("with final form feed") << true;
    QTest::newRow("without: the rest is a job too") << false;
}

void TstRawPrint::longBillPageByPage()
{
    QFETCH(bool, finalFormFeed);
    BillJobSettings s;
    // finalFormFeed only changes the end of the last job: "\r\n\f" with it, a plain "\r\n"
    // without.
    s.dos.finalFormFeed = finalFormFeed;
    s.firstPageItems = 40;
    const QList<QByteArray> jobs =
        BuildBillJobs(numbered(70), QStringLiteral("H1"), QStringLiteral("H2"), s);
    // Breaks after index 40 and, counting the two header copies, after
    // index 60 (line L58); later pages start with the cut code's rest,
    // 11 empty lines and the headers.
    auto page = [](int from, int to, const QByteArray& end) {
        // Builds one job's expected bytes: jobs after the first open with the cut code's rest, 11
        // CRLFs and the header lines; each item ends in CRLF except the last, which ends in `end`,
        // and only L0 gets byte 15.
        QByteArray b = from == 0 ? QByteArray()
                                 : QByteArray("\x1b"
                                              "c0\x04\r\n") +
                                       QByteArray("\r\n").repeated(11) + "H1\r\nH2\r\n";
        for (int k = from; k <= to; ++k)
            b += "L" + QByteArray::number(k) + (k == 0 ? "\x0f" : "") +
                 (k == to ? end : QByteArray("\r\n"));
        return b;
    };
    QCOMPARE(jobs.size(), 3);
    QCOMPARE(jobs[0], page(0, 40, "\f"));
    QCOMPARE(jobs[1], page(41, 58, "\f"));
    QCOMPARE(jobs[2], page(59, 69, finalFormFeed ? "\r\n\f" : "\r\n"));
    // With pageByPage off the same pages come back as one job, so only the form-feed count tells
    // them apart: two page breaks plus the final one when enabled.
    s.pageByPage = false;
    const QList<QByteArray> one =
        BuildBillJobs(numbered(70), QStringLiteral("H1"), QStringLiteral("H2"), s);
    QCOMPARE(one.size(), 1);
    QCOMPARE(one[0].count('\f'), finalFormFeed ? 3 : 2);
}

void TstRawPrint::oemCodePage()
{
    // Code page 857: Ç 0x80, ş 0x9F, Ö 0x99, İ 0x98, ğ 0xA7, ı 0x8D; control
    // bytes pass; a character neither code page has becomes "?".
    QCOMPARE(EncodeOemLines({QStringLiteral("ÇşÖİğı"),
                             QStringLiteral("\x1b"
                                            "E\x0c"),
                             QStringLiteral("Ж!")}),
             QByteArray("\x80\x9f\x99\x98\xa7\x8d\r\n\x1b"
                        "E\x0c\r\n?!\r\n"));
}

void TstRawPrint::jobReachesTheQueue()
{
    if (!m_cups)
        QSKIP(qPrintable(QStringLiteral("no test CUPS: ") + m_cupsError));
    ScriptedUi ui;
    QStringList lines = numbered(6);
    lines[2] = QStringLiteral("Çağrı listesi");
    // Four lines a page: a break after every third line, header copies
    // counted as lines.
    QVERIFY(FSDM == nullptr);
    // TranPrn1() returns a printer object that outlives this test; the handler captures the local
    // counter by reference, so it is cleared at the end.
    TTranPrn* prn = TranPrn1();
    int after = 0;
    prn->OnAfterPrint = [&] { ++after; };
    DosJobSettings s;
    s.pageLines = 4;
    const QByteArray job =
        EncodeOemLines(BuildDosJobLines(lines, QStringLiteral("Ad"), QStringLiteral("--"), s));
    // Breaks fall at job indexes 3 and 6, each followed by the "Ad"/"--" pair, and Ç, ğ and ı
    // become single code-page bytes.
    QCOMPARE(job, QByteArray("L0\x0f\r\nL1\r\n\x80"
                             "a\xa7r\x8d listesi\r\nL3\x0c\r\nAd\r\n--\r\nL4\x0c\r\nAd\r\n--\r\n"
                             "L5\r\n\x0c\r\n"));
    // The defaults of the settings without a database: 55 lines, condensed,
    // final form feed.
    QFile::remove(m_cups->devicePath());
    QVERIFY(PrintToDosPrinter(lines, QStringLiteral("Ad"), QStringLiteral("--"), m_cups->queue()));
    // The after-print handler fires once for the one successful job.
    QCOMPARE(after, 1);
    QVERIFY(ui.texts(QStringLiteral("error")).isEmpty());
    const QByteArray expected = EncodeOemLines(
        BuildDosJobLines(lines, QStringLiteral("Ad"), QStringLiteral("--"), DosJobSettings()));
    // CUPS delivers the job asynchronously, so the device file is polled for up to 20 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(ReadFileBytes(m_cups->devicePath()), expected, 20000);
    // The job is spooled through Dokum0.Txt in the program's Temp folder, which is still there
    // afterwards.
    QVERIFY(QFile::exists(ProgramFolder::path() + QStringLiteral("Temp/Dokum0.Txt")));
    prn->OnAfterPrint = nullptr;
}

void TstRawPrint::noServerIsAClearError()
{
    ScriptedUi ui;
    // SippRunner::freePort() yields a port with no server on it, so opening any queue fails.
    cupsSetServer(qPrintable(QStringLiteral("127.0.0.1:%1").arg(SippRunner::freePort())));
    // The guard restores the test CUPS server, or the library default via nullptr, even when a
    // check below fails.
    const auto restore =
        qScopeGuard([this] { cupsSetServer(m_cups ? qPrintable(m_cups->server()) : nullptr); });
    QStringList reported;
    TTranPrn prn;
    prn.OnOpenPrinterError = [&](const QString& t) { reported << t; };
    // A real job file exists, so the failure can only come from opening the printer.
    WriteFileBytes(m_home.path() + QStringLiteral("/job.txt"), "x\r\n");
    prn.FileName = m_home.path() + QStringLiteral("/job.txt");
    prn.PrinterName = QStringLiteral("kjxraw");
    // print() returns false; the handler receives the bare text while lastError() adds the queue
    // name and reason in parentheses.
    QVERIFY(!prn.print());
    QCOMPARE(reported, QStringList{QStringLiteral("Error:OpenPrinter!")});
    QVERIFY(prn.lastError().startsWith(QStringLiteral("Error:OpenPrinter! (kjxraw: ")));
    // Without a handler the text goes to a message box.
    prn.OnOpenPrinterError = nullptr;
    QVERIFY(!prn.print());
    QCOMPARE(ui.texts(QStringLiteral("error")).size(), 1);
    QVERIFY(
        ui.texts(QStringLiteral("error")).first().startsWith(QStringLiteral("Error:OpenPrinter!")));
}

void TstRawPrint::unknownQueue()
{
    if (!m_cups)
        QSKIP(qPrintable(QStringLiteral("no test CUPS: ") + m_cupsError));
    TTranPrn prn;
    QStringList reported;
    prn.OnOpenPrinterError = [&](const QString& t) { reported << t; };
    // job.txt was written by noServerIsAClearError, which QtTest runs earlier in declaration
    // order.
    prn.FileName = m_home.path() + QStringLiteral("/job.txt");
    prn.PrinterName = QStringLiteral("no-such-queue");
    // An unknown queue on a live server gives the same open-printer text as a missing server.
    QVERIFY(!prn.print());
    QCOMPARE(reported, QStringList{QStringLiteral("Error:OpenPrinter!")});
    prn.PrinterName = m_cups->queue();
    prn.FileName = m_home.path() + QStringLiteral("/missing.txt");
    prn.OnOpenFileError = [&](const QString& t) { reported << t; };
    // With a valid queue but no job file, the file error handler is called instead.
    QVERIFY(!prn.print());
    QCOMPARE(reported.last(), QStringLiteral("Error:OpenFile!"));
}

void TstRawPrint::emptyListPrintsNothing()
{
    // Temp is removed first so its absence afterwards proves nothing was spooled.
    QDir(ProgramFolder::path() + QStringLiteral("Temp")).removeRecursively();
    // An empty line list returns true and creates no Temp folder.
    QVERIFY(PrintToDosPrinter({}, QString(), QString(), QStringLiteral("kjxraw")));
    QVERIFY(!QFile::exists(ProgramFolder::path() + QStringLiteral("Temp")));
}

void TstRawPrint::commandLineReport()
{
    DataFixture fx(SqlEngine::SQLite);
    KJX_FIXTURE_OR_SKIP(fx);
    TFSDM* fsdm = fx.startSharedModule();
    QVERIFY(
        fsdm->DB->execCommand(QStringLiteral("CREATE TABLE REPTEST (ID INTEGER, AD VARCHAR(20))")));
    QVERIFY(fsdm->DB->execCommand(
        QStringLiteral("INSERT INTO REPTEST VALUES (1, 'Ayşe'), (2, 'Çelik'), (3, 'Ömer')")));
    // The module is stopped after the rows are written, before the child process works on the same
    // program folder.
    fx.stopSharedModule();
    const QString tsr = fx.programFolder() + QStringLiteral("/Tsr/");
    QDir().mkpath(tsr);
    // GECE.LST holds a title, a separator, the query, two heading lines and a row template; the
    // expected bytes show each name padded to 8 characters.
    WriteFileBytes(tsr + QStringLiteral("GECE.LST"),
                   " Liste\r\n>>>>>>>>>>>>>>>\r\nSELECT AD FROM REPTEST ORDER BY ID\r\n Ad\r\n "
                   "--\r\n{[AD   ]}\r\n");
    // BOZUK.LST stops after the separator, with no query line.
    WriteFileBytes(tsr + QStringLiteral("BOZUK.LST"), " Liste\r\n>>>>>>>>>>>>>>>\r\n");

    // Runs the program's text-report mode, stores its stderr in *err and returns the exit code, or
    // -1 when it did not exit normally.
    auto run = [&](const QStringList& args, QString* err) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KJX_HOME"), fx.programFolder());
        // Display variables are removed so the report mode has no display server to reach.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        // Without the test CUPS, CUPS_SERVER points at an unused port, so a print attempt must
        // fail.
        if (m_cups)
            env.insert(QStringLiteral("CUPS_SERVER"), m_cups->server());
        else
            env.insert(QStringLiteral("CUPS_SERVER"),
                       QStringLiteral("127.0.0.1:%1").arg(SippRunner::freePort()));
        p.setProcessEnvironment(env);
        p.start(qEnvironmentVariable("KJX_BINARY_DIR") + QStringLiteral("/kjxphone"), args);
        p.waitForFinished(60000);
        *err = QString::fromLocal8Bit(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    const QString out = fx.programFolder() + QStringLiteral("/gece.prn");
    QString err;
    QCOMPARE(run({QStringLiteral("--text-report"), QStringLiteral("GECE.LST"),
                  QStringLiteral("--out"), out},
                 &err),
             0);
    // Names come out in code page 857 and padded, followed by the summary lines with the row count
    // 3 and a closing form feed.
    const QByteArray expected =
        " Liste\x0f\r\n Ad\r\n --\r\n Ay\x9f"
        "e    \r\n \x80"
        "elik   \r\n \x99"
        "mer    \r\n ========\r\n         \r\n \r\n _______________\r\n Listelenen    3\r\n"
        " \r\n\x0c\r\n";
    QCOMPARE(ReadFileBytes(out), expected);

    QCOMPARE(run({QStringLiteral("--text-report"), QStringLiteral("BOZUK.LST"),
                  QStringLiteral("--out"), out},
                 &err),
             1);
    QVERIFY2(err.contains(QStringLiteral("BOZUK.LST:2: ")), qPrintable(err));
    // A missing list file also exits with 1, with its own message.
    QCOMPARE(run({QStringLiteral("--text-report"), QStringLiteral("YOK.LST"),
                  QStringLiteral("--out"), out},
                 &err),
             1);
    QVERIFY2(err.contains(QStringLiteral("YOK.LST Form Dosyasi Bulunamadi")), qPrintable(err));

    // Cleared so the poll below sees only this run's bytes.
    if (m_cups)
        QFile::remove(m_cups->devicePath());
    const int sent = run({QStringLiteral("--text-report"), QStringLiteral("GECE.LST"),
                          QStringLiteral("--printer"), QStringLiteral("kjxraw")},
                         &err);
    // With no test CUPS the print attempt must exit with 1 and the open-printer text.
    if (!m_cups) {
        QCOMPARE(sent, 1);
        QVERIFY2(err.contains(QStringLiteral("Error:OpenPrinter!")), qPrintable(err));
        return;
    }
    QCOMPARE(sent, 0);
    // The queue's device file must receive exactly the bytes the --out run wrote.
    QTRY_COMPARE_WITH_TIMEOUT(ReadFileBytes(m_cups->devicePath()), expected, 20000);
}

QTEST_MAIN(TstRawPrint)
#include "tst_rawprint.moc"
