/*
 * Tests the report catalog, a folder per form under RPRTSR (RPRTSR_en for non-Turkish logins)
 * holding design files. It covers the copy, delete-into-SIL and rename commands, the TFRaporSec
 * chooser, printing and previewing per selected master row, the pinned printer, the hashed upload
 * code, FTP upload and refresh, and designer saves. One SQLite fixture with KONUK guests and
 * KONUKKALEM items linked by GID serves the whole test case. init clears the scripted UI answer
 * queues, logs in at level 7, wipes both catalog roots and restores the output hooks saved at
 * start, since several tests install a recorder in place of preview or print.
 */
#include "DataFixture.h"
#include "FtpTestServer.h"
#include "KjxError.h"
#include "LoginState.h"
#include "Messages.h"
#include "ModalAnswer.h"
#include "Passwords.h"
#include "ProgramFolder.h"
#include "ReportCatalog.h"
#include "ReportDesigner.h"
#include "ReportPreview.h"
#include "ReportRender.h"
#include "ScriptedUi.h"
#include "SettingsStore.h"
#include "SqlHelpers.h"
#include "StartupSequence.h"
#include "TDDSet.h"
#include "TDDSetModel.h"
#include "TDataSource.h"
#include "TFRaporSec.h"
#include "TFSDM.h"
#include "TFStdFtp.h"
#include "TOrvanixDB.h"
#include "TestDatabases.h"
#include "TestFiles.h"

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QListWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Every file below `folder`, as "name" or "SUB/name", sorted.
QStringList filesBelow(const QString& folder)
{
    // Hidden files count too, so a stray dot-file left by an operation would fail a comparison.
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

// Writes `bytes` to `path`, first creating any missing parent folders.
void touch(const QString& path, const QByteArray& bytes = "design")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    WriteFileBytes(path, bytes);
}

// Returns the PDF's text as pdftotext prints it to stdout ("-") with layout kept; a missing tool
// or failed run yields an empty string.
QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A one-page design: the guest's name on frDB, one line per detail row of
// frDB2 below it.
ReportDesign guestDesign()
{
    ReportDesign design;
    ReportPage page;
    ReportBand master =
        MakeReportBand(ReportBandKind::MasterData, QStringLiteral("MasterData1"), 24);
    master.dataSource = QStringLiteral("frDB");
    ReportObject name;
    name.name = QStringLiteral("Memo1");
    name.width = 400;
    name.text = QStringLiteral("Misafir: [frDB.\"AD\"]");
    master.objects << name;
    // The detail band reads frDB2, so each guest's output should list only the items the detail
    // holds for that guest.
    ReportBand detail =
        MakeReportBand(ReportBandKind::DetailData, QStringLiteral("DetailData1"), 20);
    detail.dataSource = QStringLiteral("frDB2");
    ReportObject line;
    line.name = QStringLiteral("Memo2");
    line.width = 400;
    line.text = QStringLiteral("Kalem: [frDB2.\"ACIKLAMA\"]");
    detail.objects << line;
    page.bands << master << detail;
    design.pages << page;
    return design;
}

} // namespace

class TstReportCatalog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void fileOperations_data();
    void fileOperations();
    void languageFolders_data();
    void languageFolders();
    void chooserLists_data();
    void chooserLists();
    void unreadableDesignIsReported();
    void printsEachSelectedRowWithItsDetail();
    void previewsEachSelectedRow();
    void pinnedPrinter();
    void uploadCode_data();
    void uploadCode();
    void uploadAndRefreshOverFtp();
    void refreshWithTheServerDown();
    void designerNewAndSaveAs_data();
    void designerNewAndSaveAs();

private:
    std::unique_ptr<ScriptedUi> m_ui;
    std::unique_ptr<DataFixture> m_fx;
    std::unique_ptr<TDDSet> m_master;
    std::unique_ptr<TDDSet> m_detail;
    std::unique_ptr<TDataSource> m_masterSource;
    // The hooks as found before any test changed them; init and cleanupTestCase put them back so
    // one test's recorder cannot reach the next.
    ReportCatalogOutput m_savedOutput;
};

