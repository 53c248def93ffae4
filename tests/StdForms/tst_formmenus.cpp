/*
 * Tests how LoadFormMenus builds a form's menu bar or tool bar from TDMENU rows, and what happens
 * when the resulting items are triggered. Rows are added with addMenu, which links a child to its
 * parent by putting the parent's MENUID in USTMENU. tree() flattens the resulting actions into one
 * "caption[children]" string, so whole trees compare in one QCOMPARE. The cases cover rebuilding
 * without duplicates, a cycle among parents, a 10,000-row menu read with one statement, KOMUT text
 * run as scripts under a time limit, and FCSR opening forms in tabs from registry rows. Every test
 * starts on a fresh database and main window, with a ScriptedUi whose recorded messages the checks
 * read.
 */
#include "DataFixture.h"
#include "DbProbe.h"
#include "FormMenus.h"
#include "FormOpeners.h"
#include "FormsOnDatabase.h"
#include "LoginState.h"
#include "MenuItems.h"
#include "ScriptEngine.h"
#include "ScriptedUi.h"
#include "SettingsStore.h"
#include "SqlLiterals.h"
#include "TFSDM.h"
#include "TOrvanixDB.h"
#include "TestDatabases.h"
#include "TestForms.h"
#include "TickingLine.h"
#include "TopLevels.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QToolBar>
#include <QtTest>

#include <memory>

// Lets SqlEngine serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(SqlEngine)

namespace {

// Adds a TDMENU row; its MENUID.
int addMenu(const QString& form, const QString& caption, int parent, const QString& command = {})
{
    const bool ok = FSDM->DB->execCommand(
        QStringLiteral("INSERT INTO TDMENU (FORMADI,CAPTION,USTMENU,KOMUT) VALUES (%1,%2,%3,%4)")
            .arg(QuoteSql(form), QuoteSql(caption), QString::number(parent),
                 command.isEmpty() ? QStringLiteral("NULL") : QuoteSql(command)));
    // -1 on a failed insert; otherwise MAX(MENUID), which is the new row's id as long as ids only
    // grow.
    if (!ok)
        return -1;
    return column0(FSDM->DB, QStringLiteral("SELECT MAX(MENUID) FROM TDMENU")).value(0).toInt();
}

// "caption[child,child[...]]" for a list of actions, to compare whole trees.
QString tree(const QList<QAction*>& actions)
{
    // Recurses into submenus: a "Kayıtlar" action whose menu holds "Listeler" (with "Misafirler"
    // and "Aramalar") and "Yeni" gives "Kayıtlar[Listeler[Misafirler,Aramalar],Yeni]".
    QStringList parts;
    for (QAction* a : actions) {
        QString s = a->text();
        if (a->menu())
            s += QLatin1Char('[') + tree(a->menu()->actions()) + QLatin1Char(']');
        parts << s;
    }
    return parts.join(QLatin1Char(','));
}

// A plain QDialog, not a main window, registered as TFMenuForm so FCSR tests can open it; its
// title matches the tab text they check.
class TFMenuForm : public QDialog
{
    Q_OBJECT
public:
    TFMenuForm() { setWindowTitle(QStringLiteral("Menü Formu")); }
};

} // namespace

class TstFormMenus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void threeLevelTreeBuildsOnceAndAgain_data();
    void threeLevelTreeBuildsOnceAndAgain();
    void toolBarDropDowns();
    void cycleInParentsStops();
    void longMenuReadInOneStatement_data();
    void longMenuReadInOneStatement();
    void commandsRunAsScripts_data();
    void commandsRunAsScripts();
    void fcsrOpensTabAndSecondClickBringsToFront();
    void fcsrPath_data();
    void fcsrPath();

private:
    std::unique_ptr<DataFixture> m_fx;
    std::unique_ptr<ScriptedUi> m_ui;
    std::unique_ptr<QMainWindow> m_main;
    bool start(SqlEngine engine = SqlEngine::SQLite);
};

