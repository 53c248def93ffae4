/*
 * Drives a list form on a SQLite forms database and checks what two of its report actions do, with
 * hooks standing in for real output. Each test logs in at level 7, starts the forms with
 * StartFormsOnDatabase, opens FMisafir as a list and triggers an action by name. The print test
 * answers the modal TFRaporSec dialog through a ModalAnswer set up before the trigger, and it
 * records previews through ReportCatalogOutputHooks().preview. cleanup resets those hooks and ends
 * the forms, so each data row starts fresh.
 */
#include "DataFixture.h"
#include "FormOpeners.h"
#include "FormReports.h"
#include "FormsOnDatabase.h"
#include "LoginState.h"
#include "ModalAnswer.h"
#include "ProgramFolder.h"
#include "ReportData.h"
#include "ScriptedUi.h"
#include "TDDSet.h"
#include "TFRaporSec.h"
#include "TFSDM.h"
#include "TFStdDev.h"
#include "TOrvanixDB.h"

#include <QDir>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <memory>

// The guest list's print action on a real form: the catalog it opens, a
// copy made there, and the preview of the chosen guests.
class TstFormCatalog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void guestListPrintsThroughTheCatalog_data();
    void guestListPrintsThroughTheCatalog();
    void reportDesignStartsFromTheListStatement();

private:
    std::unique_ptr<DataFixture> m_fx;
    std::unique_ptr<ScriptedUi> m_ui;
    std::unique_ptr<QMainWindow> m_main;
};

void TstFormCatalog::initTestCase()
{
    // Runs once before any test, so the forms and the report catalog that are opened by name below
    // are registered.
    RegisterStandardForms();
    RegisterReportCatalog();
}

void TstFormCatalog::cleanup()
{
    // The preview hook captures a finished test's local list by reference, so it is reset before
    // another test can call it.
    ReportCatalogOutputHooks() = ReportCatalogOutput();
    // Ends what StartFormsOnDatabase filled into m_fx and m_main.
    EndFormsOnDatabase(m_fx, m_main);
    m_ui.reset();
}

void TstFormCatalog::guestListPrintsThroughTheCatalog_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QStringList>("previewed");

    // MID 1 to 3 give list rows 0 to 2, so rows 0 and 2 are Ali Kaya and Can Öz, in that order.
    QTest::newRow("two chosen") << QList<int>{0, 2} << QStringList{"Ali Kaya", "Can Öz"};
    // With nothing selected, only the record made current by locating MID 2 is previewed.
    QTest::newRow("none chosen: the focused one") << QList<int>{} << QStringList{"Veli Şahin"};
}

