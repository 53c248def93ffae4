// The menu designer over TDMENU: what it shows, what it stores in one go,
// and the menus built again from what it stored.

#include "DataFixture.h"
#include "DbProbe.h"
#include "FormMenus.h"
#include "FormOpeners.h"
#include "FormsOnDatabase.h"
#include "LoginState.h"
#include "ModalAnswer.h"
#include "Passwords.h"
#include "ScriptedUi.h"
#include "SettingsStore.h"
#include "SqlLiterals.h"
#include "TFDebugForm.h"
#include "TFMenuDesigner.h"
#include "TFSDM.h"
#include "TFStdDev.h"
#include "TOrvanixDB.h"
#include "TestDatabases.h"

#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest>

#include <functional>
#include <memory>

// Registers SqlEngine as a metatype, so the data functions can add it as a column.
Q_DECLARE_METATYPE(SqlEngine)

namespace {

// Every seeded row and every test window use this name, and storedTree reads only the rows that
// carry it.
const QString kForm = QStringLiteral("FTasarim");

// Inserts one TDMENU row under parent. TUR is '1' for a top-level row (parent 0) and NULL
// otherwise. Returns the highest MENUID as the new row's id, or -1 when the insert fails.
int insertRow(const QString& caption, int parent)
{
    const bool ok = FSDM->DB->execCommand(
        QStringLiteral("INSERT INTO TDMENU (FORMADI,CAPTION,USTMENU,TUR) VALUES (%1,%2,%3,%4)")
            .arg(QuoteSql(kForm), QuoteSql(caption), QString::number(parent),
                 parent ? QStringLiteral("NULL") : QStringLiteral("'1'")));
    if (!ok)
        return -1;
    return column0(FSDM->DB, QStringLiteral("SELECT MAX(MENUID) FROM TDMENU")).value(0).toInt();
}

// Stores "A[B[C]],D": captions, children in brackets.
int seedRows(const QString& text, int pos, int parent)
{
    // Characters gather in caption until a bracket or comma closes it.
    QString caption;
    while (pos < text.size()) {
        const QChar c = text.at(pos);
        // "[" makes the caption gathered so far a parent: it is inserted, and the children are
        // read by recursion, which returns the position just past the matching "]". For
        // "A[B[C]],D", A is inserted, then B under A, then C under B; D is inserted at the end.
        if (c == QLatin1Char('[')) {
            const int id = insertRow(caption, parent);
            caption.clear();
            pos = seedRows(text, pos + 1, id);
            continue;
        }
        if (c == QLatin1Char(',') || c == QLatin1Char(']')) {
            // An empty caption is skipped, as in the "," that follows "]" in "A[B[C]],D".
            if (!caption.isEmpty())
                insertRow(caption, parent);
            caption.clear();
            ++pos;
            if (c == QLatin1Char(']'))
                return pos;
            continue;
        }
        caption += c;
        ++pos;
    }
    // The last caption has no delimiter after it, so it is inserted here. An empty text inserts
    // nothing.
    if (!caption.isEmpty())
        insertRow(caption, parent);
    return pos;
}

// The stored rows of the form as "caption=script[children]" by MENUID;
// rows that no top-level row reaches follow after " | orphans: ".
QString storedTree()
{
    // One stored row, with a NULL USTMENU read as 0, meaning top level.
    struct Row
    {
        int id;
        QString caption, script;
        int parent;
    };
    QList<Row> rows;
    QSqlQuery q = FSDM->DB->newQuery();
    // Rows are read in MENUID order, so siblings come out in the order they were inserted. On a
    // query error the text starts with "error: ", so any comparison with it fails and shows the
    // message.
    if (!FSDM->DB->exec(q, QStringLiteral("SELECT MENUID, CAPTION, KOMUT, USTMENU FROM TDMENU "
                                          "WHERE FORMADI=") +
                               QuoteSql(kForm) + QStringLiteral(" ORDER BY MENUID")))
        return QStringLiteral("error: ") + FSDM->DB->errorText(q.lastError());
    while (q.next())
        rows.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(),
                     q.value(3).isNull() ? 0 : q.value(3).toInt()});
    QSet<int> reached;
    // Builds the children of parent recursively; reached keeps a row from being listed twice.
    std::function<QString(int)> under = [&](int parent) {
        QStringList parts;
        for (const Row& r : rows) {
            if (r.parent != parent || reached.contains(r.id))
                continue;
            reached.insert(r.id);
            QString s = r.caption;
            // The script is appended after "=" only when there is one; "B=Confirm('x')" is a row
            // with a script.
            if (!r.script.isEmpty())
                s += QLatin1Char('=') + r.script;
            const QString inner = under(r.id);
            if (!inner.isEmpty())
                s += QLatin1Char('[') + inner + QLatin1Char(']');
            parts << s;
        }
        return parts.join(QLatin1Char(','));
    };
    // Starts from parent 0, the top-level rows.
    QString out = under(0);
    QStringList orphans;
    // Rows never reached have no chain up to a top-level row. For example, if A of "A[B]" were
    // deleted but B kept, the result would be " | orphans: B".
    for (const Row& r : rows)
        if (!reached.contains(r.id))
            orphans << r.caption;
    if (!orphans.isEmpty())
        out += QStringLiteral(" | orphans: ") + orphans.join(QLatin1Char(','));
    return out;
}

