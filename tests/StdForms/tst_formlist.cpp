/*
 * Drives the form-registry editor (TFFormList) end to end, once on SQLite and, where a server is
 * available, once on PostgreSQL. Each test calls start to bring up the main window on a fresh
 * database holding two MISAFIR rows. It then opens the editor through the main window's menu,
 * triggers named actions and types into named editors. Results are checked both in the widgets and
 * by querying FSDM->DB directly, including forms later opened from the edited registry rows. init
 * gives every test a logged-in level-7 session and a fresh ScriptedUi, whose recorded texts and
 * queued formAnswers the assertions read and feed.
 */
#include "DataFixture.h"
#include "DbProbe.h"
#include "FormMenus.h"
#include "FormOpeners.h"
#include "FormsOnDatabase.h"
#include "LoginState.h"
#include "MenuItems.h"
#include "ScriptedUi.h"
#include "SettingsStore.h"
#include "SqlLiterals.h"
#include "TDDSet.h"
#include "TFFormList.h"
#include "TFSDM.h"
#include "TFStdDev.h"
#include "TestDatabases.h"
#include "TopLevels.h"

#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

#include <memory>

// Lets SqlEngine serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(SqlEngine)

namespace {

// Reads the first value of a one-value query as trimmed text, so counts and lengths compare as
// plain strings such as "0" or "250" on both engines.
QString text(const QString& sql)
{
    return scalar(FSDM->DB, sql).toString().trimmed();
}

// Replaces what an editor of the form shows by `value`, as typed.
void typeInto(QWidget* form, const QString& editor, const QString& value)
{
    // A missing editor fails the test with the editor's name, but QVERIFY2 returns only from this
    // helper, so the caller goes on running.
    auto* e = form->findChild<QLineEdit*>(editor);
    QVERIFY2(e, qPrintable(editor));
    // Selecting all and pressing Delete clears the old text the way a user would, so the editor
    // sees an edit and not a programmatic set.
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    // Key by key, Turkish letters included.
    for (const QChar c : value) {
        // Each character is sent as a KeyPress with key code 0 and the character as its text, so
        // letters such as 'Ş' that have no Qt::Key value still arrive as typed input; no release
        // event is sent.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(e, &press);
    }
}

} // namespace

// One slot per scenario; most have a _data twin that reuses engines_data, so each runs once per
// engine.
class TstFormList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void engines_data();
    void menuOpensEditorInATab_data() { engines_data(); }
    void menuOpensEditorInATab();
    void editedRowReachesOpener_data() { engines_data(); }
    void editedRowReachesOpener();
    void newRowDefaultsAndOpensByName_data() { engines_data(); }
    void newRowDefaultsAndOpensByName();
    void designRowsOnLowerPanelClick_data() { engines_data(); }
    void designRowsOnLowerPanelClick();
    void missingTableOrColumnsOfferRepair_data();
    void missingTableOrColumnsOfferRepair();
    void tabQueryWidened();

private:
    // Returns false when the fixture cannot start; on success the two guest rows are already in
    // the database.
    bool start(SqlEngine engine);
    // Returns null when the menu item or the opened editor cannot be found.
    TFFormList* openEditor();
    // m_fx and m_main are filled by StartFormsOnDatabase and released by EndFormsOnDatabase in
    // cleanup; m_ui is rebuilt for every test.
    std::unique_ptr<DataFixture> m_fx;
    std::unique_ptr<ScriptedUi> m_ui;
    std::unique_ptr<QMainWindow> m_main;
};

void TstFormList::initTestCase()
{
    // Runs once, before the first test, so every test can open standard forms by name.
    RegisterStandardForms();
}

void TstFormList::init()
{
    m_ui = std::make_unique<ScriptedUi>();
    // Resetting to a default LoginState first keeps no login from an earlier test; level 7 is the
    // level all these tests run at.
    Login() = LoginState();
    Login().loggedIn = true;
    Login().level = 7;
}

void TstFormList::cleanup()
{
    // The database and window go first while ScriptedUi still exists, so anything shown during
    // teardown has somewhere to go.
    EndFormsOnDatabase(m_fx, m_main);
    m_ui.reset();
}