void TstReportCatalog::initTestCase()
{
    m_ui = std::make_unique<ScriptedUi>();
    m_fx = std::make_unique<DataFixture>(SqlEngine::SQLite);
    KJX_FIXTURE_OR_SKIP(*m_fx);
    QVERIFY(m_fx->startSharedModule());
    // Guests have IDs 1 to 4; items 1–2 belong to guest 1, item 3 to guest 2, items 4–6 to guest 3
    // and item 7 to guest 4, which the print and preview tests count on.
    QVERIFY(FSDM->DB->execCommand(
        QStringLiteral("CREATE TABLE KONUK (ID INTEGER PRIMARY KEY, AD VARCHAR(30))")));
    QVERIFY(FSDM->DB->execCommand(QStringLiteral(
        "CREATE TABLE KONUKKALEM (KID INTEGER PRIMARY KEY, GID INTEGER, ACIKLAMA VARCHAR(30))")));
    QVERIFY(FSDM->DB->execCommand(
        QStringLiteral("INSERT INTO KONUK VALUES (1,'Ayşe'),(2,'Burak'),(3,'Canan'),(4,'Demir')")));
    QVERIFY(FSDM->DB->execCommand(QStringLiteral(
        "INSERT INTO KONUKKALEM VALUES (1,1,'Oda 101'),(2,1,'Kahvaltı'),(3,2,'Oda 102'),"
        "(4,3,'Oda 103'),(5,3,'Minibar'),(6,3,'Otopark'),(7,4,'Oda 104')")));
    m_savedOutput = ReportCatalogOutputHooks();
}

void TstReportCatalog::cleanupTestCase()
{
    ReportCatalogOutputHooks() = m_savedOutput;
    m_detail.reset();
    m_masterSource.reset();
    m_master.reset();
    m_fx.reset();
    m_ui.reset();
}

void TstReportCatalog::init()
{
    m_ui->clear();
    m_ui->formAnswers.clear();
    m_ui->inputAnswers.clear();
    Login() = LoginState();
    Login().userCode = QStringLiteral("ADM");
    // Level 7 shows the management buttons; chooserLists lowers it to test the print-only view.
    Login().level = 7;
    Login().loggedIn = true;
    // Both roots are wiped so each test starts with no designs and the English folder's first-use
    // copy runs again.
    for (const char* f : {"RPRTSR", "RPRTSR_en"})
        QDir(ProgramFolder::path() + QString::fromLatin1(f)).removeRecursively();
    ReportCatalogOutputHooks() = m_savedOutput;
}

