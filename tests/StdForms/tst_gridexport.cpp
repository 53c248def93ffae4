/*
 * Exercises the list export against a SQLite fixture table of three rows, which hold a quote pair,
 * a semicolon, Turkish letters, a negative amount, a NULL date and a NULL memo. Workbooks are
 * written by WriteXlsxList or by the ExportDataSetToExcel and ExportDetailToExcel entry points,
 * then read back through XlsxProbe. CSV files are read back through their raw bytes and a small
 * parser. The document launcher is replaced once for the whole run, so each open request is
 * recorded in m_opened instead of starting a program. Before each test, init() clears that record
 * and sets the four Excel settings back to 0, so each test sets only what it needs.
 */
#include "DataFixture.h"
#include "GridExport.h"
#include "KjxError.h"
#include "ProgramFolder.h"
#include "ScriptedUi.h"
#include "SettingsStore.h"
#include "SmallRoutines.h"
#include "SqlHelpers.h"
#include "TDDSet.h"
#include "TFSDM.h"
#include "TField.h"
#include "TOrvanixDB.h"
#include "TestDatabases.h"
#include "TestFiles.h"
#include "XlsxProbe.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QtTest>

#include <unistd.h>

// Exports read back from the written files: the workbook's sheet XML and
// the CSV text.
class TstGridExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void columnLetters_data();
    void columnLetters();
    void cleanNames_data();
    void cleanNames();
    void headerBlockAndTypedCells();
    void thirtyColumnsMergeOverTheUsedColumns();
    void oneColumnKeepsTitleAndProductLine();
    void zeroRows();
    void longMemoIsCutWithAMark();
    void hiddenFieldsStayOut();
    void listExportSavesUnderTheTitle_data();
    void listExportSavesUnderTheTitle();
    void detailExportSheetAndSetting();
    void csvSettingWritesNoWorkbook();
    void csvRoundTrip();
    void readOnlyExportFolder();

private:
    // The has-rows flag is discarded; tests rely on the data set alone, including the zero-row
    // case.
    std::unique_ptr<TDDSet> rows(const QString& sql)
    {
        bool hasRows = false;
        return OpenSqlDataSet(sql, &hasRows);
    }
    // The path ends with a separator: file names are appended to it directly, and
    // readOnlyExportFolder chops the last character to get the folder itself.
    QString exportDir() const { return ProgramFolder::folder(QStringLiteral("EXPORT")); }

    std::unique_ptr<DataFixture> m_fx;
    ScriptedUi* m_ui = nullptr;
    // Each launch the export asked for, as the program and its arguments joined by spaces, e.g.
    // xdg-open followed by the written path.
    QStringList m_opened;
};

void TstGridExport::initTestCase()
{
    m_ui = new ScriptedUi;
    m_fx = std::make_unique<DataFixture>(SqlEngine::SQLite);
    // Skips the whole test case when the fixture's database cannot be brought up, rather than
    // failing it.
    KJX_FIXTURE_OR_SKIP(*m_fx);
    QVERIFY(m_fx->startSharedModule());
    // The columns cover each kind of cell the writer distinguishes (integer, text, float,
    // date-time and long text), plus SIFRESI, which hiddenFieldsStayOut hides.
    QVERIFY(FSDM->DB->execCommand(QStringLiteral(
        "CREATE TABLE EXPTEST (ID INTEGER, ADI VARCHAR(40), TUTAR FLOAT, GIRIS DATETIME, "
        "NOTU TEXT, SIFRESI VARCHAR(20))")));
    // Row 1 tests CSV quoting and non-ASCII text; row 2 has a negative amount, a time of day and a
    // NULL memo; row 3 has a zero amount and a NULL date.
    QVERIFY(FSDM->DB->execCommand(QStringLiteral(
        "INSERT INTO EXPTEST VALUES (1, 'Ayşe \"Şen\"; İğdır', 1234.5, '2024-03-01 00:00:00', "
        "'ilk', 'gizli1'), (2, 'Çelik', -10.25, '2024-03-02 14:30:05', NULL, 'gizli2'), "
        "(3, 'Ömer', 0, NULL, 'üç', 'gizli3')")));
    // Returning true reports the launch as done, so exports go on as though the file had been
    // opened.
    DocumentLauncher() = [this](const QString& program, const QStringList& arguments) {
        m_opened << program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
        return true;
    };
}