// Two rows; each test skips its postgresql row through KJX_REQUIRE_PG_OR_SKIP.
void TstFormList::engines_data()
{
    QTest::addColumn<SqlEngine>("engine");
    QTest::newRow("sqlite") << SqlEngine::SQLite;
    QTest::newRow("postgresql") << SqlEngine::PostgreSQL;
}

bool TstFormList::start(SqlEngine engine)
{
    if (!StartFormsOnDatabase(engine, m_fx, m_main))
        return false;
    // Ali Kaya (MID 1) and Veli Şahin (MID 2): two surnames let the tests see a descending order
    // and a filter pick one row, and 'Ş' exercises non-ASCII text.
    execOrFail(FSDM->DB, QStringLiteral("INSERT INTO MISAFIR (MID,AD,SOYAD) VALUES "
                                        "(1,'Ali','Kaya'),(2,'Veli','Şahin')"));
    return true;
}

// Through the phone window's default menu, "Sistem" → "Form Listesi".
TFFormList* TstFormList::openEditor()
{
    // Builds the main window's menus from the database before looking for the item; without this
    // the item is not there and the method returns null.
    LoadFormMenus(m_main.get());
    QAction* item = FindMenuItem(m_main->menuBar()->actions(), QStringLiteral("Form Listesi"));
    if (!item)
        return nullptr;
    item->trigger();
    // The editor is looked up by the form name FFormList, not by the caption it shows.
    return qobject_cast<TFFormList*>(FindOpenForm(QStringLiteral("FFormList")));
}

void TstFormList::menuOpensEditorInATab()
{
    QFETCH(SqlEngine, engine);
    if (engine == SqlEngine::PostgreSQL)
        KJX_REQUIRE_PG_OR_SKIP();
    QVERIFY(start(engine));
    TFFormList* form = openEditor();
    // On failure, prints everything ScriptedUi recorded beyond the status bar, which shows why the
    // editor did not open.
    QVERIFY2(form, qPrintable(m_ui->beyondStatusBar().join('\n')));
    // The editor must open non-modal, in a tab whose text and caption bar both read "Form
    // Listesi".
    QVERIFY(!form->isModal());
    QTabBar* tabs = FormTabHost(false);
    QVERIFY(tabs);
    QCOMPARE(tabs->tabText(tabs->currentIndex()), QStringLiteral("Form Listesi"));
    QCOMPARE(form->captionBarText(), QStringLiteral("Form Listesi"));
    // Every registry row, by name.
    QVERIFY(form->master()->locate(QStringLiteral("FORMADI"), QStringLiteral("FMisafir")));
    QVERIFY(form->master()->locate(QStringLiteral("FORMADI"), QStringLiteral("FFormList")));
    QStringList pages;
    for (int i = 0; i < form->recordPages()->count(); ++i)
        pages << form->recordPages()->tabText(i);
    // Tab order of the record pages is checked as well as their names.
    QCOMPARE(pages.join(QLatin1Char(',')), QStringLiteral("Genel,Kodlar,Metodlar,Detay Tablo"));
    QVERIFY(m_ui->texts(QStringLiteral("error")).isEmpty());
}