void TstFormMenus::initTestCase()
{
    registerTestForms();
    // Registers the factory once for all tests, next to the shared test forms.
    RegisterFormClass(QStringLiteral("TFMenuForm"), [] { return new TFMenuForm; });
}

void TstFormMenus::init()
{
    m_ui = std::make_unique<ScriptedUi>();
    // A default LoginState first, so nothing from an earlier test carries over.
    Login() = LoginState();
    // Logged in at the top level: the phone window's items open forms
    // without asking for the login.
    Login().loggedIn = true;
    Login().level = 7;
}

bool TstFormMenus::start(SqlEngine engine)
{
    // Defaults to SQLite; only the tests that take an engine column run on PostgreSQL.
    return StartFormsOnDatabase(engine, m_fx, m_main);
}

void TstFormMenus::cleanup()
{
    // The database and window go first while ScriptedUi still exists to record anything shown
    // during teardown.
    EndFormsOnDatabase(m_fx, m_main);
    m_ui.reset();
}

void TstFormMenus::threeLevelTreeBuildsOnceAndAgain_data()
{
    QTest::addColumn<SqlEngine>("engine");
    QTest::addColumn<QString>("formName");
    QTest::newRow("sqlite") << SqlEngine::SQLite << "FListe";
    QTest::newRow("postgresql") << SqlEngine::PostgreSQL << "FListe";
    // An apostrophe in the form name, SQLite only, checks that the name is quoted when the form's
    // rows are looked up.
    QTest::newRow("quoted name") << SqlEngine::SQLite << "F'Liste";
}

void TstFormMenus::threeLevelTreeBuildsOnceAndAgain()
{
    QFETCH(SqlEngine, engine);
    QFETCH(QString, formName);
    if (engine == SqlEngine::PostgreSQL)
        KJX_REQUIRE_PG_OR_SKIP();
    QVERIFY(start(engine));
    // Kayıtlar at the top with Listeler and Yeni under it, Misafirler (with a command) and
    // Aramalar under Listeler, Sistem at the top, plus one row of another form that must not
    // appear.
    const int kayit = addMenu(formName, QStringLiteral("Kayıtlar"), 0);
    const int listeler = addMenu(formName, QStringLiteral("Listeler"), kayit);
    addMenu(formName, QStringLiteral("Misafirler"), listeler, QStringLiteral("FCSR('FMisafir',0)"));
    addMenu(formName, QStringLiteral("Aramalar"), listeler);
    addMenu(formName, QStringLiteral("Yeni"), kayit);
    addMenu(formName, QStringLiteral("Sistem"), 0);
    addMenu(QStringLiteral("FBaska"), QStringLiteral("Başka Formun"), 0);

    QMainWindow form;
    form.setObjectName(formName);
    // An item the form already has under the same caption is reused.
    QAction* own = form.menuBar()->addAction(QStringLiteral("Sistem"));
    // Sistem stays first because the existing action is reused; Kayıtlar and its subtree are
    // appended after it.
    LoadFormMenus(&form);
    const QString expected = QStringLiteral("Sistem,Kayıtlar[Listeler[Misafirler,Aramalar],Yeni]");
    QCOMPARE(tree(form.menuBar()->actions()), expected);
    QCOMPARE(form.menuBar()->actions().first(), own);
    // A second load must give the same tree, with no item added twice.
    LoadFormMenus(&form);
    QCOMPARE(tree(form.menuBar()->actions()), expected);
    // The item's data holds its MENUID; reading KOMUT by that id gives the row's command back.
    QAction* misafir = FindMenuItem(form.menuBar()->actions(), QStringLiteral("Misafirler"));
    QVERIFY(misafir);
    QCOMPARE(column0(FSDM->DB, QStringLiteral("SELECT KOMUT FROM TDMENU WHERE MENUID=") +
                                   QString::number(misafir->data().toInt())),
             QStringList{QStringLiteral("FCSR('FMisafir',0)")});

    // A form without rows gets no menu bar of its own.
    TFMenuForm bare;
    bare.setObjectName(QStringLiteral("FBos"));
    // With no rows for FBos, no QMenuBar child may be created on the dialog.
    LoadFormMenus(&bare);
    QVERIFY(!bare.findChild<QMenuBar*>());
    QVERIFY(m_ui->texts(QStringLiteral("error")).isEmpty());
}