void TstGridExport::cleanupTestCase()
{
    // Released in the reverse order of creation.
    m_fx.reset();
    delete m_ui;
}

void TstGridExport::init()
{
    m_opened.clear();
    // Both spellings of the no-open key are reset: the list export reads the ASCII one and the
    // detail export reads the one with Turkish letters.
    for (const char* key : {"CSV formatinda kaydet", "Exceli acmadan kaydet",
                            "Exceli Açmadan Kaydet", "CSV formatini Open Office ile ac"})
        WriteSetting(QStringLiteral("Excel"), QString::fromUtf8(key), QStringLiteral("0"));
}

void TstGridExport::columnLetters_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("letters");
    // ExcelColumnLetter clamps: anything at or below 1 gives A, and anything past 702 stays ZZ, so
    // at most two letters come out. Two-letter cases count from zero. For 30: 29 / 26 = 1 gives A
    // and 29 % 26 = 3 gives D, so AD. For 53: 52 / 26 = 2 gives B and remainder 0 gives A, so BA.
    QTest::newRow("negative") << -3 << "A";
    QTest::newRow("zero") << 0 << "A";
    QTest::newRow("first") << 1 << "A";
    QTest::newRow("last single") << 26 << "Z";
    QTest::newRow("first double") << 27 << "AA";
    QTest::newRow("thirty") << 30 << "AD";
    QTest::newRow("52") << 52 << "AZ";
    QTest::newRow("53") << 53 << "BA";
    QTest::newRow("last double") << 702 << "ZZ";
    QTest::newRow("beyond") << 703 << "ZZ";
    QTest::newRow("far beyond") << 1000 << "ZZ";
}

void TstGridExport::columnLetters()
{
    QFETCH(int, number);
    QFETCH(QString, letters);
    QCOMPARE(ExcelColumnLetter(number), letters);
}

void TstGridExport::cleanNames_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("name");
    // CleanExportName drops the characters that file or sheet names reject but keeps the blanks
    // around them, so "Cari/Hesap: (2024)" keeps one space before 2024; the result is cut to 30
    // characters.
    QTest::newRow("removed characters, blanks kept") << "Cari/Hesap: (2024)"
                                                     << "CariHesap 2024";
    QTest::newRow("quotes and brackets") << "a'b\"c[d]e*f?g,h\\i"
                                         << "abcdefghi";
    QTest::newRow("thirty characters") << QString(40, QLatin1Char('x')) << QString(30, 'x');
    QTest::newRow("Turkish letters kept") << "Misafir Listesi ğüşıöçİ"
                                          << "Misafir Listesi ğüşıöçİ";
}

void TstGridExport::cleanNames()
{
    QFETCH(QString, title);
    QFETCH(QString, name);
    QCOMPARE(CleanExportName(title), name);
}