void TstFormList::editedRowReachesOpener()
{
    QFETCH(SqlEngine, engine);
    if (engine == SqlEngine::PostgreSQL)
        KJX_REQUIRE_PG_OR_SKIP();
    QVERIFY(start(engine));
    TFFormList* form = openEditor();
    QVERIFY(form);
    QVERIFY(form->master()->locate(QStringLiteral("FORMADI"), QStringLiteral("FMisafir")));
    // AYenile switches to the record page, object name TSR, where the editors below live.
    form->trigger(QStringLiteral("AYenile"));
    QCOMPARE(form->pages()->currentWidget()->objectName(), QStringLiteral("TSR"));
    typeInto(form, QStringLiteral("ELBASLIK"), QStringLiteral("Misafirler"));
    typeInto(form, QStringLiteral("EEORDER"), QStringLiteral("SOYAD DESC"));
    // Stray separators: empty entries, an entry without "=", one without
    // a name, one naming no component.
    typeInto(form, QStringLiteral("EETIKETLER"),
             QStringLiteral(";;=x;LCount;AEkle=Yeni Misafir;;YOK=z;"));
    // Empty entries are left out, so only SOYAD becomes required, as the checks on SOYAD and AD
    // below confirm.
    typeInto(form, QStringLiteral("EZORUNLUALAN"), QStringLiteral(",,SOYAD,,"));
    auto* scriptEvents = form->findChild<QPlainTextEdit*>(QStringLiteral("MSCRIPTEVENTS"));
    QVERIFY(scriptEvents);
    // The script events editor is a QPlainTextEdit, so plain keyClicks fit; its text must be
    // stored verbatim.
    QTest::keyClicks(scriptEvents, QStringLiteral("onFormAfterShow=Goster"));
    form->trigger(QStringLiteral("AKaydet"));
    // Saving must raise no error even with the malformed label entries above.
    QVERIFY2(m_ui->texts(QStringLiteral("error")).isEmpty(),
             qPrintable(m_ui->texts(QStringLiteral("error")).join('\n')));
    QCOMPARE(text(QStringLiteral("SELECT SCRIPTEVENTS FROM FORMLAR WHERE FORMADI='FMisafir'")),
             QStringLiteral("onFormAfterShow=Goster"));

    // Opens FMisafir afresh from its edited registry row, so each edited setting must show up on
    // the opened form.
    OpenFormByName(QStringLiteral("FMisafir"), OpenList, false);
    auto* guests = qobject_cast<TFStdDev*>(FindOpenForm(QStringLiteral("FMisafir")));
    QVERIFY(guests);
    QCOMPARE(guests->listCaption(), QStringLiteral("Misafirler"));
    QCOMPARE(guests->master()->eOrder(), QStringLiteral("SOYAD DESC"));
    // With SOYAD DESC the first row is Şahin, ahead of Kaya.
    guests->master()->first();
    QCOMPARE(guests->master()->fieldByName(QStringLiteral("SOYAD"))->asString(),
             QStringLiteral("Şahin"));
    // Of the label entries, AEkle=Yeni Misafir is the well-formed one naming an action of the
    // form, and it relabels that action.
    QCOMPARE(guests->action(QStringLiteral("AEkle"))->text(), QStringLiteral("Yeni Misafir"));
    QVERIFY(guests->master()->fieldByName(QStringLiteral("SOYAD"))->required());
    QVERIFY(!guests->master()->fieldByName(QStringLiteral("AD"))->required());

    // A guest without a surname is refused.
    guests->trigger(QStringLiteral("AEkle"));
    typeInto(guests, QStringLiteral("EAD"), QStringLiteral("Zeynep"));
    guests->trigger(QStringLiteral("AKaydet"));
    const QStringList errors = m_ui->texts(QStringLiteral("error"));
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().startsWith(QStringLiteral("SOYAD Alanı Doldurulması Zorunludur")),
             qPrintable(errors.first()));
    QCOMPARE(text(QStringLiteral("SELECT COUNT(*) FROM MISAFIR WHERE AD='Zeynep'")),
             QStringLiteral("0"));
}

void TstFormList::newRowDefaultsAndOpensByName()
{
    QFETCH(SqlEngine, engine);
    if (engine == SqlEngine::PostgreSQL)
        KJX_REQUIRE_PG_OR_SKIP();
    QVERIFY(start(engine));
    // The list row-count setting becomes the MAXKAYIT default of a new registry row, checked as
    // "250" below.
    WriteSetting(QStringLiteral("DataSet"), QStringLiteral("Listelerde Std Kayit Sayisi"),
                 QStringLiteral("250"));
    TFFormList* form = openEditor();
    QVERIFY(form);
    // AEkle starts a registry row whose defaults are checked before anything is typed.
    form->trigger(QStringLiteral("AEkle"));
    TDDSet* row = form->master();
    QCOMPARE(row->fieldByName(QStringLiteral("CLASSNAME"))->asString(), QStringLiteral("TFStdDev"));
    QCOMPARE(row->fieldByName(QStringLiteral("MAXKAYIT"))->asString(), QStringLiteral("250"));
    QCOMPARE(row->fieldByName(QStringLiteral("TASARIMAKTIF"))->asString(), QStringLiteral("1"));
    typeInto(form, QStringLiteral("EFORMADI"), QStringLiteral("FMusteri"));
    typeInto(form, QStringLiteral("ECAPTION"), QStringLiteral("Müşteriler"));
    // The new form reads MISAFIR, filtered to surname Kaya.
    typeInto(form, QStringLiteral("EETABLENAME"), QStringLiteral("MISAFIR"));
    typeInto(form, QStringLiteral("EEFILTER"), QStringLiteral("SOYAD='Kaya'"));
    form->trigger(QStringLiteral("AKaydet"));
    QVERIFY2(m_ui->texts(QStringLiteral("error")).isEmpty(),
             qPrintable(m_ui->texts(QStringLiteral("error")).join('\n')));

    // A form that exists only as its registry row.
    FCSR(QStringLiteral("FMusteri"), OpenList);
    auto* made = qobject_cast<TFStdDev*>(FindOpenForm(QStringLiteral("FMusteri")));
    QVERIFY(made);
    QCOMPARE(made->windowTitle(), QStringLiteral("Müşteriler"));
    QCOMPARE(made->maxRows(), QStringLiteral("250"));
    // Of the two guests, the filter SOYAD='Kaya' leaves one row, Ali's.
    made->master()->fetchAll();
    QCOMPARE(made->master()->fetchedCount(), 1);
    QCOMPARE(made->master()->fieldByName(QStringLiteral("AD"))->asString(), QStringLiteral("Ali"));
}