// Each row runs its steps on a fresh catalog: "+NAME" makes a file,
// "copy:NAME", "delete:NAME" and "rename:OLD>NEW" are the operator's
// commands. The last step may fail with `error`; the files that stay are
// compared.
void TstReportCatalog::fileOperations_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("error");

    QTest::newRow("copy") << QStringList{"+A.FR3", "copy:A.FR3"}
                          << QStringList{"A.FR3", "A.FR3 Kopya 1"} << QString();
    QTest::newRow("copy twice") << QStringList{"+A.FR3", "copy:A.FR3", "copy:A.FR3"}
                                << QStringList{"A.FR3", "A.FR3 Kopya 1", "A.FR3 Kopya 2"}
                                << QString();
    // Copy numbering takes the smallest free suffix: with Kopya 2 present the new copy is Kopya 1.
    QTest::newRow("copy takes the smallest free number")
        << QStringList{"+A.FR3", "+A.FR3 Kopya 2", "copy:A.FR3"}
        << QStringList{"A.FR3", "A.FR3 Kopya 1", "A.FR3 Kopya 2"} << QString();
    QTest::newRow("copy of a missing file")
        << QStringList{"copy:A.FR3"} << QStringList{} << "Dosyası Bulunamadı";
    // Deleting moves the file into the SIL bin with a "Sil-N" suffix, so a re-created file deleted
    // again becomes Sil-2.
    QTest::newRow("delete") << QStringList{"+A.FR3", "+B.FR3", "delete:A.FR3"}
                            << QStringList{"B.FR3", "SIL/A.FR3 Sil-1"} << QString();
    QTest::newRow("delete twice after re-creating")
        << QStringList{"+A.FR3", "delete:A.FR3", "+A.FR3", "delete:A.FR3"}
        << QStringList{"SIL/A.FR3 Sil-1", "SIL/A.FR3 Sil-2"} << QString();
    // The second delete finds no file and fails, leaving only the first bin copy.
    QTest::newRow("delete twice") << QStringList{"+A.FR3", "delete:A.FR3", "delete:A.FR3"}
                                  << QStringList{"SIL/A.FR3 Sil-1"} << "Dosyası Bulunamadı";
    QTest::newRow("rename") << QStringList{"+A.FR3", "rename:A.FR3>Fatura.FR3"}
                            << QStringList{"Fatura.FR3"} << QString();
    // Each rejected rename keeps A.FR3 where it was and reports that the name must stay inside the
    // report folder.
    QTest::newRow("rename out of the folder")
        << QStringList{"+A.FR3", "rename:A.FR3>../x"} << QStringList{"A.FR3"}
        << "rapor adı rapor klasörünün içinde";
    QTest::newRow("rename into a sub-folder")
        << QStringList{"+A.FR3", "rename:A.FR3>SIL/x"} << QStringList{"A.FR3"}
        << "rapor adı rapor klasörünün içinde";
    QTest::newRow("rename with a backslash")
        << QStringList{"+A.FR3", "rename:A.FR3>..\\x"} << QStringList{"A.FR3"}
        << "rapor adı rapor klasörünün içinde";
    QTest::newRow("rename to dots") << QStringList{"+A.FR3", "rename:A.FR3>.."}
                                    << QStringList{"A.FR3"} << "rapor adı rapor klasörünün içinde";
    QTest::newRow("rename to blanks")
        << QStringList{"+A.FR3", "rename:A.FR3>   "} << QStringList{"A.FR3"}
        << "rapor adı rapor klasörünün içinde";
    QTest::newRow("rename to an existing name")
        << QStringList{"+A.FR3", "+B.FR3", "rename:A.FR3>B.FR3"} << QStringList{"A.FR3", "B.FR3"}
        << "adlı rapor zaten var";
    // A source name that leaves the folder is refused with the same text even though no file
    // exists.
    QTest::newRow("rename of a name that leaves the folder")
        << QStringList{"rename:../A.FR3>B.FR3"} << QStringList{}
        << "rapor adı rapor klasörünün içinde";
}

void TstReportCatalog::fileOperations()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, files);
    QFETCH(QString, error);

    // The final check below shows this folder lies at RPRTSR/FKonuk/.
    const QString folder = ReportCatalogFolder(QStringLiteral("FKonuk"));
    QString failure;
    for (const QString& step : steps) {
        // Cleared for each step, so only the last step's error is judged; an earlier failure is
        // overwritten.
        failure.clear();
        try {
            if (step.startsWith(QLatin1Char('+'))) {
                touch(folder + step.mid(1));
            } else if (step.startsWith(QLatin1String("copy:"))) {
                CopyCatalogReport(folder, step.mid(5));
            } else if (step.startsWith(QLatin1String("delete:"))) {
                DeleteCatalogReport(folder, step.mid(7));
            } else {
                const QStringList names = step.mid(7).split(QLatin1Char('>'));
                RenameCatalogReport(folder, names[0], names[1]);
            }
        } catch (const KjxError& e) {
            failure = e.text();
        }
    }
    if (error.isEmpty())
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    else
        QVERIFY2(failure.contains(error), qPrintable(failure));
    QCOMPARE(filesBelow(folder), files);
    // Nothing landed beside the catalog.
    QCOMPARE(filesBelow(ProgramFolder::path() + QStringLiteral("RPRTSR")), [&] {
        QStringList all;
        for (const QString& f : files)
            all << QStringLiteral("FKonuk/") + f;
        return all;
    }());
}