// Renders actions as text with submenus in brackets. A submenu with no actions shows as a plain
// entry.
QString menuTree(const QList<QAction*>& actions)
{
    QStringList parts;
    for (QAction* a : actions) {
        QString s = a->text();
        if (a->menu() && !a->menu()->actions().isEmpty())
            s += QLatin1Char('[') + menuTree(a->menu()->actions()) + QLatin1Char(']');
        parts << s;
    }
    return parts.join(QLatin1Char(','));
}

// Renders the designer's tree from ColCaption in the same form as storedTree; a null parent means
// the top level.
QString shownTree(QTreeWidgetItem* parent, QTreeWidget* tree)
{
    QStringList parts;
    const int n = parent ? parent->childCount() : tree->topLevelItemCount();
    for (int i = 0; i < n; ++i) {
        QTreeWidgetItem* item = parent ? parent->child(i) : tree->topLevelItem(i);
        QString s = item->text(TFMenuDesigner::ColCaption);
        if (item->childCount())
            s += QLatin1Char('[') + shownTree(item, tree) + QLatin1Char(']');
        parts << s;
    }
    return parts.join(QLatin1Char(','));
}

// The first exact caption match at any depth, or null when there is none.
QTreeWidgetItem* node(QTreeWidget* tree, const QString& caption)
{
    const auto found =
        tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive, TFMenuDesigner::ColCaption);
    return found.value(0);
}

// Steps as the user takes them, through the designer's own commands:
// "select:X", "add:X" (Yeni Menü Ekle, then typed), "sub:X", "del",
// "rename:X", "script:X" (the script column as the debugger leaves it).
QString runSteps(TFMenuDesigner& d, const QStringList& steps)
{
    QTreeWidget* tree = d.tree();
    for (const QString& step : steps) {
        // The verb comes before the first colon and the argument is everything after it, so
        // "script:FCSR('FMisafir',0)" keeps its whole script.
        const QString verb = step.section(QLatin1Char(':'), 0, 0);
        const QString arg = step.section(QLatin1Char(':'), 1);
        if (verb == QLatin1String("select")) {
            QTreeWidgetItem* item = node(tree, arg);
            if (!item)
                return QStringLiteral("no node ") + arg;
            tree->setCurrentItem(item);
        } else if (verb == QLatin1String("add") || verb == QLatin1String("sub")) {
            // The current item is remembered, so a command that added nothing can be told apart
            // from one that did.
            QTreeWidgetItem* before = tree->currentItem();
            // Commands are refreshed from the current selection before each one is triggered.
            d.updateCommands();
            d.command(verb == QLatin1String("add") ? QStringLiteral("mnuYeniMenu")
                                                   : QStringLiteral("mnuYeniAltMenu"))
                ->trigger();
            // An unchanged current item means no node was added; the step itself is returned as
            // the failure.
            if (tree->currentItem() == before)
                return QStringLiteral("nothing added at ") + step;
            // The new node's default caption is overwritten, as typing would.
            tree->currentItem()->setText(TFMenuDesigner::ColCaption, arg);
        } else if (verb == QLatin1String("del")) {
            d.updateCommands();
            d.command(QStringLiteral("mnuSil"))->trigger();
        } else if (verb == QLatin1String("rename")) {
            // rename and script act on whatever item is current, including the one the tree moves
            // to after del.
            tree->currentItem()->setText(TFMenuDesigner::ColCaption, arg);
        } else if (verb == QLatin1String("script")) {
            tree->currentItem()->setText(TFMenuDesigner::ColScript, arg);
        }
    }
    // An empty result means every step ran.
    return {};
}

