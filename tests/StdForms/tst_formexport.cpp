/*
 * Tests the guest form's export actions against an SQLite database holding two guests: the list
 * spreadsheet, the detail spreadsheet under the caption bar, and the text list sent through the
 * output layer. initTestCase registers the standard forms and replaces the document launcher, so
 * that files are recorded in m_opened instead of being opened. init gives each test a new scripted
 * UI, a level-7 login and a started database. cleanup resets the output hooks and ends the
 * database. Each test opens FMisafir through openGuests and reads the messages ScriptedUi recorded
 * under "error".
 */
#include "DataFixture.h"
#include "DbProbe.h"
#include "FormOpeners.h"
#include "FormReports.h"
#include "FormsOnDatabase.h"
#include "GridExport.h"
#include "LoginState.h"
#include "ProgramFolder.h"
#include "ScriptedUi.h"
#include "SettingsStore.h"
#include "SmallRoutines.h"
#include "TDDSet.h"
#include "TFSDM.h"
#include "TFStdDev.h"
#include "TField.h"
#include "TestFiles.h"
#include "TextTemplate.h"
#include "XlsxProbe.h"

#include <QAction>
#include <QHeaderView>
#include <QMainWindow>
#include <QTableView>
#include <QtTest>

#include <memory>

// The standard form's spreadsheet and list output actions on the guest
// list of a real database.
class TstFormExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void listExcelTakesTheShownColumns();
    void detailExcelUnderTheCaptionBar();
    void textListThroughTheOutputLayer();

private:
    TFStdDev* openGuests();
    std::unique_ptr<DataFixture> m_fx;
    std::unique_ptr<ScriptedUi> m_ui;
    std::unique_ptr<QMainWindow> m_main;
    QStringList m_opened;
};

void TstFormExport::initTestCase()
{
    RegisterStandardForms();
    // Returning true lets the actions go on as if the file had opened. Each call is recorded as
    // the program and its arguments joined by spaces, for example "xdg-open " followed by the
    // path.
    DocumentLauncher() = [this](const QString& program, const QStringList& arguments) {
        m_opened << program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
        return true;
    };
}

void TstFormExport::init()
{
    m_ui = std::make_unique<ScriptedUi>();
    m_opened.clear();
    // The login state is reset before its fields are set, so one test's login does not carry into
    // the next.
    Login() = LoginState();
    Login().loggedIn = true;
    Login().level = 7;
    QVERIFY(StartFormsOnDatabase(SqlEngine::SQLite, m_fx, m_main));
    execOrFail(FSDM->DB, QStringLiteral("INSERT INTO MISAFIR (MID,AD,SOYAD) VALUES "
                                        "(1,'Ali','Kaya'),(2,'Veli','Şahin')"));
}

void TstFormExport::cleanup()
{
    // The hooks are reset first, so the chooseKind and sendText replaced by
    // textListThroughTheOutputLayer do not reach later tests.
    ListOutputHooks() = ListOutput();
    EndFormsOnDatabase(m_fx, m_main);
    m_ui.reset();
}

TFStdDev* TstFormExport::openGuests()
{
    // The form is fetched from the open forms by name; it is null when it is not open as a
    // TFStdDev, which each test checks with QVERIFY.
    OpenFormByName(QStringLiteral("FMisafir"), OpenList, false);
    return qobject_cast<TFStdDev*>(FindOpenForm(QStringLiteral("FMisafir")));
}

