/*
 * Tests the report preview window. Each case builds a grouped design read from the source tree and
 * an in-memory data set, hands both to prepare(), then watches the progress bar, page count,
 * current page and the preparingFinished signal. Preparing goes on while the event loop runs, so
 * results are awaited with QSignalSpy::wait or the QTRY_ macros rather than checked right after
 * prepare(). The signal's bool argument is true after a complete run and false after a cancel or
 * an error. The last case opens the window through ShowReportPreview and relies on the window
 * deleting itself once closed.
 */
#include "ReportModel.h"
#include "ReportPreview.h"

#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Builds one data set named frDB with a text, an integer and a double column. Row i holds "Misafir
// i", 100 + i / 10 (integer division) and i, so for 30 rows the second column is 100 for i 1–9,
// 101 for 10–19, 102 for 20–29 and 103 for 30. Summing the third column over the first two of
// these runs gives 1+…+9 = 45 and 10+…+19 = 145, the totals the find test expects.
ReportData rows(int count)
{
    ReportDataSet s;
    s.name = QStringLiteral("frDB");
    s.fields = {QStringLiteral("ADI"), QStringLiteral("ODANO"), QStringLiteral("TUTAR")};
    s.types = {QMetaType::QString, QMetaType::Int, QMetaType::Double};
    for (int i = 1; i <= count; ++i)
        s.rows.append({QStringLiteral("Misafir %1").arg(i), 100 + i / 10, double(i)});
    ReportData d;
    d.add(s);
    return d;
}

// KJX_SOURCE_DIR must be set. Without it the path starts at "/tests" under the filesystem root.
ReportDesign grouped()
{
    return LoadDesign(qEnvironmentVariable("KJX_SOURCE_DIR") +
                      QStringLiteral("/tests/reports/designs/grouped.FR3"));
}

} // namespace

class TstReportPreview : public QObject
{
    Q_OBJECT

private slots:
    void preparesInBackgroundAndCancels();
    void findZoomAndPrint();
    void errorIsShown();
    void closingWhilePreparing();
    void shownPreviewIsFreedOnClose();
};

// 100,000 rows: pages show while the rest is prepared, the window keeps
// answering, and "İptal" stops it with the pages made so far.
void TstReportPreview::preparesInBackgroundAndCancels()
{
    ReportPreview preview;
    // The preview must be shown, because a child widget such as the progress bar only reports
    // isVisible() while its window is shown.
    preview.show();
    QSignalSpy finished(&preview, &ReportPreview::preparingFinished);
    preview.prepare(grouped(), rows(100000));
    // prepare() returns while work is still going on, so the preview is still preparing here.
    QVERIFY(preview.isPreparing());
    QVERIFY(preview.progressBar()->isVisible());
    // Three pages must appear long before all 100,000 rows are done. This proves that finished
    // pages are published while preparing continues.
    QTRY_VERIFY_WITH_TIMEOUT(preview.pageCount() >= 3, 20000);
    // The window pages through what is there while preparing goes on.
    preview.setCurrentPage(2);
    QCOMPARE(preview.currentPage(), 2);
    QTest::mouseClick(preview.cancelButton(), Qt::LeftButton);
    // The signal may already have been emitted during the click itself, in which case wait()
    // returns false. The count check accepts that case too.
    QVERIFY(finished.wait(20000) || finished.count() == 1);
    QCOMPARE(finished.count(), 1);
    // A cancelled run reports false, the same flag an error gives.
    QCOMPARE(finished.first().first().toBool(), false);
    QVERIFY(!preview.isPreparing());
    QVERIFY(preview.report().cancelled);
    QVERIFY(preview.pageCount() >= 3);
    // The upper bound shows the run stopped early instead of laying out every row.
    QVERIFY(preview.pageCount() < 2000);
    QVERIFY(!preview.progressBar()->isVisible());
    QCOMPARE(preview.currentPage(), 2);
}