void TstFormCatalog::guestListPrintsThroughTheCatalog()
{
    QFETCH(QList<int>, selected);
    QFETCH(QStringList, previewed);

    m_ui = std::make_unique<ScriptedUi>();
    Login() = LoginState();
    Login().loggedIn = true;
    Login().level = 7;
    QVERIFY(StartFormsOnDatabase(SqlEngine::SQLite, m_fx, m_main));
    QString error;
    // The final check looks for the copied file under ProgramFolder::path(), so the folder is
    // installed first. On failure, the error text is printed.
    QVERIFY2(ProgramFolder::install(&error), qPrintable(error));
    QVERIFY(FSDM->DB->execCommand(
        QStringLiteral("INSERT INTO MISAFIR (MID,ADI,SEHIR) VALUES (1,'Ali Kaya','İzmir'),"
                       "(2,'Veli Şahin','Bursa'),(3,'Can Öz','Van')")));
    OpenFormByName(QStringLiteral("FMisafir"), OpenList, false);
    auto* form = qobject_cast<TFStdDev*>(FindOpenForm(QStringLiteral("FMisafir")));
    QVERIFY(form);
    // Makes Veli Şahin the current record, which the empty-selection row expects to see previewed.
    QVERIFY(form->master()->locate(QStringLiteral("MID"), 2));
    QItemSelectionModel* selection = form->listView()->selectionModel();
    // The selection is cleared only when rows are given. Otherwise the selection left by locate
    // stays as it is.
    if (!selected.isEmpty())
        selection->clear();
    for (int row : selected)
        selection->select(form->listView()->model()->index(row, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);

    QStringList shown;
    // Each preview appends "design name:ADI of the first frDB row", so one entry is expected per
    // chosen guest.
    ReportCatalogOutputHooks().preview = [&](const ReportDesign& design, const ReportData& data,
                                             QWidget*) {
        const ReportDataSet* rows = data.find(QStringLiteral("frDB"));
        shown << design.name + QLatin1Char(':') +
                     rows->rows.value(0).value(rows->fieldIndex(QStringLiteral("ADI"))).toString();
    };
    ModalAnswer<TFRaporSec> answer([&](TFRaporSec* d, QStringList& failures) {
        auto listed = [d] {
            QStringList names;
            for (int i = 0; i < d->FileList->count(); ++i)
                names << d->FileList->item(i)->text();
            return names;
        };
        ModalAnswer<TFRaporSec>::expect(failures, listed() == QStringList{"Misafir Kartı.FR3"},
                                        QStringLiteral("listed: ") + listed().join(','));
        // Copying adds a "Kopya 1" entry, which must become the chosen file so that the preview
        // below uses the copy.
        d->BtnKopyala->click();
        ModalAnswer<TFRaporSec>::expect(
            failures, listed() == QStringList({"Misafir Kartı.FR3", "Misafir Kartı.FR3 Kopya 1"}),
            QStringLiteral("after the copy: ") + listed().join(','));
        ModalAnswer<TFRaporSec>::expect(
            failures, d->selectedFile() == QStringLiteral("Misafir Kartı.FR3 Kopya 1"),
            QStringLiteral("the copy is chosen"));
        // Ekran previews through the hook above. Vazgec then closes the dialog so that trigger
        // returns.
        d->BtnEkran->click();
        d->BtnVazgec->click();
    });
    form->trigger(QStringLiteral("AYazdir"));
    // On failure, shows the dialog's collected failures together with any messages raised outside
    // the status bar.
    QVERIFY2(answer.ok(), qPrintable(answer.failures() + m_ui->beyondStatusBar().join('\n')));
    QStringList expected;
    // For example, "Ali Kaya" becomes "Misafir Kartı.FR3 Kopya 1:Ali Kaya".
    for (const QString& name : previewed)
        expected << QStringLiteral("Misafir Kartı.FR3 Kopya 1:") + name;
    QCOMPARE(shown, expected);
    // The copy must remain on disk under the form's RPRTSR folder after the dialog closes.
    QVERIFY(QFileInfo::exists(ProgramFolder::path() +
                              QStringLiteral("RPRTSR/FMisafir/Misafir Kartı.FR3 Kopya 1")));
}

// "Rapor Tasarım" of a list hands the query report designer the statement
// the list reads, not the form's print catalog.
void TstFormCatalog::reportDesignStartsFromTheListStatement()
{
    m_ui = std::make_unique<ScriptedUi>();
    Login() = LoginState();
    Login().loggedIn = true;
    Login().level = 7;
    QVERIFY(StartFormsOnDatabase(SqlEngine::SQLite, m_fx, m_main));
    OpenFormByName(QStringLiteral("FMisafir"), OpenList, false);
    auto* form = qobject_cast<TFStdDev*>(FindOpenForm(QStringLiteral("FMisafir")));
    QVERIFY(form);
    QStringList designed;
    // The designQuery hook is saved here and put back right after the trigger, because the
    // replacement captures a local by reference.
    const auto kept = ReportToolHooks().designQuery;
    ReportToolHooks().designQuery = [&](const QString& sql) { designed << sql; };
    bool catalogShown = false;
    // If the catalog does appear, it is rejected at once so the test does not block, and the flag
    // records that it was shown.
    ModalAnswer<TFRaporSec> catalog(
        [&](TFRaporSec* d, QStringList&) {
            catalogShown = true;
            d->reject();
        },
        50);
    form->trigger(QStringLiteral("ARaporlama"));
    // Restored before the checks, so that an early return from a failed check still leaves the
    // hook as it was.
    ReportToolHooks().designQuery = kept;
    QVERIFY(!catalogShown);
    // Exactly one statement must reach the designer, and it must name the MISAFIR table.
    QCOMPARE(designed.size(), 1);
    QVERIFY2(designed.first().contains(QStringLiteral("MISAFIR"), Qt::CaseInsensitive),
             qPrintable(designed.first()));
}

QTEST_MAIN(TstFormCatalog)
#include "tst_formcatalog.moc"