void TstReportCatalog::languageFolders_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("languageFolderExisted");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("files");

    QTest::newRow("Turkish") << "tr" << false << "RPRTSR/FKonuk/"
                             << QStringList{"Fatura.FR3", "Zarf.FR3"};
    QTest::newRow("English, first use: the Turkish designs copied")
        << "en" << false << "RPRTSR_en/FKonuk/" << QStringList{"Fatura.FR3", "Zarf.FR3"};
    QTest::newRow("English, kept as the operator left it")
        << "en" << true << "RPRTSR_en/FKonuk/" << QStringList{"Invoice.FR3"};
}

void TstReportCatalog::languageFolders()
{
    QFETCH(QString, language);
    QFETCH(bool, languageFolderExisted);
    QFETCH(QString, folder);
    QFETCH(QStringList, files);

    const QString root = ProgramFolder::path();
    touch(root + QStringLiteral("RPRTSR/FKonuk/Fatura.FR3"));
    touch(root + QStringLiteral("RPRTSR/FKonuk/Zarf.FR3"));
    // An English folder that already holds a design is left as it is: no Turkish designs are
    // added.
    if (languageFolderExisted)
        touch(root + QStringLiteral("RPRTSR_en/FKonuk/Invoice.FR3"));
    Login().languageCode = language;
    Login().nonTurkish = language != QLatin1String("tr");
    QCOMPARE(ReportCatalogFolder(QStringLiteral("FKonuk")), root + folder);
    QCOMPARE(ReportCatalogFiles(root + folder), files);
    // The Turkish folder keeps its two designs in every row, so the English copy never moves them.
    QCOMPARE(ReportCatalogFiles(root + QStringLiteral("RPRTSR/FKonuk/")),
             (QStringList{"Fatura.FR3", "Zarf.FR3"}));
}

void TstReportCatalog::chooserLists_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<int>("level");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<bool>("manages");

    QTest::newRow("empty catalog") << QStringList{} << 7 << QStringList{} << true;
    // The bin's file is left out and names come out sorted, with level 5 still enough to manage.
    QTest::newRow("files, bin left out") << QStringList{"B.FR3", "A.FR3", "SIL/C.FR3 Sil-1"} << 5
                                         << QStringList{"A.FR3", "B.FR3"} << true;
    QTest::newRow("below level 5 only prints")
        << QStringList{"A.FR3"} << 4 << QStringList{"A.FR3"} << false;
}

void TstReportCatalog::chooserLists()
{
    QFETCH(QStringList, present);
    QFETCH(int, level);
    QFETCH(QStringList, listed);
    QFETCH(bool, manages);

    Login().level = level;
    ReportCatalogSource source;
    source.folder = ReportCatalogFolder(QStringLiteral("FKonuk"));
    for (const QString& f : present)
        touch(source.folder + f);
    TFRaporSec chooser(source);
    QStringList shown;
    for (int i = 0; i < chooser.FileList->count(); ++i)
        shown << chooser.FileList->item(i)->text();
    QCOMPARE(shown, listed);
    // selectedFile() is the first listed name, or an empty string when nothing is listed, as
    // value(0) gives.
    QCOMPARE(chooser.selectedFile(), listed.value(0));
    // The seven management buttons show at levels 5 and 7 here and are hidden at level 4.
    for (QPushButton* b :
         {chooser.BtnKopyala, chooser.BtnSil, chooser.BtnAdDegistir, chooser.BtnUpload,
          chooser.BtnGuncelle, chooser.BtnTasarla, chooser.BtnYeni})
        QCOMPARE(!b->isHidden(), manages);
    // With nothing to choose, the commands say so instead of failing.
    if (listed.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(KjxError, chooser.Preview());
        QVERIFY_THROWS_EXCEPTION(KjxError, chooser.CopyReport());
        QVERIFY_THROWS_EXCEPTION(KjxError, chooser.DeleteReport());
    }
}