void TstFormExport::listExcelTakesTheShownColumns()
{
    TFStdDev* form = openGuests();
    QVERIFY(form);
    QTableView* grid = form->listView();
    QHeaderView* header = grid->horizontalHeader();
    const auto* model = grid->model();
    int ad = -1, soyad = -1;
    // Column c is taken as field c of the master dataset. Every column except AD and SOYAD is
    // hidden, so the export should hold only those two.
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString field = form->master()->field(c)->name();
        if (field == QLatin1String("AD"))
            ad = c;
        else if (field == QLatin1String("SOYAD"))
            soyad = c;
        else
            header->setSectionHidden(c, true);
    }
    QVERIFY(ad >= 0 && soyad >= 0);
    // Surname first, as the operator dragged it.
    header->moveSection(header->visualIndex(soyad), header->visualIndex(ad));
    form->trigger(QStringLiteral("AElExcel"));
    QVERIFY2(m_ui->texts(QStringLiteral("error")).isEmpty(),
             qPrintable(m_ui->texts(QStringLiteral("error")).join('\n')));
    // The file is named after the cleaned window title in the EXPORT folder. The launcher must
    // have been called exactly once, with that path.
    const QString path = ProgramFolder::folder(QStringLiteral("EXPORT")) +
                         CleanExportName(form->windowTitle()) + QStringLiteral(".xlsx");
    QCOMPARE(m_opened, QStringList{QStringLiteral("xdg-open ") + path});
    const XlsxProbe x = XlsxProbe::read(path);
    QVERIFY2(x.ok, qPrintable(x.error));
    // The one merged range spans the two exported columns in row 3. The headers are in row 4 in
    // the dragged order, and data starts in row 5. An empty type for C4 shows that no hidden
    // column was written.
    QCOMPARE(x.merges, QStringList{QStringLiteral("A3:B3")});
    QCOMPARE(x.cell("A4").value, model->headerData(soyad, Qt::Horizontal).toString());
    QCOMPARE(x.cell("B4").value, model->headerData(ad, Qt::Horizontal).toString());
    QCOMPARE(x.cell("C4").type, QString());
    // The rows are sorted before comparing, because the test does not fix the order of the guests.
    QStringList rows{x.cell("A5").value + ' ' + x.cell("B5").value,
                     x.cell("A6").value + ' ' + x.cell("B6").value};
    rows.sort();
    QCOMPARE(rows, (QStringList{QStringLiteral("Kaya Ali"), QStringLiteral("Şahin Veli")}));
}

void TstFormExport::detailExcelUnderTheCaptionBar()
{
    // The detail is TAPILOG joined on MID, with the caption "Aramalar :SOYAD" filled from the
    // current guest: "Aramalar Şahin" for guest 2. Both calls belong to guest 2, so guest 1 has
    // none.
    execOrFail(FSDM->DB, QStringLiteral("UPDATE FORMLAR SET DETAYTABLO='TAPILOG', DETAYKEY='MID', "
                                        "MASTERKEY='MID', DBASLIK='Aramalar :SOYAD' WHERE "
                                        "FORMADI='FMisafir'"));
    execOrFail(FSDM->DB, QStringLiteral("INSERT INTO TAPILOG (MID,ARAYANNO) VALUES "
                                        "(2,'0532'),(2,'0533')"));
    TFStdDev* form = openGuests();
    QVERIFY(form);
    QVERIFY(form->master()->locate(QStringLiteral("MID"), 1));
    form->trigger(QStringLiteral("ADetay"));
    // No calls for this guest: nothing to send, and the operator is told.
    form->trigger(QStringLiteral("ADexcel"));
    QCOMPARE(m_ui->texts(QStringLiteral("error")),
             QStringList{QStringLiteral("Gönderilecek Kayıt Yok ! ")});
    QVERIFY(m_opened.isEmpty());
    m_ui->clear();

    // ADgeri leaves the detail, so another guest can be located in the master.
    form->trigger(QStringLiteral("ADgeri"));
    QVERIFY(form->master()->locate(QStringLiteral("MID"), 2));
    form->trigger(QStringLiteral("ADetay"));
    QCOMPARE(form->captionBarText(), QStringLiteral("Aramalar Şahin"));
    QVERIFY(form->action(QStringLiteral("ADexcel"))->isEnabled());
    form->trigger(QStringLiteral("ADexcel"));
    QVERIFY2(m_ui->texts(QStringLiteral("error")).isEmpty(),
             qPrintable(m_ui->texts(QStringLiteral("error")).join('\n')));
    // The detail file is named after the caption bar text rather than the window title.
    const QString path =
        ProgramFolder::folder(QStringLiteral("EXPORT")) + QStringLiteral("Aramalar Şahin.xlsx");
    const XlsxProbe x = XlsxProbe::read(path);
    QVERIFY2(x.ok, qPrintable(x.error));
    QCOMPARE(x.cell("A3").value, QStringLiteral("Aramalar Şahin"));
    // Row 3 holds the caption, row 4 the headers, and rows 5 and 6 the two calls of guest 2.
    QCOMPARE(x.lastRow, 6);
}