// A form with items of its own: a "Dosya" menu with "Kaydet", and a named
// "Yardım" command.
void buildOwnMenu(QMainWindow& form)
{
    // The form's own items come first in the expected menus, and stored entries follow them or sit
    // under them.
    QMenu* dosya = form.menuBar()->addMenu(QStringLiteral("Dosya"));
    dosya->setObjectName(QStringLiteral("mnuDosya"));
    dosya->addAction(QStringLiteral("Kaydet"))->setObjectName(QStringLiteral("mnuKaydet"));
    form.menuBar()->addAction(QStringLiteral("Yardım"))->setObjectName(QStringLiteral("mnuYardim"));
}

} // namespace

// Menu designer suite. init logs in at level 7 with rights off; whoMayDesign alone switches
// enforcement on and sets the level.
class TstMenuDesigner : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        RegisterStandardForms();
        RegisterSecurityDialogs();
    }
    void init();
    void cleanup();

    void designedTreeStoredAndReloaded_data();
    void designedTreeStoredAndReloaded();
    void overlongTextRefused_data();
    void overlongTextRefused();
    void failedSaveStoresNothing_data();
    void failedSaveStoresNothing();
    void answeringNoKeepsDesignerOpen_data();
    void answeringNoKeepsDesignerOpen();
    void scriptedEntryRunsFromGuestList();
    void whoMayDesign_data();
    void whoMayDesign();

private:
    std::unique_ptr<DataFixture> m_fx;
    std::unique_ptr<ScriptedUi> m_ui;
    std::unique_ptr<QMainWindow> m_main;
    bool start(SqlEngine engine);
    static void addEngines();
};

void TstMenuDesigner::init()
{
    m_ui = std::make_unique<ScriptedUi>();
    Login() = LoginState();
    // Logged in at level 7; whoMayDesign shows that level 5 is the threshold once rights are
    // enforced.
    Login().loggedIn = true;
    Login().level = 7;
    Login().rightsEnforced = false;
}

void TstMenuDesigner::cleanup()
{
    EndFormsOnDatabase(m_fx, m_main);
    m_ui.reset();
}

// Starts the fixture and main window that cleanup ends.
bool TstMenuDesigner::start(SqlEngine engine)
{
    return StartFormsOnDatabase(engine, m_fx, m_main);
}

// Adds only the engine column; each data function adds its own rows.
void TstMenuDesigner::addEngines()
{
    QTest::addColumn<SqlEngine>("engine");
}