void TstReportCatalog::unreadableDesignIsReported()
{
    ReportCatalogSource source;
    source.folder = ReportCatalogFolder(QStringLiteral("FKonuk"));
    // The explicit length of 16 keeps the bytes after the leading NUL in the file.
    touch(source.folder + QStringLiteral("Bozuk.FR3"), QByteArray("\x00\x01 not a design", 16));
    TFRaporSec chooser(source);
    int shown = 0;
    // The recorder counts preview calls; a design that fails to load must throw before ever
    // reaching it.
    ReportCatalogOutputHooks().preview = [&](const ReportDesign&, const ReportData&, QWidget*) {
        ++shown;
    };
    QVERIFY_THROWS_EXCEPTION(KjxError, chooser.Preview());
    QCOMPARE(shown, 0);
}

namespace {

// Minimal master/detail form: guests ordered by ID and items filtered by GID=:ID through a data
// source on the master, so the detail follows the master's current row. The view shares the
// model's selection model and allows several whole rows to be selected.
struct CatalogForm
{
    TDDSet master;
    // Declared after master because it is built from &master; the model below likewise needs
    // master constructed first.
    TDataSource source{&master};
    TDDSet detail;
    TDDSetModel model{&master};
    QTableView view;

    CatalogForm()
    {
        master.setETableName(QStringLiteral("KONUK"));
        master.setEOrder(QStringLiteral("ID"));
        detail.setETableName(QStringLiteral("KONUKKALEM"));
        detail.setMasterSource(&source);
        detail.setEFilter(QStringLiteral("GID=:ID"));
        detail.setEOrder(QStringLiteral("KID"));
        // Only the master is opened; the detail stays closed unless a test opens it.
        master.open();
        view.setModel(&model);
        view.setSelectionModel(model.selectionModel());
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        view.setSelectionMode(QAbstractItemView::MultiSelection);
    }
    // Packs the folder, row view, master and detail into the source the chooser reads selections
    // and data from.
    ReportCatalogSource catalog(const QString& folder)
    {
        ReportCatalogSource s;
        s.folder = folder;
        s.rows = &view;
        s.master = &master;
        s.detail = &detail;
        return s;
    }
};

} // namespace

void TstReportCatalog::printsEachSelectedRowWithItsDetail()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    CatalogForm form;
    const QString folder = ReportCatalogFolder(QStringLiteral("FKonuk"));
    SaveDesign(guestDesign(), folder + QStringLiteral("Konuk.FR3"));
    form.view.clearSelection();
    // Rows 0, 2 and 3 are the guests with IDs 1, 3 and 4.
    for (int row : {0, 2, 3})
        form.view.selectionModel()->select(form.model.index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The current record is noted to prove printing puts it back afterwards.
    const int focused = form.master.recNo();

    QTemporaryDir out;
    QStringList pdfs;
    QStringList printers;
    // Stands in for real printing: each prepared report is rendered into its own numbered PDF, the
    // chosen printer name is recorded, and true reports success.
    ReportCatalogOutputHooks().print = [&](const PreparedReport& report, const QString& printer,
                                           QWidget*) {
        printers << printer;
        QPrinter pdf(QPrinter::HighResolution);
        pdf.setOutputFormat(QPrinter::PdfFormat);
        pdfs << out.filePath(QStringLiteral("row%1.pdf").arg(pdfs.size() + 1));
        pdf.setOutputFileName(pdfs.last());
        PrintReportOn(pdf, report);
        return true;
    };
    TFRaporSec chooser(form.catalog(folder));
    // A PDF entry is added and chosen, so the recorded names show the combo's choice reached the
    // hook.
    chooser.CBPrinter->addItem(QStringLiteral("PDF"));
    chooser.CBPrinter->setCurrentText(QStringLiteral("PDF"));
    chooser.BtnYazici->click();

    QCOMPARE(pdfs.size(), 3);
    QCOMPARE(printers, (QStringList{"PDF", "PDF", "PDF"}));
    // Each PDF must hold its own guest with exactly that guest's items, e.g. the second PDF holds
    // the third guest's items 4–6.
    const QList<QStringList> expected{{"Ayşe", "Oda 101", "Kahvaltı"},
                                      {"Canan", "Oda 103", "Minibar", "Otopark"},
                                      {"Demir", "Oda 104"}};
    const QStringList allItems{"Oda 101", "Kahvaltı", "Oda 102", "Oda 103",
                               "Minibar", "Otopark",  "Oda 104"};
    const QStringList allGuests{"Ayşe", "Burak", "Canan", "Demir"};
    for (int i = 0; i < 3; ++i) {
        const QString text = pdfText(pdfs[i]);
        // Every item and guest is checked both ways, so output from another row fails as surely as
        // a missing line.
        for (const QString& item : allItems)
            QCOMPARE(text.contains(item), expected[i].contains(item));
        for (const QString& guest : allGuests)
            QCOMPARE(text.contains(QStringLiteral("Misafir: ") + guest),
                     expected[i].first() == guest);
    }
    // The form is left on the row it was on with the rows the operator
    // chose; the detail it had closed stays closed.
    QCOMPARE(form.master.recNo(), focused);
    QCOMPARE(form.view.selectionModel()->selectedRows().size(), 3);
    QVERIFY(!form.detail.active());
}