void TstGridExport::headerBlockAndTypedCells()
{
    auto ds = rows(QStringLiteral("SELECT ID, ADI, TUTAR, GIRIS FROM EXPTEST ORDER BY ID"));
    // The current record is moved off the first one, so the check after the export shows that the
    // position is put back while every row is still written.
    ds->setRecNo(2);
    ExportHeader h;
    // Leading and trailing blanks of the title do not reach A3; the sheet name is taken from its
    // own field.
    h.title = QStringLiteral("  Misafir Listesi  ");
    h.sheetName = QStringLiteral("Misafir Listesi");
    h.hotelCode = QStringLiteral("ÇAM OTEL");
    h.stamp = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9));
    const QString path = exportDir() + QStringLiteral("typed.xlsx");
    WriteXlsxList(path, ds.get(), VisibleExportColumns(ds.get()), h);
    QCOMPARE(ds->recNo(), 2);

    const XlsxProbe x = XlsxProbe::read(path);
    QVERIFY2(x.ok, qPrintable(x.error));
    QCOMPARE(x.sheetName, QStringLiteral("Misafir Listesi"));
    // Layout: row 1 holds the product name at the left and the stamp's date in the last used
    // column; row 2 holds the hotel code and the time; row 3 holds the title merged over every
    // used column; row 4 holds the field names; data starts at row 5.
    QCOMPARE(x.cell("A1").value, QStringLiteral("Orvanix"));
    QCOMPARE(x.cell("A2").value, QStringLiteral("ÇAM OTEL"));
    QCOMPARE(x.cell("D1").value, QStringLiteral("06.05.2024"));
    QCOMPARE(x.cell("D2").value, QStringLiteral("07:08:09"));
    QCOMPARE(x.cell("A3").value, QStringLiteral("Misafir Listesi"));
    QCOMPARE(x.merges, QStringList{QStringLiteral("A3:D3")});
    QCOMPARE(x.cell("A4").value, QStringLiteral("ID"));
    QCOMPARE(x.cell("D4").value, QStringLiteral("GIRIS"));
    // Every row, also those before the current record.
    QCOMPARE(x.lastRow, 7);
    // Numbers become numeric cells ("n") and text becomes string cells ("s"), with the quote pair
    // and the semicolon kept as they are.
    QCOMPARE(x.cell("A5").type, QStringLiteral("n"));
    QCOMPARE(x.cell("A5").value, QStringLiteral("1"));
    QCOMPARE(x.cell("B5").type, QStringLiteral("s"));
    QCOMPARE(x.cell("B5").value, QStringLiteral("Ayşe \"Şen\"; İğdır"));
    QCOMPARE(x.cell("C6").type, QStringLiteral("n"));
    QCOMPARE(x.cell("C6").value.toDouble(), -10.25);
    // Dates are numeric cells with a date format: a zero time of day gets the date-only format,
    // any other time gets the date-and-time format.
    QCOMPARE(x.cell("D5").type, QStringLiteral("n"));
    QCOMPARE(x.cell("D5").format, QStringLiteral("dd.mm.yyyy"));
    // 2024-03-01 is day 45352 of the spreadsheet calendar.
    QCOMPARE(x.cell("D5").value.toDouble(), 45352.0);
    QCOMPARE(x.cell("D6").format, QStringLiteral("dd.mm.yyyy hh:mm:ss"));
    // The time is a fraction of a day: 14:30:05 is 52205 seconds, and 52205 / 86400 ≈ 0.6042 is
    // added to day 45353.
    QVERIFY(qAbs(x.cell("D6").value.toDouble() - (45353 + (14 * 3600 + 30 * 60 + 5) / 86400.0)) <
            1e-6);
    // A NULL date gives a cell with no type, that is, an empty cell.
    QCOMPARE(x.cell("D7").type, QString());
}

void TstGridExport::thirtyColumnsMergeOverTheUsedColumns()
{
    QStringList cols;
    // One SELECT of 30 constant columns named K1 to K30, so the last column letter crosses into
    // two letters (AD).
    for (int i = 1; i <= 30; ++i)
        cols << QStringLiteral("%1 AS K%1").arg(i);
    auto ds = rows(QStringLiteral("SELECT ") + cols.join(QLatin1Char(',')));
    ExportHeader h;
    h.title = QStringLiteral("Geniş");
    h.stamp = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5));
    const QString path = exportDir() + QStringLiteral("wide.xlsx");
    WriteXlsxList(path, ds.get(), VisibleExportColumns(ds.get()), h);
    const XlsxProbe x = XlsxProbe::read(path);
    QVERIFY2(x.ok, qPrintable(x.error));
    // The merge and the stamp follow the last used column, not a fixed width.
    QCOMPARE(x.merges, QStringList{QStringLiteral("A3:AD3")});
    QCOMPARE(x.cell("AD1").value, QStringLiteral("02.01.2024"));
    QCOMPARE(x.cell("AD2").value, QStringLiteral("03:04:05"));
    QCOMPARE(x.cell("AD4").value, QStringLiteral("K30"));
    QCOMPARE(x.cell("AD5").value, QStringLiteral("30"));
}