// seed is stored before the designer opens, shown is its first tree, steps are the user's edits,
// stored and menu are what they leave in the table and on the menu bar, and again/storedAgain are
// a second session.
void TstMenuDesigner::designedTreeStoredAndReloaded_data()
{
    addEngines();
    QTest::addColumn<QString>("seed");
    QTest::addColumn<bool>("ownMenu");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("menu");
    // A second session on the stored menu, and what it leaves.
    QTest::addColumn<QStringList>("again");
    QTest::addColumn<QString>("storedAgain");

    // One case; each is added once for each engine below.
    struct Case
    {
        const char* name;
        QString seed;
        bool own;
        QString shown;
        QStringList steps;
        QString stored, menu;
        QStringList again;
        QString storedAgain;
    };
    const QList<Case> cases = {
        {"new entry with a child",
         {},
         false,
         {},
         {"add:Raporlar", "sub:Günlük", "script:FCSR('FMisafir',0)"},
         "Raporlar[Günlük=FCSR('FMisafir',0)]",
         "Raporlar[Günlük]",
         {"select:Raporlar", "add:Listeler"},
         "Raporlar[Günlük=FCSR('FMisafir',0)],Listeler"},
        {"delete takes the subtree",
         "A[B[C]],D",
         false,
         "A[B[C]],D",
         {"select:A", "del"},
         "D",
         "D",
         {},
         {}},
        {"delete a child keeps its siblings",
         "A[B[C],E]",
         false,
         "A[B[C],E]",
         {"select:B", "del"},
         "A[E]",
         "A[E]",
         {},
         {}},
        {"rename and script",
         "A[B]",
         false,
         "A[B]",
         {"select:A", "rename:Z", "select:B", "script:Confirm('x')"},
         "Z[B=Confirm('x')]",
         "Z[B]",
         {},
         {}},
        {"sub-item of a stored entry",
         "A",
         false,
         "A",
         {"select:A", "sub:B", "sub:C"},
         "A[B[C]]",
         "A[B[C]]",
         {"select:C", "del"},
         "A[B]"},
        {"entry under an item of the form",
         {},
         true,
         "Dosya",
         {"select:Dosya", "sub:Yeni Kayıt"},
         "Dosya[Yeni Kayıt]",
         "Dosya[Kaydet,Yeni Kayıt],Yardım",
         {"select:Dosya", "sub:İkinci"},
         "Dosya[Yeni Kayıt,İkinci]"},
        {"nested under an item of the form",
         {},
         true,
         "Dosya",
         {"select:Dosya", "sub:Alt", "sub:En Alt"},
         "Dosya[Alt[En Alt]]",
         "Dosya[Kaydet,Alt[En Alt]],Yardım",
         {"select:Alt", "del"},
         "Dosya"},
        {"an item of the form stays",
         {},
         true,
         "Dosya",
         {"select:Dosya", "del", "add:Yeni"},
         "Yeni",
         "Dosya[Kaydet],Yardım,Yeni",
         {},
         {}},
        {"top-level entry beside the form's",
         {},
         true,
         "Dosya",
         {"select:Dosya", "add:Ekstra"},
         "Ekstra",
         "Dosya[Kaydet],Yardım,Ekstra",
         {},
         {}},
    };
    // Each case runs on both engines, its name prefixed with "sqlite" or "postgresql".
    for (SqlEngine engine : {SqlEngine::SQLite, SqlEngine::PostgreSQL})
        for (const Case& c : cases)
            QTest::addRow("%s %s", engine == SqlEngine::SQLite ? "sqlite" : "postgresql", c.name)
                << engine << c.seed << c.own << c.shown << c.steps << c.stored << c.menu << c.again
                << c.storedAgain;
}

void TstMenuDesigner::designedTreeStoredAndReloaded()
{
    QFETCH(SqlEngine, engine);
    QFETCH(QString, seed);
    QFETCH(bool, ownMenu);
    QFETCH(QString, shown);
    QFETCH(QStringList, steps);
    QFETCH(QString, stored);
    QFETCH(QString, menu);
    QFETCH(QStringList, again);
    QFETCH(QString, storedAgain);
    if (engine == SqlEngine::PostgreSQL)
        KJX_REQUIRE_PG_OR_SKIP();
    QVERIFY(start(engine));
    // The seed must come back unchanged through storedTree before the designer is involved, so
    // seedRows and storedTree agree.
    seedRows(seed, 0, 0);
    QCOMPARE(storedTree(), seed);

    QMainWindow form;
    form.setObjectName(kForm);
    if (ownMenu)
        buildOwnMenu(form);
    // Menus are loaded onto the form first, so the designer sees both the stored entries and the
    // form's own items.
    LoadFormMenus(&form);
    {
        TFMenuDesigner d(&form, form.menuBar());
        QCOMPARE(shownTree(nullptr, d.tree()), shown);
        const QString failed = runSteps(d, steps);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        // Two yes answers are queued: one for the save question and one for the delete question,
        // which come in that order as answeringNoKeepsDesignerOpen shows.
        m_ui->formAnswers << true << true;
        d.accept();
        QCOMPARE(d.result(), int(QDialog::Accepted));
    }
    QCOMPARE(storedTree(), stored);
    // After reloading, the form's own items stay in place. In "an item of the form stays",
    // Dosya[Kaydet] remains even though the designer deleted it.
    ReloadFormMenus(&form);
    QCOMPARE(menuTree(form.menuBar()->actions()), menu);
    // A window built afresh shows the same.
    QMainWindow fresh;
    fresh.setObjectName(kForm);
    if (ownMenu)
        buildOwnMenu(fresh);
    LoadFormMenus(&fresh);
    QCOMPARE(menuTree(fresh.menuBar()->actions()), menu);

    // A second session on the same, reloaded form; storedAgain shows it changes only what it
    // touched.
    if (!again.isEmpty()) {
        TFMenuDesigner d(&form, form.menuBar());
        const QString failed = runSteps(d, again);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        m_ui->formAnswers << true << true;
        d.accept();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(storedTree(), storedAgain);
    }
    // No error message may have appeared anywhere in the test.
    QVERIFY2(m_ui->texts(QStringLiteral("error")).isEmpty(),
             qPrintable(m_ui->texts(QStringLiteral("error")).join('\n')));
}