void TstFormMenus::toolBarDropDowns()
{
    QVERIFY(start());
    const int top = addMenu(QStringLiteral("FArac"), QStringLiteral("İşlemler"), 0);
    const int sub = addMenu(QStringLiteral("FArac"), QStringLiteral("Alt"), top);
    addMenu(QStringLiteral("FArac"), QStringLiteral("En Alt"), sub);
    addMenu(QStringLiteral("FArac"), QStringLiteral("Düğme"), 0);
    QMainWindow form;
    form.setObjectName(QStringLiteral("FArac"));
    auto* bar = form.addToolBar(QStringLiteral("Araçlar"));
    // Loaded twice into the tool bar: the tree must appear once, with drop-downs nested to the
    // third level.
    LoadFormMenus(&form, bar);
    LoadFormMenus(&form, bar);
    QCOMPARE(tree(bar->actions()), QStringLiteral("İşlemler[Alt[En Alt]],Düğme"));
    // QMainWindow::menuBar creates an empty bar when there is none, so this checks it got no
    // actions.
    QVERIFY(!form.menuBar()->actions().size());
}

void TstFormMenus::cycleInParentsStops()
{
    QVERIFY(start());
    // A row numbered 0 is its own child: "USTMENU=00" finds the top level
    // again, itself among it.
    QVERIFY(FSDM->DB->execCommand(QStringLiteral(
        "INSERT INTO TDMENU (MENUID,FORMADI,CAPTION,USTMENU) VALUES (0,'FDongu','Kök',0)")));
    addMenu(QStringLiteral("FDongu"), QStringLiteral("Diğer"), 0);
    QMainWindow form;
    form.setObjectName(QStringLiteral("FDongu"));
    LoadFormMenus(&form);
    const QString t = tree(form.menuBar()->actions());
    // Kök holds Diğer but not itself, while Diğer also stays at the top, so building stopped at
    // the cycle instead of nesting Kök in Kök again and again.
    QCOMPARE(t, QStringLiteral("Kök[Diğer],Diğer"));
}

// 10,000 rows under one item: the whole menu comes from one statement
// (a statement per item made start-up cost the square of the menu's
// length), in the table's order, under the right parents.
void TstFormMenus::longMenuReadInOneStatement_data()
{
    QTest::addColumn<SqlEngine>("engine");
    QTest::addColumn<QString>("fill");
    // Each engine's statement makes rows "Öğe 1" to "Öğe 10000" under the parent id put in for %1,
    // inserted in that order.
    QTest::newRow("sqlite") << SqlEngine::SQLite
                            << "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N "
                               "WHERE I < 10000) INSERT INTO TDMENU (FORMADI,CAPTION,USTMENU) "
                               "SELECT 'FUzun', 'Öğe ' || I, %1 FROM N ORDER BY I";
    QTest::newRow("postgresql") << SqlEngine::PostgreSQL
                                << "INSERT INTO TDMENU (FORMADI,CAPTION,USTMENU) SELECT 'FUzun', "
                                   "'Öğe ' || I, %1 FROM generate_series(1, 10000) AS I ORDER BY I";
}