void TstGridExport::oneColumnKeepsTitleAndProductLine()
{
    auto ds = rows(QStringLiteral("SELECT ADI FROM EXPTEST ORDER BY ID"));
    ExportHeader h;
    h.title = QStringLiteral("Adlar");
    h.hotelCode = QStringLiteral("KOD");
    h.stamp = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5));
    const QString path = exportDir() + QStringLiteral("one.xlsx");
    WriteXlsxList(path, ds.get(), VisibleExportColumns(ds.get()), h);
    const XlsxProbe x = XlsxProbe::read(path);
    QVERIFY2(x.ok, qPrintable(x.error));
    QCOMPARE(x.cell("A1").value, QStringLiteral("Orvanix"));
    QCOMPARE(x.cell("A2").value, QStringLiteral("KOD"));
    QCOMPARE(x.cell("A3").value, QStringLiteral("Adlar"));
    // With one column the stamp still gets a column of its own (B), and a one-cell title is not
    // merged.
    QCOMPARE(x.cell("B1").value, QStringLiteral("02.01.2024"));
    QVERIFY(x.merges.isEmpty());
}

void TstGridExport::zeroRows()
{
    auto ds = rows(QStringLiteral("SELECT ID, ADI FROM EXPTEST WHERE 1=0"));
    const QString path = exportDir() + QStringLiteral("empty.xlsx");
    // With a default header and no rows, the file is still readable and ends at the field-name
    // row, 4.
    WriteXlsxList(path, ds.get(), VisibleExportColumns(ds.get()), ExportHeader{});
    const XlsxProbe x = XlsxProbe::read(path);
    QVERIFY2(x.ok, qPrintable(x.error));
    QCOMPARE(x.lastRow, 4);
    QCOMPARE(x.cell("B4").value, QStringLiteral("ADI"));
}

void TstGridExport::longMemoIsCutWithAMark()
{
    // Two bytes per letter in UTF-8: the cut counts characters as the
    // spreadsheet does, and the file stays readable.
    const QString memo = QString(40000, QChar(u'ş'));
    QVERIFY(FSDM->DB->execCommand(QStringLiteral("UPDATE EXPTEST SET NOTU='") + memo +
                                  QStringLiteral("' WHERE ID=3")));
    // The guard puts row 3's memo back even when a check below fails, so the table stays as
    // initTestCase made it.
    auto restore = qScopeGuard(
        [] { FSDM->DB->execCommand(QStringLiteral("UPDATE EXPTEST SET NOTU='üç' WHERE ID=3")); });
    auto ds = rows(QStringLiteral("SELECT ID, NOTU FROM EXPTEST ORDER BY ID"));
    const QString path = exportDir() + QStringLiteral("memo.xlsx");
    WriteXlsxList(path, ds.get(), VisibleExportColumns(ds.get()), ExportHeader{});
    const XlsxProbe x = XlsxProbe::read(path);
    QVERIFY2(x.ok, qPrintable(x.error));
    // Row 3 is the third data row, which is sheet row 7; the cut leaves kMaxCellText characters,
    // counting kCutMark at the end.
    const QString cell = x.cell("B7").value;
    QCOMPARE(cell.size(), kMaxCellText);
    QVERIFY(cell.endsWith(kCutMark));
    QVERIFY(cell.startsWith(QStringLiteral("şşş")));
}

void TstGridExport::hiddenFieldsStayOut()
{
    auto ds = rows(QStringLiteral("SELECT ID, ADI, SIFRESI FROM EXPTEST ORDER BY ID"));
    // The field stays in the query but is hidden; neither the workbook nor the CSV may show its
    // name or its values.
    ds->fieldByName(QStringLiteral("SIFRESI"))->setVisible(false);
    const QString xlsx = ExportDataSetToExcel(ds.get(), QStringLiteral("Kullanıcılar"));
    const XlsxProbe x = XlsxProbe::read(xlsx);
    QVERIFY2(x.ok, qPrintable(x.error));
    // Every cell is checked, header rows included, and a failure names the offending cell.
    for (auto it = x.cells.cbegin(); it != x.cells.cend(); ++it)
        QVERIFY2(!it->value.contains(QStringLiteral("gizli")) &&
                     it->value != QLatin1String("SIFRESI"),
                 qPrintable(it.key()));
    const QString csv = ExportDataSetToCsv(exportDir() + QStringLiteral("users"), ds.get());
    QVERIFY(!ReadFileBytes(csv).contains("gizli"));
    QVERIFY(!ReadFileBytes(csv).contains("SIFRESI"));
}