void TstFormExport::textListThroughTheOutputLayer()
{
    TFStdDev* form = openGuests();
    QVERIFY(form);
    // Before the output layer is there, the operator is told so.
    form->trigger(QStringLiteral("AListeCikti"));
    // Only the count of error messages is checked, not their wording.
    QCOMPARE(m_ui->texts(QStringLiteral("error")).size(), 1);
    m_ui->clear();

    QTableView* grid = form->listView();
    for (int c = 0; c < form->master()->fieldCount(); ++c) {
        const QString field = form->master()->field(c)->name();
        grid->horizontalHeader()->setSectionHidden(c, field != QLatin1String("AD") &&
                                                          field != QLatin1String("SOYAD"));
    }
    // A field hidden by the form itself stays hidden afterwards.
    form->master()->fieldByName(QStringLiteral("MID"))->setVisible(false);
    QStringList visibleBefore;
    for (const TField* f : form->master()->fields())
        if (f->visible())
            visibleBefore << f->name();
    // More than two fields are visible on the dataset. This way, seeing only AD and SOYAD while
    // sending shows that the grid's hidden columns were applied to the list.
    QVERIFY(visibleBefore.size() > 2);
    QStringList visibleWhileSent;
    QString sentName;
    // chooseKind returning true lets the action go on. Returning false, below, stands for closing
    // the output-kind dialog.
    ListOutputHooks().chooseKind = [] { return true; };
    // The hook records the name it was given and the fields visible on the list dataset, then
    // returns 1.
    ListOutputHooks().sendText = [&](const QString& name, TDDSet*, TDDSet* list, const QString&) {
        sentName = name;
        for (const TField* f : list->fields())
            if (f->visible())
                visibleWhileSent << f->name();
        return 1;
    };
    // Queues the answer true for the next question the action asks through the scripted UI.
    m_ui->formAnswers.enqueue(true);
    form->trigger(QStringLiteral("AListeCikti"));
    QVERIFY2(m_ui->texts(QStringLiteral("error")).isEmpty(),
             qPrintable(m_ui->texts(QStringLiteral("error")).join('\n')));
    QCOMPARE(sentName, QStringLiteral("FMisafir.Lst"));
    visibleWhileSent.sort();
    QCOMPARE(visibleWhileSent, (QStringList{QStringLiteral("AD"), QStringLiteral("SOYAD")}));
    // The text template named by sentName must mention AD in a bracketed entry.
    const QStringList lines = ReadTextTemplateLines(sentName);
    QVERIFY(lines.join('\n').contains(QStringLiteral("[AD")));
    QStringList visibleAfter;
    for (const TField* f : form->master()->fields())
        if (f->visible())
            visibleAfter << f->name();
    // Visibility must be restored exactly as before, including the MID field hidden by the form.
    QCOMPARE(visibleAfter, visibleBefore);

    // Closing the output-kind dialog prints nothing.
    sentName.clear();
    ListOutputHooks().chooseKind = [] { return false; };
    form->trigger(QStringLiteral("AListeCikti"));
    QVERIFY(sentName.isEmpty());
}

QTEST_MAIN(TstFormExport)
#include "tst_formexport.moc"