void TstFormMenus::longMenuReadInOneStatement()
{
    QFETCH(SqlEngine, engine);
    QFETCH(QString, fill);
    if (engine == SqlEngine::PostgreSQL)
        KJX_REQUIRE_PG_OR_SKIP();
    QVERIFY(start(engine));
    // Uzun and Kısa at the top, the 10,000 rows under Uzun, then Alt under the last of those,
    // whose MENUID is read as last.
    const int top = addMenu(QStringLiteral("FUzun"), QStringLiteral("Uzun"), 0);
    addMenu(QStringLiteral("FUzun"), QStringLiteral("Kısa"), 0);
    QString error;
    QVERIFY2(FSDM->DB->execNative(fill.arg(top), &error), qPrintable(error));
    const int last =
        column0(FSDM->DB, QStringLiteral("SELECT MAX(MENUID) FROM TDMENU")).value(0).toInt();
    addMenu(QStringLiteral("FUzun"), QStringLiteral("Alt"), last);

    QMainWindow form;
    form.setObjectName(QStringLiteral("FUzun"));
    QStringList menuReads;
    // Captures every statement that mentions TDMENU while the menu loads, still passing each one
    // to any earlier hook.
    const TOrvanixDB::Hook before = FSDM->DB->willExecute;
    FSDM->DB->willExecute = [&](TOrvanixDB& db, const QString& sql) {
        if (sql.contains(QLatin1String("TDMENU"), Qt::CaseInsensitive))
            menuReads << sql;
        if (before)
            before(db, sql);
    };
    LoadFormMenus(&form);
    // Restored at once, because the lambda holds menuReads by reference and must not run once this
    // test has returned.
    FSDM->DB->willExecute = before;
    QCOMPARE(menuReads.size(), 1);

    const QList<QAction*> bar = form.menuBar()->actions();
    // Only Uzun has a submenu; Kısa stays a plain item.
    QCOMPARE(bar.size(), 2);
    QCOMPARE(bar.at(1)->text(), QStringLiteral("Kısa"));
    QVERIFY(!bar.at(1)->menu());
    const QList<QAction*> items = bar.at(0)->menu()->actions();
    QCOMPARE(items.size(), 10000);
    QCOMPARE(items.first()->text(), QStringLiteral("Öğe 1"));
    QCOMPARE(items.last()->text(), QStringLiteral("Öğe 10000"));
    // The last item keeps the MENUID of its row, and Alt is nested under it and under no other
    // item, checked on the middle item.
    QCOMPARE(items.last()->data().toInt(), last);
    QCOMPARE(tree(items.last()->menu()->actions()), QStringLiteral("Alt"));
    QVERIFY(!items.at(5000)->menu());
}

// shownKind is the message kind expected once, and empty means nothing beyond the status bar;
// rowAfter is TUR after the run, empty when the command did not set it.
void TstFormMenus::commandsRunAsScripts_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("shownKind");
    QTest::addColumn<QString>("shownText");
    QTest::addColumn<QString>("rowAfter");
    QTest::newRow("does not compile") << "FCSR('FMisafir',0"
                                      << "exception"
                                      << "Error at line 1"
                                      << "";
    QTest::newRow("endless loop")
        << "while true do begin end;"
        << "exception"
        << "FKomut \"Komut\": the script ran longer than 0.3 s and was stopped"
        << "";
    QTest::newRow("endless loop in a routine")
        << "procedure Bekle; begin repeat try except end; until False; end; begin Bekle; end."
        << "exception"
        << "FKomut \"Komut\": the script ran longer than 0.3 s and was stopped"
        << "";
    QTest::newRow("raises") << "raise Exception.Create('olmadı')"
                            << "exception"
                            << "olmadı"
                            << "";
    QTest::newRow("unknown routine") << "RaporYok('ODA.FR3')"
                                     << "exception"
                                     << "RaporYok"
                                     << "";
    QTest::newRow("empty") << "   "
                           << ""
                           << ""
                           << "";
    QTest::newRow("main window and data module") << "Confirm(FMain.Name + ' ' + FSDM.Name)"
                                                 << "form"
                                                 << "FMain FSDM"
                                                 << "";
    QTest::newRow("execute on the connection")
        << "inherited; FSDM.DB.Execute('UPDATE TDMENU SET TUR=''9'' WHERE CAPTION=''Komut''')"
        << ""
        << ""
        << "9";
    QTest::newRow("field by name and value")
        << "FSDM.q.Active := False; FSDM.q.CommandText := 'SELECT CAPTION FROM TDMENU WHERE "
           "CAPTION=''Komut'''; FSDM.q.Active := True; if "
           "Confirm(FSDM.q.FieldByName('CAPTION').Value) then "
           "FSDM.DB.Execute('UPDATE TDMENU SET TUR=''8'' WHERE CAPTION=''Komut''')"
        << "form"
        << "Komut"
        << "8";
}