void TstReportCatalog::previewsEachSelectedRow()
{
    CatalogForm form;
    const QString folder = ReportCatalogFolder(QStringLiteral("FKonuk"));
    SaveDesign(guestDesign(), folder + QStringLiteral("Konuk.FR3"));
    form.detail.open();
    // No selection: the focused row.
    form.master.setRecNo(2);
    QStringList guests;
    QList<int> details;
    // The hook checks that exactly one master row reaches the design and records that guest's name
    // and item count.
    ReportCatalogOutputHooks().preview = [&](const ReportDesign& design, const ReportData& data,
                                             QWidget*) {
        QCOMPARE(design.name, QStringLiteral("Konuk.FR3"));
        const ReportDataSet* m = data.find(QStringLiteral("frDB"));
        QVERIFY(m && m->rows.size() == 1);
        guests << m->rows[0][m->fieldIndex(QStringLiteral("AD"))].toString();
        details << int(data.find(QStringLiteral("frDB2"))->rows.size());
    };
    TFRaporSec chooser(form.catalog(folder));
    chooser.BtnEkran->click();
    QCOMPARE(guests, QStringList{"Burak"});
    QCOMPARE(details, QList<int>{1});
    // Opened before the preview, the detail stays open and filtered to the focused guest's single
    // item.
    QVERIFY(form.detail.active());
    QCOMPARE(form.detail.recordCount(), 1);
}

void TstReportCatalog::pinnedPrinter()
{
    ReportCatalogSource source;
    source.folder = ReportCatalogFolder(QStringLiteral("FKonuk"));
    // The pinned setting is cleared so the first chooser starts with no printer selected.
    WriteMachineSetting(QStringLiteral("StdPrinter"), TFRaporSec::PinnedPrinterKey(), QString());
    {
        TFRaporSec chooser(source);
        QCOMPARE(chooser.CBPrinter->currentText(), QString());
        chooser.CBPrinter->addItem(QStringLiteral("Resepsiyon"));
        chooser.CBPrinter->setCurrentText(QStringLiteral("Resepsiyon"));
        // The pin stores the current printer name under PinnedPrinterKey() in the machine
        // settings.
        chooser.BtnSabitle->click();
    }
    QCOMPARE(
        ReadMachineSetting(QStringLiteral("StdPrinter"), TFRaporSec::PinnedPrinterKey(), QString()),
        QStringLiteral("Resepsiyon"));
    TFRaporSec again(source);
    // A new chooser selects the pinned printer on its own.
    QCOMPARE(again.CBPrinter->currentText(), QStringLiteral("Resepsiyon"));
}

void TstReportCatalog::uploadCode_data()
{
    QTest::addColumn<QString>("stored"); // "clear:" + a code typed into the settings by hand
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("matches");

    QTest::newRow("no code: nothing matches") << ""
                                              << "" << false;
    QTest::newRow("right code") << "Gizli-Kod 1"
                                << "Gizli-Kod 1" << true;
    QTest::newRow("wrong code") << "Gizli-Kod 1"
                                << "Gizli-Kod 2" << false;
    QTest::newRow("prefix of the code") << "Gizli-Kod 1"
                                        << "Gizli" << false;
    QTest::newRow("letter case counts") << "Gizli-Kod 1"
                                        << "gizli-kod 1" << false;
    QTest::newRow("a clear code is protected on first use") << "clear:şifre"
                                                            << "şifre" << true;
}