void TstGridExport::listExportSavesUnderTheTitle_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("noOpen");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("opened");
    // The title is cleaned into the file name, and noOpen is the value of the "Exceli acmadan
    // kaydet" setting; when cleaning leaves nothing, the name falls back to Liste.xlsx.
    QTest::newRow("opened by default") << "Misafir/Liste"
                                       << "0"
                                       << "MisafirListe.xlsx" << true;
    QTest::newRow("saved only") << "Misafir/Liste"
                                << "1"
                                << "MisafirListe.xlsx" << false;
    QTest::newRow("title cleans to nothing") << "  ?*: "
                                             << "1"
                                             << "Liste.xlsx" << false;
}

void TstGridExport::listExportSavesUnderTheTitle()
{
    QFETCH(QString, title);
    QFETCH(QString, noOpen);
    QFETCH(QString, file);
    QFETCH(bool, opened);
    WriteSetting(QStringLiteral("Excel"), QStringLiteral("Exceli acmadan kaydet"), noOpen);
    auto ds = rows(QStringLiteral("SELECT ID, ADI FROM EXPTEST ORDER BY ID"));
    const QString path = ExportDataSetToExcel(ds.get(), title);
    QCOMPARE(path, exportDir() + file);
    QVERIFY(XlsxProbe::read(path).ok);
    // A file is opened through xdg-open, with the path as its only argument.
    QCOMPARE(m_opened, opened ? QStringList{QStringLiteral("xdg-open ") + path} : QStringList{});
}

void TstGridExport::detailExportSheetAndSetting()
{
    WriteSetting(QStringLiteral("Excel"), QStringLiteral("Exceli Açmadan Kaydet"),
                 QStringLiteral("1"));
    // The list's own setting does not govern the detail export.
    WriteSetting(QStringLiteral("Excel"), QStringLiteral("CSV formatinda kaydet"),
                 QStringLiteral("1"));
    auto ds = rows(QStringLiteral("SELECT ID, ADI FROM EXPTEST ORDER BY ID"));
    const QString path = ExportDetailToExcel(ds.get(), QStringLiteral("Detay : 7 / Ali"));
    // Only the rejected characters go, so "Detay : 7 / Ali" keeps the blanks on both sides of each
    // removed one: "Detay  7  Ali".
    QCOMPARE(path, exportDir() + QStringLiteral("Detay  7  Ali.xlsx"));
    const XlsxProbe x = XlsxProbe::read(path);
    QVERIFY2(x.ok, qPrintable(x.error));
    // The detail sheet is named after the product, while the title goes into A3 uncleaned.
    QCOMPARE(x.sheetName, QStringLiteral("Orvanix"));
    QCOMPARE(x.cell("A3").value, QStringLiteral("Detay : 7 / Ali"));
    QVERIFY(m_opened.isEmpty());
}

void TstGridExport::csvSettingWritesNoWorkbook()
{
    WriteSetting(QStringLiteral("Excel"), QStringLiteral("CSV formatinda kaydet"),
                 QStringLiteral("1"));
    // A stale workbook from an earlier run is removed first, so the check below shows that none
    // was written now.
    QFile::remove(exportDir() + QStringLiteral("Cari.xlsx"));
    auto ds = rows(QStringLiteral("SELECT ID, ADI FROM EXPTEST ORDER BY ID"));
    const QString path = ExportDataSetToExcel(ds.get(), QStringLiteral("Cari"));
    QCOMPARE(path, exportDir() + QStringLiteral("Cari.csv"));
    QVERIFY(!QFile::exists(exportDir() + QStringLiteral("Cari.xlsx")));
    // Nothing is launched here; csvRoundTrip shows the CSV being opened once the Open Office
    // setting is 1.
    QVERIFY(m_opened.isEmpty());
}