void TstFormMenus::commandsRunAsScripts()
{
    QFETCH(QString, command);
    QFETCH(QString, shownKind);
    QFETCH(QString, shownText);
    QFETCH(QString, rowAfter);
    QVERIFY(start());
    // A 0.3 s limit, which the two endless-loop rows hit and quote in their expected message.
    WriteSetting(QStringLiteral("Tasarim"), QStringLiteral("Menu Komutu Scripti Zaman Siniri (sn)"),
                 QStringLiteral("0.3"));
    addMenu(QStringLiteral("FKomut"), QStringLiteral("Komut"), 0, command);
    QMainWindow form;
    form.setObjectName(QStringLiteral("FKomut"));
    LoadFormMenus(&form);
    QAction* item = FindMenuItem(form.menuBar()->actions(), QStringLiteral("Komut"));
    QVERIFY(item);
    // Answers the Confirm in the rows that show a "form" message; in the last row this true answer
    // lets the UPDATE to '8' run.
    m_ui->formAnswers.enqueue(true);
    TickingLine line;
    item->trigger();
    // For rows stopped by the time limit, TickingLine must have counted at least one event while
    // the script ran.
    const int lineEvents = line.stop();
    if (shownText.contains(QLatin1String("ran longer")))
        QVERIFY(lineEvents > 0);
    if (shownKind.isEmpty()) {
        QCOMPARE(m_ui->beyondStatusBar(), QStringList());
    } else {
        const QStringList texts = m_ui->texts(shownKind);
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts.first().contains(shownText), qPrintable(texts.first()));
    }
    const QString tur = QStringLiteral("SELECT TUR FROM TDMENU WHERE CAPTION='Komut'");
    QCOMPARE(column0(FSDM->DB, tur).value(0), rowAfter);
    // The program goes on: the next command runs.
    FSDM->DB->execCommand(QStringLiteral("UPDATE TDMENU SET KOMUT='FSDM.DB.Execute(''UPDATE "
                                         "TDMENU SET TUR=''''5'''' WHERE CAPTION=''''Komut'''''')' "
                                         "WHERE CAPTION='Komut'"));
    // The same action now runs the new command, so KOMUT is read from the row when triggered, and
    // the program still runs commands after a failure or a stopped script.
    item->trigger();
    QCOMPARE(column0(FSDM->DB, tur).value(0), QStringLiteral("5"));
}

void TstFormMenus::fcsrOpensTabAndSecondClickBringsToFront()
{
    QVERIFY(start());
    // A registry row for FMenuForm and an item under the FMain rows, which are loaded onto the
    // main window.
    QVERIFY(FSDM->DB->execCommand(
        QStringLiteral("INSERT INTO FORMLAR (FORMADI,CAPTION) VALUES ('FMenuForm','Menü Formu')")));
    const int top = addMenu(QStringLiteral("FMain"), QStringLiteral("Sistem"), 0);
    addMenu(QStringLiteral("FMain"), QStringLiteral("Menü Formu"), top,
            QStringLiteral("FCSR('FMenuForm',0)"));
    LoadFormMenus(m_main.get());
    QAction* item = FindMenuItem(m_main->menuBar()->actions(), QStringLiteral("Menü Formu"));
    QVERIFY(item);
    // No tab host exists before the first form opens.
    QVERIFY(!FormTabHost(false));
    // The first trigger opens the form as a visible, non-modal top-level window, with one tab
    // titled "Menü Formu".
    item->trigger();
    QCOMPARE(m_ui->beyondStatusBar(), QStringList());
    QTabBar* host = FormTabHost(false);
    QVERIFY(host);
    QCOMPARE(host->count(), 1);
    QCOMPARE(host->tabText(0), QStringLiteral("Menü Formu"));
    QPointer<QWidget> form = FindOpenForm(QStringLiteral("FMenuForm"));
    QVERIFY(form);
    QVERIFY(form->isWindow() && form->isVisible());
    QVERIFY(!form->isModal());

    // Triggering again while the form is minimized must restore that same instance and add no tab.
    form->showMinimized();
    QTRY_VERIFY(form->isMinimized());
    item->trigger();
    QTRY_VERIFY(!form->isMinimized());
    QCOMPARE(FindOpenForm(QStringLiteral("FMenuForm")), form.data());
    QCOMPARE(host->count(), 1);
    QCOMPARE(m_ui->beyondStatusBar(), QStringList());
}