void TstMenuDesigner::overlongTextRefused_data()
{
    addEngines();
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("refusal");
    // Multi-byte letters: the limit is in characters, as the column's.
    const QString s200 = QString(200, QChar(0x015F));
    const QString s201 = QString(201, QChar(0x015F));
    // "Confirm('" is 9 characters and "');" is 3, so 9 + 188 + 3 = 200 and 9 + 189 + 3 = 201.
    const QString script200 =
        QStringLiteral("Confirm('") + QString(188, QLatin1Char('x')) + QStringLiteral("');");
    const QString script201 =
        QStringLiteral("Confirm('") + QString(189, QLatin1Char('x')) + QStringLiteral("');");
    for (SqlEngine engine : {SqlEngine::SQLite, SqlEngine::PostgreSQL}) {
        const char* e = engine == SqlEngine::SQLite ? "sqlite" : "postgresql";
        QTest::addRow("%s caption of 200", e) << engine << s200 << QString() << QString();
        QTest::addRow("%s caption of 201", e)
            << engine << s201 << QString()
            << QStringLiteral("Menü başlığı en fazla 200 karakter olabilir : ") + s201.left(40);
        QTest::addRow("%s script of 200", e) << engine << "Rapor" << script200 << QString();
        QTest::addRow("%s script of 201", e)
            << engine << "Rapor" << script201
            << QStringLiteral("Menü komutu en fazla 200 karakter olabilir : Rapor");
        // A caption of only spaces counts as empty and is refused.
        QTest::addRow("%s empty caption", e)
            << engine << "  " << QString() << QStringLiteral("Menü başlığı boş olamaz.");
    }
}

void TstMenuDesigner::overlongTextRefused()
{
    QFETCH(SqlEngine, engine);
    QFETCH(QString, caption);
    QFETCH(QString, script);
    QFETCH(QString, refusal);
    if (engine == SqlEngine::PostgreSQL)
        KJX_REQUIRE_PG_OR_SKIP();
    QVERIFY(start(engine));
    // Checks the built scripts really are 200 or 201 characters long, or empty.
    QCOMPARE(script.size() == 200 || script.size() == 201 || script.isEmpty(), true);
    // The seed holds one parent with a child, so a pending deletion can be checked as well.
    seedRows(QStringLiteral("Eski[Alt]"), 0, 0);
    QMainWindow form;
    form.setObjectName(kForm);
    LoadFormMenus(&form);
    TFMenuDesigner d(&form, form.menuBar());
    // A deletion waiting too: refused, it does not happen either.
    QVERIFY(runSteps(d, {QStringLiteral("select:Alt"), QStringLiteral("del"),
                         QStringLiteral("select:Eski"), QStringLiteral("add:x")})
                .isEmpty());
    // The node added by "add:x" gets the row's caption and script.
    d.tree()->currentItem()->setText(TFMenuDesigner::ColCaption, caption);
    d.tree()->currentItem()->setText(TFMenuDesigner::ColScript, script);
    m_ui->formAnswers << true << true;
    d.accept();
    if (refusal.isEmpty()) {
        QCOMPARE(d.result(), int(QDialog::Accepted));
        // Accepted: Alt is gone, and the new entry sits beside Eski with its script after "=".
        QCOMPARE(storedTree(), QStringLiteral("Eski,") + caption +
                                   (script.isEmpty() ? QString() : QLatin1Char('=') + script));
        QVERIFY(m_ui->texts(QStringLiteral("error")).isEmpty());
        return;
    }
    // Exactly one error, with the expected text.
    QCOMPARE(m_ui->texts(QStringLiteral("error")), QStringList{refusal});
    QCOMPARE(d.result(), int(QDialog::Rejected));
    // Refused before any question and before anything was written.
    QCOMPARE(m_ui->formAnswers.size(), 2);
    // The pending deletion of Alt was not carried out either.
    QCOMPARE(storedTree(), QStringLiteral("Eski[Alt]"));
}