void TstGridExport::csvRoundTrip()
{
    WriteSetting(QStringLiteral("Excel"), QStringLiteral("CSV formatini Open Office ile ac"),
                 QStringLiteral("1"));
    auto ds = rows(QStringLiteral("SELECT ID, ADI, GIRIS FROM EXPTEST ORDER BY ID"));
    // Moved to the last record, to show that the writer restores the position.
    ds->setRecNo(3);
    // The extension of the given name is replaced by .csv.
    const QString path = ExportDataSetToCsv(exportDir() + QStringLiteral("Liste.rpr"), ds.get());
    QCOMPARE(path, exportDir() + QStringLiteral("Liste.csv"));
    QCOMPARE(ds->recNo(), 3);
    QCOMPARE(m_opened, QStringList{QStringLiteral("xdg-open ") + path});
    const QByteArray bytes = ReadFileBytes(path);
    // The file starts with the UTF-8 byte order mark. Fields are separated by semicolons, each one
    // quoted with inner quotes doubled, and lines end in CRLF. A date with no time shows only the
    // day, and a NULL is an empty quoted field.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QString text = QString::fromUtf8(bytes.mid(3));
    QCOMPARE(text, QStringLiteral("\"ID\";\"ADI\";\"GIRIS\"\r\n"
                                  "\"1\";\"Ayşe \"\"Şen\"\"; İğdır\";\"01.03.2024\"\r\n"
                                  "\"2\";\"Çelik\";\"02.03.2024 14:30:05\"\r\n"
                                  "\"3\";\"Ömer\";\"\"\r\n"));
    // Read back by the rules of RFC 4180.
    QList<QStringList> parsed;
    QStringList record;
    QString value;
    bool quoted = false;
    // A semicolon-separated reader. Inside quotes, a doubled quote stands for one quote character
    // and a lone quote ends the quoted part. Outside quotes, a semicolon ends a field, LF ends a
    // record and CR is dropped.
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"')
                value += c, ++i;
            else if (c == u'"')
                quoted = false;
            else
                value += c;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u';') {
            record << value, value.clear();
        } else if (c == u'\n') {
            record << value, value.clear();
            parsed << record, record.clear();
        } else if (c != u'\r') {
            value += c;
        }
    }
    // The header plus three records; the semicolon inside row 1's quoted name did not split it.
    QCOMPARE(parsed.size(), 4);
    QCOMPARE(parsed[1][1], QStringLiteral("Ayşe \"Şen\"; İğdır"));
    QCOMPARE(parsed[3][1], QStringLiteral("Ömer"));
}

void TstGridExport::readOnlyExportFolder()
{
    // The superuser writes into read-only folders; there a file standing
    // where the folder should be makes it unwritable just the same.
    const QString dir = exportDir();
    const bool root = geteuid() == 0;
    // dir ends with a separator, so chopped(1) is the folder path itself; the real folder is
    // parked beside it under the .away suffix.
    const QString moved = dir.chopped(1) + QStringLiteral(".away");
    if (root) {
        QVERIFY(QDir().rename(dir, moved));
        WriteFileBytes(dir.chopped(1), "not a folder");
    } else {
        // Read and traverse rights only, for the owner, so creating a file inside fails.
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner);
    }
    // Restores the folder whichever branch was taken, even after a failed check, so later runs
    // find it writable again.
    auto restore = qScopeGuard([dir, moved, root] {
        if (root) {
            QFile::remove(dir.chopped(1));
            QDir().rename(moved, dir);
        } else {
            QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    });
    auto ds = rows(QStringLiteral("SELECT ID FROM EXPTEST"));
    // Both entry points report the failure by throwing KjxError instead of returning a path, and
    // nothing is launched.
    QVERIFY_THROWS_EXCEPTION(KjxError, ExportDataSetToExcel(ds.get(), QStringLiteral("Kilitli")));
    QVERIFY_THROWS_EXCEPTION(KjxError,
                             ExportDataSetToCsv(dir + QStringLiteral("Kilitli"), ds.get()));
    QVERIFY(m_opened.isEmpty());
}

QTEST_MAIN(TstGridExport)
#include "tst_gridexport.moc"