// openForm is the form name expected open afterwards; error is text expected in the single
// exception shown, empty meaning nothing shown.
void TstFormMenus::fcsrPath_data()
{
    QTest::addColumn<QString>("registryRow");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("openForm");
    QTest::addColumn<QString>("error");
    QTest::newRow("class from the form name")
        << "INSERT INTO FORMLAR (FORMADI,CAPTION) VALUES ('FMenuForm','M')"
        << "FCSR('FMenuForm',0)"
        << "FMenuForm"
        << "";
    // The registry's CLASSNAME builds the registered dialog, which is then found under the name
    // FMenuForm.
    QTest::newRow("class from the registry")
        << "INSERT INTO FORMLAR (FORMADI,CLASSNAME) VALUES ('FBaskaAd','TFMenuForm')"
        << "FCSR('FBaskaAd',0)"
        << "FMenuForm"
        << "";
    QTest::newRow("standard form from the registry")
        << "INSERT INTO FORMLAR (FORMADI,CAPTION,CLASSNAME,ETABLENAME) VALUES "
           "('FKayit','K','TFStdDev','TDMENU')"
        << "FCSR('FKayit',0)"
        << "FKayit"
        << "";
    QTest::newRow("quoted name")
        << "INSERT INTO FORMLAR (FORMADI,CAPTION,CLASSNAME,ETABLENAME) VALUES "
           "('F''Kayit','K','TFStdDev','TDMENU')"
        << "FCSR('F''Kayit',0)"
        << "F'Kayit"
        << "";
    // TFHenuzYok is not registered, so the exception must name it and no tab may stay open.
    QTest::newRow("form not built yet")
        << "INSERT INTO FORMLAR (FORMADI,CLASSNAME) VALUES ('FHenuzYok','TFHenuzYok')"
        << "FCSR('FHenuzYok',0)"
        << ""
        << "TFHenuzYok";
}

void TstFormMenus::fcsrPath()
{
    QFETCH(QString, registryRow);
    QFETCH(QString, command);
    QFETCH(QString, openForm);
    QFETCH(QString, error);
    QVERIFY(start());
    QVERIFY(FSDM->DB->execCommand(registryRow));
    addMenu(QStringLiteral("FMain"), QStringLiteral("Aç"), 0, command);
    LoadFormMenus(m_main.get());
    FindMenuItem(m_main->menuBar()->actions(), QStringLiteral("Aç"))->trigger();
    if (error.isEmpty()) {
        QCOMPARE(m_ui->beyondStatusBar(), QStringList());
        QVERIFY(FindOpenForm(openForm));
    } else {
        const QStringList shown = m_ui->texts(QStringLiteral("exception"));
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().contains(error), qPrintable(shown.first()));
        // The tab host either was never created or holds no tabs.
        QVERIFY(!FormTabHost(false) || FormTabHost(false)->count() == 0);
    }
}

// QTEST_MAIN supplies main with a QApplication; the moc include is needed because Q_OBJECT classes
// are declared in this .cpp.
QTEST_MAIN(TstFormMenus)
#include "tst_formmenus.moc"