void TstMenuDesigner::failedSaveStoresNothing_data()
{
    addEngines();
    QTest::newRow("sqlite") << SqlEngine::SQLite;
    QTest::newRow("postgresql") << SqlEngine::PostgreSQL;
}

void TstMenuDesigner::failedSaveStoresNothing()
{
    QFETCH(SqlEngine, engine);
    if (engine == SqlEngine::PostgreSQL)
        KJX_REQUIRE_PG_OR_SKIP();
    QVERIFY(start(engine));
    seedRows(QStringLiteral("Eski[Alt],Kalan"), 0, 0);
    // The database refuses one caption, after other rows went in.
    QString error;
    // Installs a trigger that makes any insert captioned 'Bozuk' fail: RAISE(ABORT) in SQLite, and
    // a plpgsql function with a row trigger in PostgreSQL.
    if (engine == SqlEngine::SQLite) {
        QVERIFY2(
            FSDM->DB->execNative(QStringLiteral("CREATE TRIGGER menu_bozuk BEFORE INSERT ON TDMENU "
                                                "WHEN NEW.CAPTION = 'Bozuk' "
                                                "BEGIN SELECT RAISE(ABORT, 'bozuk menu'); END"),
                                 &error),
            qPrintable(error));
    } else {
        QVERIFY2(FSDM->DB->execNative(
                     QStringLiteral("CREATE FUNCTION menu_bozuk() RETURNS trigger AS $$ BEGIN "
                                    "IF NEW.caption = 'Bozuk' THEN RAISE EXCEPTION 'bozuk menu'; "
                                    "END IF; RETURN NEW; END $$ LANGUAGE plpgsql"),
                     &error),
                 qPrintable(error));
        QVERIFY2(
            FSDM->DB->execNative(QStringLiteral("CREATE TRIGGER menu_bozuk BEFORE INSERT ON tdmenu "
                                                "FOR EACH ROW EXECUTE FUNCTION menu_bozuk()"),
                                 &error),
            qPrintable(error));
    }
    QMainWindow form;
    form.setObjectName(kForm);
    LoadFormMenus(&form);
    TFMenuDesigner d(&form, form.menuBar());
    // Deletes Eski with its child Alt, renames Kalan, adds İyi with the child Alt İyi, then adds
    // Bozuk beside İyi, so the refused insert comes after the other rows went in.
    QVERIFY(runSteps(d, {"select:Eski", "del", "select:Kalan", "rename:Değişti", "add:İyi",
                         "sub:Alt İyi", "select:İyi", "add:Bozuk"})
                .isEmpty());
    m_ui->formAnswers << true << true;
    d.accept();
    // The refused insert rejects the dialog and reports one error carrying the database's text.
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QCOMPARE(m_ui->texts(QStringLiteral("error")).size(), 1);
    QVERIFY2(m_ui->texts(QStringLiteral("error")).constFirst().contains(QStringLiteral("bozuk")),
             qPrintable(m_ui->texts(QStringLiteral("error")).constFirst()));
    // Nothing of it stored: the deletion, the rename and the rows before
    // the refused one all went back.
    QCOMPARE(storedTree(), QStringLiteral("Eski[Alt],Kalan"));
    // Both deletions, Eski and Alt, are still pending in the designer after the failure.
    QCOMPARE(d.deletedIds().size(), 2);

    // The user mends the caption; the same session stores all of it once.
    QVERIFY(runSteps(d, {"select:Bozuk", "rename:Düzgün"}).isEmpty());
    m_ui->formAnswers << true << true;
    d.accept();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(storedTree(), QStringLiteral("Değişti,İyi[Alt İyi],Düzgün"));
}

void TstMenuDesigner::answeringNoKeepsDesignerOpen_data()
{
    // answers are given to the questions in turn, the save question first and the delete question
    // second; questions is how many are asked.
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<int>("questions");
    QTest::newRow("no to saving") << QList<bool>{false} << 1;
    QTest::newRow("no to deleting") << QList<bool>{true, false} << 2;
}