void TstFormList::designRowsOnLowerPanelClick()
{
    QFETCH(SqlEngine, engine);
    if (engine == SqlEngine::PostgreSQL)
        KJX_REQUIRE_PG_OR_SKIP();
    QVERIFY(start(engine));
    // Two design rows for FMisafir and one for another form name, so the count shows the rows are
    // filtered by the current registry row.
    execOrFail(FSDM->DB, QStringLiteral("INSERT INTO FORMDETAY (FORMDETAYID,FORMADI,OBJEADI) "
                                        "VALUES (1,'FMisafir','EAD'),(2,'FMisafir','ESOYAD'),"
                                        "(3,'FTapiLog','EARAYANNO')"));
    TFFormList* form = openEditor();
    QVERIFY(form);
    QVERIFY(form->master()->locate(QStringLiteral("FORMADI"), QStringLiteral("FMisafir")));
    // AGor shows the record page, but the design rows stay closed until the lower grid is clicked.
    form->trigger(QStringLiteral("AGor"));
    QCOMPARE(form->pages()->currentWidget()->objectName(), QStringLiteral("TSR"));
    QVERIFY(!form->designRows()->active());
    QTableView* grid = form->designGrid();
    // Waits for the grid to be shown, since a click on a hidden viewport would not reach it.
    QTRY_VERIFY(grid->isVisible());
    // A click at (5,5) inside the grid's viewport opens the design rows: two of them, for
    // FMisafir.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(form->designRows()->active());
    QCOMPARE(form->designRows()->recordCount(), 2);
    QCOMPARE(grid->model()->rowCount(), 2);
    // The rows follow the registry row.
    QVERIFY(form->master()->locate(QStringLiteral("FORMADI"), QStringLiteral("FTapiLog")));
    QCOMPARE(form->designRows()->recordCount(), 1);
    QCOMPARE(form->designRows()->fieldByName(QStringLiteral("OBJEADI"))->asString(),
             QStringLiteral("EARAYANNO"));
    // Closed again with the list page.
    form->trigger(QStringLiteral("Kapat"));
    QCOMPARE(form->pages()->currentWidget()->objectName(), QStringLiteral("TSG"));
    QVERIFY(!form->designRows()->active());
}

// Three cases per engine: yes is the queued answer to the repair offer, and question is text
// expected in the one "question" prompt, empty meaning no such prompt appears; only a missing
// table, answered yes, is asked about creating it.
void TstFormList::missingTableOrColumnsOfferRepair_data()
{
    QTest::addColumn<SqlEngine>("engine");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("columns");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("question");
    for (SqlEngine e : {SqlEngine::SQLite, SqlEngine::PostgreSQL}) {
        const char* n = e == SqlEngine::SQLite ? "sqlite" : "postgresql";
        QTest::addRow("%s missing table, yes", n)
            << e << "YOKTABLO"
            << "" << true << " : Belirtilen Table Yok Yaratılsın mı ?";
        QTest::addRow("%s missing table, no", n) << e << "YOKTABLO"
                                                 << "" << false << "";
        QTest::addRow("%s missing column, yes", n) << e << "MISAFIR"
                                                   << "AD,YOKALAN" << true << "";
    }
}