void TstReportCatalog::uploadCode()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, matches);

    const QString section = QStringLiteral("ftp params");
    const QString key = QStringLiteral("upload code");
    // The "clear:" rows bypass StoreReportUploadCode and write the raw text straight into the
    // setting.
    if (stored.startsWith(QLatin1String("clear:")))
        WriteSetting(section, key, stored.mid(6));
    else
        StoreReportUploadCode(stored);
    // An empty code counts as unset, and then no input matches, not even an empty one.
    QCOMPARE(ReportUploadCodeSet(), !stored.isEmpty());
    // Matching is exact and case-sensitive: a prefix or a change of letter case fails.
    QCOMPARE(ReportUploadCodeMatches(typed), matches);
    const QString kept = ReadSetting(section, key, QString());
    // What the settings hold never shows the code.
    if (!stored.isEmpty()) {
        // After the match call even a hand-written clear code is held as a pbkdf2-sha256$ string
        // that does not contain the code.
        QVERIFY(kept.startsWith(QLatin1String("pbkdf2-sha256$")));
        QVERIFY(!kept.contains(typed));
    }
}

void TstReportCatalog::uploadAndRefreshOverFtp()
{
    QTemporaryDir remote;
    // An FTP server on a local port serves the temporary folder as the remote site.
    FtpTestServer server(remote.path());
    QVERIFY(server.ok());
    WriteSetting("ftp params", "host", server.host());
    WriteSetting("ftp params", "username", FtpTestServer::user());
    // The FTP password goes through StoreFtpPassword rather than a plain setting.
    QVERIFY(StoreFtpPassword(FtpTestServer::password()));

    ReportCatalogSource source;
    source.folder = ReportCatalogFolder(QStringLiteral("FKonuk"));
    touch(source.folder + QStringLiteral("Fatura.FR3"), "yerel tasarım");
    TFRaporSec chooser(source);
    const QString uploaded = remote.path() + QStringLiteral("/RPRTSR/FKonuk/Fatura.FR3");

    // No code set: uploads are refused before anything is asked or sent.
    StoreReportUploadCode(QString());
    QVERIFY_THROWS_EXCEPTION(KjxError, chooser.UploadReport());
    QVERIFY(m_ui->texts(QStringLiteral("input")).isEmpty());
    QVERIFY(!QFileInfo::exists(uploaded));

    // A wrong code: refused.
    StoreReportUploadCode(QStringLiteral("yükle"));
    // The typed answer differs from the stored code by one diacritic, which is enough to refuse.
    m_ui->inputAnswers.enqueue(QStringLiteral("yukle"));
    QVERIFY_THROWS_EXCEPTION(KjxError, chooser.UploadReport());
    QVERIFY(!QFileInfo::exists(uploaded));

    // The right code: the file goes up.
    QDir().mkpath(remote.path() + QStringLiteral("/RPRTSR/FKonuk"));
    // Two answers are queued: the code for the input prompt and a confirmation for the form that
    // follows.
    m_ui->inputAnswers.enqueue(QStringLiteral("yükle"));
    m_ui->formAnswers.enqueue(true);
    chooser.UploadReport();
    QCOMPARE(ReadFileBytes(uploaded), QByteArray("yerel tasarım"));

    // Refresh brings down what the site has and lists it.
    touch(remote.path() + QStringLiteral("/RPRTSR/FKonuk/Yeni.FR3"), "uzak tasarım");
    // Refresh takes one confirmation, then copies the remote design into the local folder and
    // lists it.
    m_ui->formAnswers.enqueue(true);
    chooser.RefreshFromFtp();
    QCOMPARE(ReadFileBytes(source.folder + QStringLiteral("Yeni.FR3")), QByteArray("uzak tasarım"));
    QVERIFY(chooser.FileList->findItems(QStringLiteral("Yeni.FR3"), Qt::MatchExactly).size() == 1);
}