void TstReportPreview::findZoomAndPrint()
{
    ReportPreview preview;
    preview.show();
    QSignalSpy finished(&preview, &ReportPreview::preparingFinished);
    preview.prepare(grouped(), rows(30));
    QVERIFY(finished.wait(20000));
    QCOMPARE(finished.first().first().toBool(), true);
    // Thirty rows fit on a single page.
    QCOMPARE(preview.pageCount(), 1);

    preview.findEdit()->setText(QStringLiteral("oda toplamı"));
    // Return in the find edit starts a search. The lower-case "oda" matching "Oda" shows the
    // search ignores case.
    QTest::keyClick(preview.findEdit(), Qt::Key_Return);
    QVERIFY(preview.foundObject());
    QCOMPARE(preview.foundObject()->text, QStringLiteral("Oda toplamı 45.00"));
    // Searching again for the same text moves on to the next match, from the 45.00 total to the
    // 145.00 one.
    QVERIFY(preview.find(QStringLiteral("oda toplamı")));
    QCOMPARE(preview.foundObject()->text, QStringLiteral("Oda toplamı 145.00"));
    // A failed search returns false and also clears the previous match.
    QVERIFY(!preview.find(QStringLiteral("yok böyle bir şey")));
    QVERIFY(!preview.foundObject());

    preview.setZoom(2.0);
    QCOMPARE(preview.zoom(), 2.0);

    // The printed PDF is checked through its extracted text, so the rest of the case needs the
    // external tool.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
    QVERIFY(preview.print(&printer));
    QProcess p;
    // The "-" argument makes the tool write the text to standard output instead of a file.
    p.start(QStringLiteral("pdftotext"), {printer.outputFileName(), QStringLiteral("-")});
    QVERIFY(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(text.contains(QStringLiteral("Oda toplamı 145.00")), qPrintable(text));
    QVERIFY(preview.savePdf(dir.filePath(QStringLiteral("saved.pdf"))));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("saved.pdf"))).size() > 0);
}

void TstReportPreview::errorIsShown()
{
    ReportDesign d = grouped();
    // Memo4's text is replaced with an expression that divides by zero. The error must name the
    // design file and the object.
    d.findObject(QStringLiteral("Memo4"))->text = QStringLiteral("[frDB.\"TUTAR\" / 0]");
    ReportPreview preview;
    // No show() here: preparing and error reporting work on a hidden window too.
    QSignalSpy finished(&preview, &ReportPreview::preparingFinished);
    preview.prepare(d, rows(10));
    QVERIFY(finished.wait(20000));
    QCOMPARE(finished.first().first().toBool(), false);
    QCOMPARE(preview.lastError(),
             QStringLiteral("Report design grouped.FR3, object Memo4: division by zero"));
}

void TstReportPreview::closingWhilePreparing()
{
    // The preview is created on the heap so it can be closed while still preparing and only then
    // deleted. This checks that close() stops the work first.
    auto* preview = new ReportPreview;
    preview->show();
    preview->prepare(grouped(), rows(100000));
    QTRY_VERIFY_WITH_TIMEOUT(preview->pageCount() >= 1, 20000);
    QVERIFY(preview->isPreparing());
    preview->close();
    // Closing stops preparing at once, before any further event processing.
    QVERIFY(!preview->isPreparing());
    delete preview;
}

void TstReportPreview::shownPreviewIsFreedOnClose()
{
    // A QPointer turns null when the widget is destroyed, which lets the closing check see that
    // the window freed itself.
    QPointer<ReportPreview> preview = ShowReportPreview(grouped(), rows(20));
    QVERIFY(preview);
    QVERIFY(preview->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!preview->isPreparing(), 20000);
    QCOMPARE(preview->pageCount(), 1);
    QVERIFY(preview->windowTitle().contains(QStringLiteral("grouped.FR3")));
    preview->close();
    // Deletion happens through the event loop, so the null check has to be retried.
    QTRY_VERIFY(preview.isNull());
}

QTEST_MAIN(TstReportPreview)
#include "tst_reportpreview.moc"