void TstFormList::missingTableOrColumnsOfferRepair()
{
    QFETCH(SqlEngine, engine);
    QFETCH(QString, table);
    QFETCH(QString, columns);
    QFETCH(bool, yes);
    QFETCH(QString, question);
    if (engine == SqlEngine::PostgreSQL)
        KJX_REQUIRE_PG_OR_SKIP();
    QVERIFY(start(engine));
    // Registers a TFStdDev form FBozuk whose table and columns come from the data row, quoted with
    // QuoteSql.
    execOrFail(FSDM->DB,
               QStringLiteral("INSERT INTO FORMLAR (FORMADI,CAPTION,LBASLIK,CLASSNAME,ETABLENAME,"
                              "ECOLUMNS,MAXKAYIT,TASARIMAKTIF) VALUES ('FBozuk','Bozuk Form',"
                              "'Bozuk Liste','TFStdDev',%1,%2,100,1)")
                   .arg(QuoteSql(table), QuoteSql(columns)));
    // Queued answer for the repair offer, which is recorded as a "form" text.
    m_ui->formAnswers.enqueue(yes);
    OpenFormByName(QStringLiteral("FBozuk"), OpenList, false);
    auto* form = qobject_cast<TFStdDev*>(FindOpenForm(QStringLiteral("FBozuk")));
    QVERIFY(form);
    const QStringList asked = m_ui->texts(QStringLiteral("form"));
    QCOMPARE(asked.size(), 1);
    const QString offer = QStringLiteral("Table Açılamadı, Yapısı Kontrol Edilip Versiyon "
                                         "Düzeltilsin mi?\nHata Mesajı : ");
    QVERIFY2(asked.first().startsWith(offer), qPrintable(asked.first()));
    // The offer must start with the fixed prompt and error label and end with " tDBG".
    QVERIFY2(asked.first().endsWith(QStringLiteral(" tDBG")), qPrintable(asked.first()));
    const QStringList questions = m_ui->texts(QStringLiteral("question"));
    if (question.isEmpty()) {
        QVERIFY(questions.isEmpty());
    } else {
        QCOMPARE(questions.size(), 1);
        QVERIFY2(questions.first().contains(question), qPrintable(questions.first()));
    }
    // Nothing could be repaired: the error is shown once the repair ran,
    // and the form is still whole and closes.
    QCOMPARE(m_ui->texts(QStringLiteral("error")).size(), yes ? 1 : 0);
    // After the failure the form stays usable: master closed, caption bar from LBASLIK, AEkle
    // enabled.
    QVERIFY(!form->master()->active());
    QCOMPARE(form->captionBarText(), QStringLiteral("Bozuk Liste"));
    QVERIFY(form->action(QStringLiteral("AEkle"))->isEnabled());
    QPointer<TFStdDev> guard(form);
    form->trigger(QStringLiteral("Kapat"));
    // The QPointer turns null when the form is deleted; QTRY_VERIFY waits because the deletion can
    // happen after Kapat returns.
    QTRY_VERIFY(!guard);
}

void TstFormList::tabQueryWidened()
{
    // PostgreSQL only, since the column width is read from information_schema.
    KJX_REQUIRE_PG_OR_SKIP();
    QVERIFY(start(SqlEngine::PostgreSQL));
    // An older registry's 100 characters.
    execOrFail(FSDM->DB,
               QStringLiteral("ALTER TABLE formlar ALTER COLUMN tabsql TYPE varchar(100)"));
    const QString length = QStringLiteral(
        "SELECT character_maximum_length FROM information_schema.columns WHERE "
        "table_schema=current_schema() AND table_name='formlar' AND column_name='tabsql'");
    // Narrowed to 100 above; opening the editor must widen tabsql to 250 without showing anything
    // beyond the status bar.
    QCOMPARE(text(length), QStringLiteral("100"));
    QVERIFY(openEditor());
    QCOMPARE(text(length), QStringLiteral("250"));
    QVERIFY2(m_ui->beyondStatusBar().isEmpty(), qPrintable(m_ui->beyondStatusBar().join('\n')));
}

// QTEST_MAIN supplies main with a QApplication; the moc include is needed because the Q_OBJECT
// class is declared in this .cpp.
QTEST_MAIN(TstFormList)
#include "tst_formlist.moc"