void TstMenuDesigner::answeringNoKeepsDesignerOpen()
{
    QFETCH(QList<bool>, answers);
    QFETCH(int, questions);
    QVERIFY(start(SqlEngine::SQLite));
    seedRows(QStringLiteral("A[B],C"), 0, 0);
    QMainWindow form;
    form.setObjectName(kForm);
    LoadFormMenus(&form);
    TFMenuDesigner d(&form, form.menuBar());
    // A deletion is part of the edits, so the delete question can follow the save question.
    QVERIFY(runSteps(d, {"select:A", "del", "select:C", "add:D"}).isEmpty());
    for (bool a : answers)
        m_ui->formAnswers << a;
    d.accept();
    QCOMPARE(d.result(), int(QDialog::Rejected));
    const QStringList asked = m_ui->texts(QStringLiteral("form"));
    QCOMPARE(asked.size(), questions);
    QVERIFY(asked.constFirst().contains(QStringLiteral("Yaptığınız Değişiklikler Kaydedilecek")));
    if (questions == 2)
        QVERIFY(asked.constLast().contains(QStringLiteral("kalıcı olarak silinecektir")));
    QCOMPARE(storedTree(), QStringLiteral("A[B],C"));
    // Still as the user left it.
    QCOMPARE(shownTree(nullptr, d.tree()), QStringLiteral("C,D"));
}

void TstMenuDesigner::scriptedEntryRunsFromGuestList()
{
    QVERIFY(start(SqlEngine::SQLite));
    // Opens the guest list with mode 0, then takes its menu-design action.
    OpenFormByName(QStringLiteral("FMisafir"), 0, false);
    auto* guests = qobject_cast<TFStdDev*>(FindOpenForm(QStringLiteral("FMisafir")));
    QVERIFY(guests);
    QAction* design = guests->action(QStringLiteral("AMenuTasarim"));
    QVERIFY(design);
    QCOMPARE(design->text(), QStringLiteral("Menu Olustur"));
    // Reached from the list's right-click menu.
    bool onListMenu = false;
    // The action may sit directly on the list view or one level down in a submenu.
    for (QAction* a : guests->listView()->actions())
        onListMenu =
            onListMenu || a == design || (a->menu() && a->menu()->actions().contains(design));
    QVERIFY(onListMenu);

    const QString script = QStringLiteral("Confirm('Merhaba misafir');");
    m_ui->formAnswers << true;
    // Runs inside the designer's modal loop; it records failures and ends the dialog through
    // btnTamam.
    ModalAnswer<TFMenuDesigner> designer([&](TFMenuDesigner* d, QStringList& failures) {
        ModalAnswer<TFMenuDesigner>::expect(failures, d->windowTitle() == "Menü Tasarım",
                                            d->windowTitle());
        // With no current item, Sil must be disabled, while a new top-level entry can still be
        // added.
        d->tree()->setCurrentItem(nullptr);
        d->updateCommands();
        ModalAnswer<TFMenuDesigner>::expect(
            failures, !d->command(QStringLiteral("mnuSil"))->isEnabled(), "Sil with no node");
        d->command(QStringLiteral("mnuYeniMenu"))->trigger();
        QTreeWidgetItem* item = d->tree()->currentItem();
        if (!item) {
            failures << QStringLiteral("no new node");
            return;
        }
        ModalAnswer<TFMenuDesigner>::expect(failures, item->text(0) == "Yeni Menü", item->text(0));
        item->setText(TFMenuDesigner::ColCaption, QStringLiteral("Selamla"));
        // mnuKaynakKodu opens the debug form empty; the script set there must come back in the
        // entry's script column once the form is closed.
        ModalAnswer<TFDebugForm> ide([&](TFDebugForm* f, QStringList& inner) {
            ModalAnswer<TFDebugForm>::expect(inner, f->text().isEmpty(), f->text());
            f->setText(script);
            f->close();
        });
        d->command(QStringLiteral("mnuKaynakKodu"))->trigger();
        if (!ide.ok())
            failures << QStringLiteral("debugger: ") + ide.failures();
        ModalAnswer<TFMenuDesigner>::expect(failures,
                                            item->text(TFMenuDesigner::ColScript) == script,
                                            item->text(TFMenuDesigner::ColScript));
        d->findChild<QPushButton*>(QStringLiteral("btnTamam"))->click();
    });
    // Triggering the action opens the designer modally, and the callback above runs inside it.
    design->trigger();
    QVERIFY2(designer.ok(), qPrintable(designer.failures()));
    QVERIFY2(m_ui->texts(QStringLiteral("error")).isEmpty(),
             qPrintable(m_ui->texts(QStringLiteral("error")).join('\n')));
    // The script is stored in KOMUT under the guest list's form name.
    QCOMPARE(
        column0(FSDM->DB, QStringLiteral("SELECT KOMUT FROM TDMENU WHERE FORMADI='FMisafir' AND "
                                         "CAPTION='Selamla'")),
        QStringList{script});

    // The form's menu has it now, and choosing it runs the script.
    auto* bar = guests->findChild<QMenuBar*>(QStringLiteral("StdMenu"));
    QVERIFY(bar);
    QAction* entry = nullptr;
    // Looks among the top-level actions of the bar named StdMenu.
    for (QAction* a : bar->actions())
        if (a->text() == QLatin1String("Selamla"))
            entry = a;
    QVERIFY(entry);
    // Earlier messages are cleared, so what the script shows can be found.
    m_ui->shown.clear();
    entry->trigger();
    QVERIFY2(m_ui->texts(QStringLiteral("form")).join('\n').contains("Merhaba misafir"),
             qPrintable(m_ui->texts(QStringLiteral("form")).join('\n')));
}