void TstReportCatalog::refreshWithTheServerDown()
{
    QString host;
    {
        QTemporaryDir remote;
        FtpTestServer server(remote.path());
        QVERIFY(server.ok());
        host = server.host();
    }
    WriteSetting("ftp params", "host", host);
    WriteSetting("ftp params", "username", FtpTestServer::user());
    ReportCatalogSource source;
    source.folder = ReportCatalogFolder(QStringLiteral("FKonuk"));
    touch(source.folder + QStringLiteral("Fatura.FR3"));
    TFRaporSec chooser(source);
    m_ui->formAnswers.enqueue(true);
    // Throwing or not is allowed, but the connection failure text must appear in
    // ScriptedUi::beyondStatusBar().
    try {
        chooser.RefreshFromFtp();
    } catch (const KjxError&) {
        // Reported as an error: also acceptable.
    }
    QVERIFY2(
        m_ui->beyondStatusBar().join(QLatin1Char('\n')).contains(QStringLiteral("bağlanılamadı")),
        qPrintable(m_ui->beyondStatusBar().join(QLatin1Char('\n'))));
    // A failed refresh leaves the local design and the list as they were.
    QCOMPARE(ReportCatalogFiles(source.folder), QStringList{"Fatura.FR3"});
    QCOMPARE(chooser.FileList->count(), 1);
}

void TstReportCatalog::designerNewAndSaveAs_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("saved");

    QTest::newRow("plain name") << "Yeni.FR3" << true;
    QTest::newRow("out of the folder") << "../Yeni.FR3" << false;
    QTest::newRow("into a sub-folder") << "SIL/Yeni.FR3" << false;
    // With nothing typed no input answer is queued, and save must return false.
    QTest::newRow("nothing typed") << "" << false;
}

void TstReportCatalog::designerNewAndSaveAs()
{
    QFETCH(QString, name);
    QFETCH(bool, saved);

    const QString folder = ReportCatalogFolder(QStringLiteral("FKonuk"));
    SaveDesign(guestDesign(), folder + QStringLiteral("Konuk.FR3"));
    {
        // A new design asks its name on the first save.
        TFReportDesigner designer(folder, ReportBindings());
        // Accepts either a modified new design or one holding a single page.
        QVERIFY(designer.isModified() || designer.design().pages.size() == 1);
        if (!name.isEmpty())
            m_ui->inputAnswers.enqueue(name);
        QCOMPARE(designer.save(), saved);
        // The name check is needed because folder + "" is the folder itself, which exists.
        QCOMPARE(QFileInfo::exists(folder + name) && !name.isEmpty(), saved);
        if (saved)
            QCOMPARE(designer.path(), folder + name);
        designer.newDesign();
    }
    {
        // "Save as" leaves the opened file as it was.
        TFReportDesigner designer(folder + QStringLiteral("Konuk.FR3"), ReportBindings());
        const QByteArray before = ReadFileBytes(folder + QStringLiteral("Konuk.FR3"));
        // An extra memo named "Ek" marks the edit, so finding it in Konuk2.FR3 proves the copy got
        // the change.
        designer.addObject(ReportObjectKind::Memo, QStringLiteral("Ek"));
        QVERIFY(designer.saveAs(QStringLiteral("Konuk2.FR3")));
        QCOMPARE(ReadFileBytes(folder + QStringLiteral("Konuk.FR3")), before);
        QVERIFY(ReadFileBytes(folder + QStringLiteral("Konuk2.FR3")).contains("Ek"));
        // A save-as name leaving the folder is refused and writes nothing one level up.
        QVERIFY(!designer.saveAs(QStringLiteral("../Konuk3.FR3")));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("../Konuk3.FR3")));
    }
    // Every file under RPRTSR must have a '/' in its relative path, that is, lie in a subfolder; a
    // design saved straight into RPRTSR by an escaping name would fail this.
    QCOMPARE(filesBelow(ProgramFolder::path() + QStringLiteral("RPRTSR"))
                 .filter(QStringLiteral("/"))
                 .size(),
             filesBelow(ProgramFolder::path() + QStringLiteral("RPRTSR")).size());
}

QTEST_MAIN(TstReportCatalog)
#include "tst_reportcatalog.moc"