void TstMenuDesigner::whoMayDesign_data()
{
    QTest::addColumn<bool>("enforced");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("typed"); // empty: the password dialog is cancelled
    QTest::addColumn<bool>("opens");
    // Without enforcement the level does not matter; below 5 the designer is refused, and at level
    // 5 the system password must be typed.
    QTest::newRow("rights not enforced") << false << 1 << QString() << true;
    QTest::newRow("level 1") << true << 1 << QString() << false;
    QTest::newRow("level 4") << true << 4 << QString() << false;
    QTest::newRow("level 5, password cancelled") << true << 5 << QString() << false;
    QTest::newRow("level 5, wrong password") << true << 5 << "yanlis" << false;
    QTest::newRow("level 5, system password") << true << 5 << "gizli" << true;
}

void TstMenuDesigner::whoMayDesign()
{
    QFETCH(bool, enforced);
    QFETCH(int, level);
    QFETCH(QString, typed);
    QFETCH(bool, opens);
    QVERIFY(start(SqlEngine::SQLite));
    // Stores the system password the "level 5" rows type.
    WriteSetting(QStringLiteral("Sistem"), QStringLiteral("Sistem Şifresi"),
                 QStringLiteral("gizli"));
    Login().rightsEnforced = enforced;
    Login().level = level;
    QMainWindow form;
    form.setObjectName(kForm);
    // The second argument is 10000 only in the rows where the password dialog should appear, and
    // 50 otherwise.
    ModalAnswer<TFSifreGir> password(
        [&](TFSifreGir* dialog, QStringList&) {
            if (typed.isEmpty()) {
                // An empty typed password stands for cancelling the dialog.
                dialog->reject();
                return;
            }
            dialog->ESifre->setText(typed);
            dialog->BtnPost->click();
        },
        enforced && level >= 5 ? 10000 : 50);
    bool shown = false;
    // Marks that the designer opened, then rejects it at once.
    ModalAnswer<TFMenuDesigner> designer(
        [&](TFMenuDesigner* d, QStringList&) {
            shown = true;
            d->reject();
        },
        opens ? 10000 : 50);
    // DesignFormMenu returns false in every row. Only the rows below level 5 may throw, and only
    // with the level text.
    try {
        QVERIFY(!DesignFormMenu(&form, form.menuBar()));
    } catch (const KjxError& e) {
        QVERIFY(!opens);
        QCOMPARE(e.text(),
                 QStringLiteral("Yetki Seviyesi 5 ten küçük olduğu için form tasarımı yapılamaz."));
        QVERIFY(level < 5);
    }
    // The designer opens exactly in the rows marked opens.
    QCOMPARE(shown, opens);
}

QTEST_MAIN(TstMenuDesigner)
#include "tst_menudesigner.moc"
