/*
 * Qt Test suite that drives the form designer against real databases through the guest form
 * "FMisafir". Each test starts a fresh database holding two guests (start). It then either writes
 * FORMDETAY and FORMLAR rows directly, as another workstation would, or designs through
 * TOrvanixDesigner and its widgets. Finally it closes and reopens the form to check what gets
 * rebuilt. All steps share the global FSDM->DB connection and a ScriptedUi that records every
 * message shown and supplies queued answers to questions. init and cleanup reset the login and
 * tear the session down, so each data row starts clean. Engine-driven rows repeat the same steps
 * on SQLite and PostgreSQL.
 */
#include "DBControls.h"
#include "DataFixture.h"
#include "DbProbe.h"
#include "DesignControls.h"
#include "FormOpeners.h"
#include "FormsOnDatabase.h"
#include "KjxError.h"
#include "LoginState.h"
#include "ScriptEngine.h"
#include "ScriptedUi.h"
#include "SettingsStore.h"
#include "SqlLiterals.h"
#include "TDDSet.h"
#include "TDataSource.h"
#include "TEDesigner.h"
#include "TFDebugForm.h"
#include "TFDesignerWindows.h"
#include "TFSDM.h"
#include "TFStdDev.h"
#include "TOrvanixDesigner.h"
#include "TestDatabases.h"
#include "TickingLine.h"
#include "TopLevels.h"

#include <QAction>
#include <QCheckBox>
#include <QDataStream>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMimeData>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest>

#include <Qsci/qsciscintilla.h>

#include <memory>

// Lets SqlEngine serve as a QTest data column type and be read with QFETCH; addColumn<SqlEngine>
// needs this declaration.
Q_DECLARE_METATYPE(SqlEngine)

namespace {

// Gives each data row its tag. Any value other than SQLite maps to "postgresql".
const char* engineName(SqlEngine e)
{
    return e == SqlEngine::SQLite ? "sqlite" : "postgresql";
}

// Shared body of the engine-only _data functions. It adds an "engine" column and one row per
// engine, so each such test runs twice, tagged "sqlite" and "postgresql".
void addEngineRows()
{
    QTest::addColumn<SqlEngine>("engine");
    for (SqlEngine e : {SqlEngine::SQLite, SqlEngine::PostgreSQL})
        QTest::newRow(engineName(e)) << e;
}

// A stored FORMDETAY row of the guest form, written the way another
// workstation would (plain INSERT).
struct StoredRow
{
    // A null QString here is stored as SQL NULL, while an empty but non-null one is stored as a
    // quoted empty string.
    QString name, cls, parent, field, source;
    // Geometry in FORMDETAY column order (top, left, height, width). A null QVariant stores NULL,
    // which lets badRows feed rows that have no geometry.
    QVariant top, left, height, width;
};

// Builds a literal INSERT with the given FORMDETAYID, FORMADI fixed to 'FMisafir' and GORUNUR 1.
// After .arg(id) fills %1, the nine-argument overload fills %2 to %10 in order, so name goes to
// OBJEADI and width goes to GENISLIK. For example, {"BitBtn1", ..., 300, 10, 25, 75} yields UST
// 300, SOL 10, YUKSEKLIK 25, GENISLIK 75.
void storeRow(const StoredRow& r, int id)
{
    // Strings go through QuoteSql, so values holding quotes stay inside one literal.
    auto text = [](const QString& v) { return v.isNull() ? QStringLiteral("NULL") : QuoteSql(v); };
    // Numbers are written as their plain text, so 300 becomes "300".
    auto num = [](const QVariant& v) { return v.isNull() ? QStringLiteral("NULL") : v.toString(); };
    execOrFail(FSDM->DB,
               QStringLiteral("INSERT INTO FORMDETAY (FORMDETAYID,FORMADI,OBJEADI,CLASSNAME,PARENT,"
                              "ALANADI,TABLOADI,UST,SOL,YUKSEKLIK,GENISLIK,GORUNUR) VALUES "
                              "(%1,'FMisafir',%2,%3,%4,%5,%6,%7,%8,%9,%10,1)")
                   .arg(id)
                   .arg(text(r.name), text(r.cls), text(r.parent), text(r.field), text(r.source),
                        num(r.top), num(r.left), num(r.height), num(r.width)));
}

// Every FORMDETAY row of a form as column -> value maps, ordered by name.
QList<QVariantMap> storedRows()
{
    // Returns an empty list when the query fails, so a caller that checks the size fails instead
    // of crashing.
    QList<QVariantMap> out;
    QSqlQuery q = FSDM->DB->newQuery();
    if (!FSDM->DB->exec(q, QStringLiteral("SELECT * FROM FORMDETAY WHERE FORMADI='FMisafir' "
                                          "ORDER BY OBJEADI")))
        return out;
    while (q.next()) {
        QVariantMap m;
        for (int i = 0; i < q.record().count(); ++i)
            m.insert(q.record().fieldName(i).toUpper(), q.value(i));
        out << m;
    }
    return out;
}

} // namespace

// Private slots run as test functions in declaration order. init and cleanup wrap every data row,
// and each *_data slot supplies the rows for its test.
class TstDesigner : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void saveAndRebuild_data();
    void saveAndRebuild();
    void rowsLoadOnTheOtherEngine_data();
    void rowsLoadOnTheOtherEngine();
    void badRows_data();
    void badRows();
    void boundRoutineChangesField_data();
    void boundRoutineChangesField();
    void brokenScriptLeavesFormLoaded_data();
    void brokenScriptLeavesFormLoaded();
    void endlessFormEventStops_data();
    void endlessFormEventStops();
    void lookupListFromStoredSql_data();
    void lookupListFromStoredSql();
    void newDataSourcePreviewOnlyReads_data();
    void newDataSourcePreviewOnlyReads();
    void newFieldName_data();
    void newFieldName();
    void droppedDateFieldWithCaption();
    void maximisedFormKeepsSize();
    void designActionRules();
    void designingThroughTheWidgets();

private:
    bool start(SqlEngine engine);
    TFStdDev* openGuests();
    void closeGuests();
    bool storeButtonLabelAndScript(const QString& script, const QString& events);
    // The fixture and the main window live here and are handed to StartFormsOnDatabase and
    // EndFormsOnDatabase, which set them up and end them.
    std::unique_ptr<DataFixture> m_fx;
    // Recreated in init for every row, so recorded messages and queued answers never carry over
    // from one row to the next.
    std::unique_ptr<ScriptedUi> m_ui;
    std::unique_ptr<QMainWindow> m_main;
};

// Runs once before any test, so that OpenFormByName can open "FMisafir" by name later.
void TstDesigner::initTestCase()
{
    RegisterStandardForms();
}

// A fresh ScriptedUi and a default LoginState with rightsEnforced cleared, so rights checks play
// no part in opening or designing forms.
void TstDesigner::init()
{
    m_ui = std::make_unique<ScriptedUi>();
    Login() = LoginState();
    Login().rightsEnforced = false;
}

// Ends the database session first, while m_ui still exists, and only then drops the recorder.
void TstDesigner::cleanup()
{
    EndFormsOnDatabase(m_fx, m_main);
    m_ui.reset();
}

// Ends any earlier session first, so a test may call this twice to move to the other engine, as
// rowsLoadOnTheOtherEngine does. It then seeds guests MID 1 'Ali' and MID 2 'Ayşe'; later checks
// rely on a count of 2 and on MID 1 being the first record. The && chain stops at the first insert
// that fails and returns false.
bool TstDesigner::start(SqlEngine engine)
{
    EndFormsOnDatabase(m_fx, m_main);
    if (!StartFormsOnDatabase(engine, m_fx, m_main))
        return false;
    QString error;
    return FSDM->DB->execCommand(
               QStringLiteral("INSERT INTO MISAFIR (MID,AD,SOYAD) VALUES (1,'Ali','Veli')"),
               &error) &&
           FSDM->DB->execCommand(
               QStringLiteral("INSERT INTO MISAFIR (MID,AD,SOYAD) VALUES (2,'Ayşe','Kaya')"),
               &error);
}

// Returns null if the form did not open or is not a TFStdDev; callers catch that with QVERIFY.
TFStdDev* TstDesigner::openGuests()
{
    OpenFormByName(QStringLiteral("FMisafir"), OpenList, false);
    return qobject_cast<TFStdDev*>(FindOpenForm(QStringLiteral("FMisafir")));
}

// Closes and deletes the open instance, so the next openGuests builds a new one from the stored
// rows. Does nothing when the form is not open.
void TstDesigner::closeGuests()
{
    if (QWidget* f = FindOpenForm(QStringLiteral("FMisafir"))) {
        f->close();
        delete f;
    }
}

// The guest form with a button "BitBtn1" and a label "cxLabel1" on its
// record page, the given script and the given event bindings.
bool TstDesigner::storeButtonLabelAndScript(const QString& script, const QString& events)
{
    // Ids 1 and 2 are fixed, and both controls go on Panel3. The button sits at top 300, left 10
    // and is 75 wide by 25 high.
    storeRow({QStringLiteral("BitBtn1"), QStringLiteral("TBitBtn"), QStringLiteral("Panel3"),
              QString(), QString(), 300, 10, 25, 75},
             1);
    storeRow({QStringLiteral("cxLabel1"), QStringLiteral("TcxLabel"), QStringLiteral("Panel3"),
              QString(), QString(), 340, 10, 17, 120},
             2);
    // The form registers itself on its first open.
    if (!openGuests())
        return false;
    // The UPDATE below can only find a FORMLAR row once that first open has registered the form,
    // so the order open, close, update matters.
    closeGuests();
    QSqlQuery q = FSDM->DB->newQuery();
    // Bound parameters carry the script and events text, so quotes and line breaks in them need no
    // escaping.
    return FSDM->DB->exec(
        q, QStringLiteral("UPDATE FORMLAR SET FSCRIPT=?, SCRIPTEVENTS=? WHERE FORMADI='FMisafir'"),
        {script, events});
}

void TstDesigner::saveAndRebuild_data()
{
    addEngineRows();
}

// Three sessions on one database: store two controls, then delete them and add and move others,
// then check that a fresh instance rebuilds exactly the saved state.
void TstDesigner::saveAndRebuild()
{
    QFETCH(SqlEngine, engine);
    // The PostgreSQL row is gated by KJX_REQUIRE_PG_OR_SKIP.
    if (engine == SqlEngine::PostgreSQL)
        KJX_REQUIRE_PG_OR_SKIP();
    QVERIFY(start(engine));

    // A first session stores two controls that the second one deletes.
    TFStdDev* form = openGuests();
    QVERIFY(form);
    TOrvanixDesigner* d = form->designer();
    d->StartDesign(false);
    QWidget* root = form->recordPanel();
    // Inserted controls are named from their class plus a counter. TBitBtn becomes BitBtn1 and
    // TcxDBMemo becomes cxDBMemo1, as the second session expects.
    QVERIFY(d->insertControl(QStringLiteral("TBitBtn"), root, QPoint(10, 300)));
    QVERIFY(d->insertControl(QStringLiteral("TcxDBMemo"), root, QPoint(10, 340)));
    // Saving and then closing forces the second session to build both controls from the stored
    // rows alone.
    d->SaveDesign();
    closeGuests();

    // Second session: both come back; delete them, add two, move one.
    form = openGuests();
    QVERIFY(form);
    d = form->designer();
    root = form->recordPanel();
    QVERIFY(form->findChild<QPushButton*>(QStringLiteral("BitBtn1")));
    QVERIFY(form->findChild<TDBMemo*>(QStringLiteral("cxDBMemo1")));
    d->StartDesign(false);
    TEDesigner* engineUi = d->FormDesigner();
    engineUi->select(form->findChild<QWidget*>(QStringLiteral("BitBtn1")));
    // The true argument adds to the selection, so a single deleteSelection removes both controls.
    // The single DELETE ... IN checked below relies on that.
    engineUi->select(form->findChild<QWidget*>(QStringLiteral("cxDBMemo1")), true);
    engineUi->deleteSelection();
    // The first dropped text field is named cxDBTextEdit1. It is passed false and gets no caption
    // label, so the label inserted below is the first one and is named cxLabel1.
    // rowsLoadOnTheOtherEngine passes true and gets cxLabel1 as the caption instead.
    QWidget* edit =
        d->dropField(form->masterSource(), QStringLiteral("AD"), QPoint(200, 400), false);
    QVERIFY(edit);
    QCOMPARE(edit->objectName(), QStringLiteral("cxDBTextEdit1"));
    QWidget* label = d->insertControl(QStringLiteral("TcxLabel"), root, QPoint(200, 440));
    QVERIFY(label);
    // Turkish letters check that text survives the save and rebuild on both engines.
    static_cast<QLabel*>(label)->setText(QStringLiteral("Not : ğüşiöç"));
    // A form with a stored design shows that design alone (no generated
    // editors under it): the control moved is one the design holds.
    QVERIFY(!form->findChild<QWidget*>(QStringLiteral("ESOYAD")));
    QWidget* moved = label;
    engineUi->select(moved);
    // moveSelection takes an offset: (300, 24) minus the current position (200, 440) gives (100,
    // -416). The geometry is read back after the move rather than assumed, so any grid snapping
    // cannot upset the later comparison.
    engineUi->moveSelection(QPoint(300, 24) - moved->pos());
    const QRect movedGeometry = moved->geometry();
    // Records every statement SaveDesign runs; only the DELETEs are checked.
    StatementRecorder rec(FSDM->DB);
    d->SaveDesign();
    QStringList deletes;
    for (const QString& s : rec.statements)
        if (s.startsWith(QLatin1String("DELETE FROM FORMDETAY")))
            deletes << s;
    // Exactly one DELETE may run, naming just the two removed controls, and its text must match
    // exactly, including the trailing space. Kept and new controls must not be deleted.
    QCOMPARE(deletes,
             QStringList{QStringLiteral("DELETE FROM FORMDETAY WHERE FORMADI='FMisafir' AND "
                                        "OBJEADI IN ('BitBtn1','cxDBMemo1') ")});
    // After a save the designer must report no pending changes.
    QVERIFY(!d->hasChanges());
    closeGuests();

    // A fresh instance rebuilds exactly that.
    form = openGuests();
    QVERIFY(form);
    QVERIFY(!form->findChild<QWidget*>(QStringLiteral("BitBtn1")));
    QVERIFY(!form->findChild<QWidget*>(QStringLiteral("cxDBMemo1")));
    auto* rebuilt = form->findChild<TDBEdit*>(QStringLiteral("cxDBTextEdit1"));
    QVERIFY(rebuilt);
    QCOMPARE(rebuilt->parentWidget(), form->recordPanel());
    QCOMPARE(rebuilt->pos(), QPoint(200, 400));
    QCOMPARE(rebuilt->dataSource(), form->masterSource());
    QCOMPARE(rebuilt->dataField(), QStringLiteral("AD"));
    // Moves to the first record ('Ali'), so the editor text is compared against a known current
    // row.
    form->master()->first();
    QCOMPARE(rebuilt->text(), form->master()->fieldByName(QStringLiteral("AD"))->asString());
    auto* note = form->findChild<QLabel*>(QStringLiteral("cxLabel1"));
    QVERIFY(note);
    QCOMPARE(note->text(), QStringLiteral("Not : ğüşiöç"));
    QWidget* movedAgain = note;
    QVERIFY(movedAgain);
    QCOMPARE(movedAgain->geometry(), movedGeometry);
    // The form was saved while not maximised. maximisedFormKeepsSize expects 2 after maximising,
    // in contrast to the 1 here.
    QCOMPARE(scalar(FSDM->DB, QStringLiteral("SELECT WSTATE FROM FORMLAR WHERE FORMADI='FMisafir'"))
                 .toInt(),
             1);
    // No error may have been shown at any point in the three sessions.
    QVERIFY(m_ui->texts(QStringLiteral("error")).isEmpty());
}

void TstDesigner::rowsLoadOnTheOtherEngine_data()
{
    QTest::addColumn<SqlEngine>("from");
    QTest::addColumn<SqlEngine>("to");
    QTest::newRow("sqlite to postgresql") << SqlEngine::SQLite << SqlEngine::PostgreSQL;
    QTest::newRow("postgresql to sqlite") << SqlEngine::PostgreSQL << SqlEngine::SQLite;
}

void TstDesigner::rowsLoadOnTheOtherEngine()
{
    QFETCH(SqlEngine, from);
    QFETCH(SqlEngine, to);
    // Both rows need PostgreSQL, so the whole test is gated without an engine check.
    KJX_REQUIRE_PG_OR_SKIP();
    QVERIFY(start(from));
    TFStdDev* form = openGuests();
    QVERIFY(form);
    TOrvanixDesigner* d = form->designer();
    d->StartDesign(false);
    // True adds a caption label, which takes the name cxLabel1 that the script below writes to.
    QVERIFY(
        d->dropField(form->masterSource(), QStringLiteral("DOGUMTARIHI"), QPoint(120, 300), true));
    QWidget* button =
        d->insertControl(QStringLiteral("TBitBtn"), form->recordPanel(), QPoint(16, 360));
    QVERIFY(button);
    d->setScriptSource(QStringLiteral("procedure BitBtn1Click(Sender: TObject);\nbegin\n"
                                      "  cxLabel1.Text := 'Tıklandı';\nend;\n"));
    // Each binding is "component,event,routine".
    d->setScriptEvents({QStringLiteral("BitBtn1,OnClick,BitBtn1Click")});
    d->SaveDesign();
    const QList<QVariantMap> rows = storedRows();
    // Three rows: the date edit, its caption label and the button.
    QCOMPARE(rows.size(), 3);
    // The script and bindings are kept as QVariants and written back unchanged through bound
    // parameters on the other engine.
    const QVariant script = scalar(FSDM->DB, QStringLiteral("SELECT FSCRIPT FROM FORMLAR WHERE "
                                                            "FORMADI='FMisafir'"));
    const QVariant events = scalar(FSDM->DB, QStringLiteral("SELECT SCRIPTEVENTS FROM FORMLAR "
                                                            "WHERE FORMADI='FMisafir'"));
    closeGuests();

    // The other engine gets the same rows, as stored.
    QVERIFY(start(to));
    // The form registers itself on its first open.
    closeGuests();
    // The open and close register the form, so the FORMLAR UPDATE further down finds a row.
    QVERIFY(openGuests());
    closeGuests();
    // Each row is inserted column by column with placeholders. Keys and values come from the same
    // map iteration, so every "?" lines up with its column. The values keep the types the first
    // engine returned, so the second engine must accept them as they are.
    for (const QVariantMap& r : rows) {
        QStringList cols, marks;
        QVariantList values;
        for (auto it = r.begin(); it != r.end(); ++it) {
            cols << it.key();
            marks << QStringLiteral("?");
            values << it.value();
        }
        QSqlQuery q = FSDM->DB->newQuery();
        // On failure, the engine's own error text is printed.
        QVERIFY2(FSDM->DB->exec(q,
                                QStringLiteral("INSERT INTO FORMDETAY (%1) VALUES (%2)")
                                    .arg(cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                                values),
                 qPrintable(FSDM->DB->errorText(q.lastError())));
    }
    QSqlQuery q = FSDM->DB->newQuery();
    QVERIFY(FSDM->DB->exec(
        q, QStringLiteral("UPDATE FORMLAR SET FSCRIPT=?, SCRIPTEVENTS=? WHERE FORMADI='FMisafir'"),
        {script, events}));

    // This instance is built only from the copied rows and script.
    form = openGuests();
    QVERIFY(form);
    auto* date = form->findChild<TDBDateEdit*>(QStringLiteral("cxDBDateEdit1"));
    QVERIFY(date);
    QCOMPARE(date->pos(), QPoint(120, 300));
    QCOMPARE(date->dataField(), QStringLiteral("DOGUMTARIHI"));
    auto* label = form->findChild<QLabel*>(QStringLiteral("cxLabel1"));
    QVERIFY(label);
    // right() + 1 is x + width, so the caption ends exactly at the date edit's left edge of 120. A
    // caption 60 wide would start at 60.
    QCOMPARE(label->geometry().right() + 1, 120);
    auto* btn = form->findChild<QPushButton*>(QStringLiteral("BitBtn1"));
    QVERIFY(btn);
    // The click runs the bound routine, which shows that the script and its binding survived the
    // copy.
    btn->click();
    QCOMPARE(label->text(), QStringLiteral("Tıklandı"));
}

// Each row stores one malformed FORMDETAY row next to a good label. The row gives whether a widget
// of that name should exist, its parent's name, the geometry it should end up with, and whether an
// error message must appear.
void TstDesigner::badRows_data()
{
    QTest::addColumn<QString>("cls");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QVariantList>("geometry"); // top, left, height, width (null: none)
    QTest::addColumn<bool>("twice");            // the row is stored twice, once 100 lower
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("parentName");
    QTest::addColumn<QRect>("expected");
    QTest::addColumn<bool>("error");
    // Stored as top 10, left 20, height 21, width 121, which is QRect(20, 10, 121, 21) as x, y, w,
    // h.
    const QVariantList plain = {10, 20, 21, 121};
    const QVariant null;
    // An unknown class creates nothing and shows no error.
    QTest::newRow("unknown class")
        << "TcxDBFancyEdit"
        << "Fancy1"
        << "Panel3" << plain << false << false << QString() << QRect() << false;
    QTest::newRow("empty class") << ""
                                 << "NoClass1"
                                 << "Panel3" << plain << false << false << QString() << QRect()
                                 << false;
    // An unknown parent, like a row that names itself as parent, falls back to the form itself and
    // keeps its geometry.
    QTest::newRow("missing parent")
        << "TcxDBTextEdit"
        << "Orphan1"
        << "PanelGone" << plain << false << true << "FMisafir" << QRect(20, 10, 121, 21) << false;
    QTest::newRow("parent is itself")
        << "TcxDBTextEdit"
        << "Self1"
        << "Self1" << plain << false << true << "FMisafir" << QRect(20, 10, 121, 21) << false;
    // Out-of-range values are clamped. Left 999999 becomes x 10000, top -999999 becomes y -10000,
    // and height -5 and width 0 both become 1.
    QTest::newRow("absurd geometry") << "TcxDBTextEdit"
                                     << "Huge1"
                                     << "Panel3" << QVariantList{-999999, 999999, -5, 0} << false
                                     << true << "Panel3" << QRect(10000, -10000, 1, 1) << false;
    // With all four columns NULL, the control lands at the origin and is 121 by 21.
    QTest::newRow("no geometry") << "TcxDBTextEdit"
                                 << "Bare1"
                                 << "Panel3" << QVariantList{null, null, null, null} << false
                                 << true << "Panel3" << QRect(0, 0, 121, 21) << false;
    // Two rows with one name produce a single widget, and it carries the second row's top of 110.
    QTest::newRow("duplicate name")
        << "TcxDBTextEdit"
        << "Twin1"
        << "Panel3" << plain << true << true << "Panel3" << QRect(20, 110, 121, 21) << false;
    // A control named like the dataset tDBG is not built, and an error is shown.
    QTest::newRow("name of a dataset")
        << "TcxDBTextEdit"
        << "tDBG"
        << "Panel3" << plain << false << false << QString() << QRect() << true;
}

// A bad row must not stop the form: the good label loads under the record panel and the master
// dataset opens, whatever happened to the bad row.
void TstDesigner::badRows()
{
    QFETCH(QString, cls);
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QVariantList, geometry);
    QFETCH(bool, twice);
    QFETCH(bool, exists);
    QFETCH(QString, parentName);
    QFETCH(QRect, expected);
    QFETCH(bool, error);
    QVERIFY(start(SqlEngine::SQLite));
    // Every bad row is bound to field AD of dsDBG.
    storeRow({name, cls, parent, QStringLiteral("AD"), QStringLiteral("dsDBG"), geometry.value(0),
              geometry.value(1), geometry.value(2), geometry.value(3)},
             1);
    if (twice)
        storeRow({name, cls, parent, QStringLiteral("AD"), QStringLiteral("dsDBG"),
                  geometry.value(0).toInt() + 100, geometry.value(1), geometry.value(2),
                  geometry.value(3)},
                 2);
    // Id 3, so it never collides with the bad rows' ids 1 and 2.
    storeRow({QStringLiteral("Good1"), QStringLiteral("TcxLabel"), QStringLiteral("Panel3"),
              QString(), QString(), 5, 5, 17, 60},
             3);
    TFStdDev* form = openGuests();
    QVERIFY(form);
    // The rest of the form loads.
    QWidget* good = form->findChild<QLabel*>(QStringLiteral("Good1"));
    QVERIFY(good);
    // Panel3 resolves to the record panel.
    QCOMPARE(good->parentWidget(), form->recordPanel());
    QVERIFY(form->master()->active());
    QCOMPARE(m_ui->texts(QStringLiteral("error")).isEmpty(), !error);
    // findChildren by name also counts duplicates, so the "duplicate name" row must yield exactly
    // one.
    const QList<QWidget*> found = form->findChildren<QWidget*>(name);
    if (!exists) {
        QVERIFY(found.isEmpty());
        // tDBG must still resolve to the TDDSet, so the rejected row did not take over the
        // dataset's name.
        QVERIFY(form->findChild<TDDSet*>(QStringLiteral("tDBG")));
        return;
    }
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first()->parentWidget()->objectName(), parentName);
    QCOMPARE(found.first()->geometry(), expected);
}

void TstDesigner::boundRoutineChangesField_data()
{
    addEngineRows();
}

// Runs a stored script whose form event sets the label on opening and whose button routine writes
// into the master dataset, then checks that the value reaches the database.
void TstDesigner::boundRoutineChangesField()
{
    QFETCH(SqlEngine, engine);
    if (engine == SqlEngine::PostgreSQL)
        KJX_REQUIRE_PG_OR_SKIP();
    QVERIFY(start(engine));
    QVERIFY(storeButtonLabelAndScript(
        QStringLiteral("procedure onFormBeforeShow;\nbegin\n  cxLabel1.Text := 'Hazır';\nend;\n\n"
                       "procedure BitBtn1Click(Sender: TObject);\nbegin\n"
                       "  tDBG.FieldByName('AD').AsString := Sender.Name + ' ğü';\nend;\n"),
        QStringLiteral("BitBtn1,OnClick,BitBtn1Click\r\n")));
    TFStdDev* form = openGuests();
    QVERIFY(form);
    // onFormBeforeShow runs while the form opens without any binding line. The label is not
    // null-checked, so a missing label crashes here.
    QCOMPARE(form->findChild<QLabel*>(QStringLiteral("cxLabel1"))->text(), QStringLiteral("Hazır"));
    form->master()->first();
    // Triggering AYenile on the first record leaves the master dataset in Edit, which is the state
    // the script writes into.
    form->trigger(QStringLiteral("AYenile"));
    QCOMPARE(form->master()->state(), TDDSet::State::Edit);
    auto* button = form->findChild<QPushButton*>(QStringLiteral("BitBtn1"));
    QVERIFY(button);
    // Sender is the button, so AD becomes "BitBtn1 ğü".
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(form->master()->fieldByName(QStringLiteral("AD"))->asString(),
             QStringLiteral("BitBtn1 ğü"));
    // AKaydet saves the row. The SELECT on MID 1 confirms that the record made current by first()
    // is the one that changed.
    form->trigger(QStringLiteral("AKaydet"));
    QCOMPARE(scalar(FSDM->DB, QStringLiteral("SELECT AD FROM MISAFIR WHERE MID=1")).toString(),
             QStringLiteral("BitBtn1 ğü"));
    QVERIFY(m_ui->texts(QStringLiteral("error")).isEmpty());
}

// A script that does not compile shows an error and binds nothing. A faulty binding line is
// skipped quietly, and the valid line after it still binds the click.
void TstDesigner::brokenScriptLeavesFormLoaded_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("events");
    QTest::addColumn<bool>("errorShown");
    QTest::addColumn<bool>("clickWorks");
    const QString good = QStringLiteral(
        "procedure BitBtn1Click(Sender: TObject);\nbegin\n  cxLabel1.Text := 'Tamam';\nend;\n");
    QTest::newRow("does not compile")
        << QStringLiteral("procedure BitBtn1Click(Sender: TObject);\nbegin\n  cxLabel1.Text := ;\n")
        << "BitBtn1,OnClick,BitBtn1Click" << true << false;
    QTest::newRow("no such component")
        << good << "Nobody1,OnClick,BitBtn1Click\nBitBtn1,OnClick,BitBtn1Click" << false << true;
    QTest::newRow("no such routine")
        << good << "BitBtn1,OnEnter,NoRoutine\nBitBtn1,OnClick,BitBtn1Click" << false << true;
    // Lines with two parts and with four parts are both ignored.
    QTest::newRow("not three parts")
        << good << "BitBtn1,OnClick\nBitBtn1,OnClick,BitBtn1Click,x\nBitBtn1,OnClick,BitBtn1Click"
        << false << true;
    QTest::newRow("unknown event") << good
                                   << "BitBtn1,OnWobble,BitBtn1Click\nBitBtn1,OnClick,"
                                      "BitBtn1Click"
                                   << false << true;
}

void TstDesigner::brokenScriptLeavesFormLoaded()
{
    QFETCH(QString, script);
    QFETCH(QString, events);
    QFETCH(bool, errorShown);
    QFETCH(bool, clickWorks);
    QVERIFY(start(SqlEngine::SQLite));
    QVERIFY(storeButtonLabelAndScript(script, events));
    TFStdDev* form = openGuests();
    QVERIFY(form);
    QCOMPARE(!m_ui->texts(QStringLiteral("error")).isEmpty(), errorShown);
    auto* button = form->findChild<QPushButton*>(QStringLiteral("BitBtn1"));
    auto* label = form->findChild<QLabel*>(QStringLiteral("cxLabel1"));
    QVERIFY(button && label);
    QVERIFY(form->master()->active());
    // The label is reset before the click, so the comparison shows only whether the click itself
    // ran the routine.
    label->setText(QStringLiteral("-"));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(label->text(), clickWorks ? QStringLiteral("Tamam") : QStringLiteral("-"));
}

// The routine name fills the looping procedure. Form events need no binding line, while the
// control case binds cxLabel1's OnClick to Dongu and clicks the label.
void TstDesigner::endlessFormEventStops_data()
{
    QTest::addColumn<QString>("routine");
    QTest::addColumn<QString>("events");
    QTest::addColumn<QString>("clickOn");
    const QString label = QStringLiteral("cxLabel1,OnClick,Dongu\r\n");
    QTest::newRow("onFormBeforeShow") << "onFormBeforeShow"
                                      << ""
                                      << "";
    QTest::newRow("onFormAfterShow") << "onFormAfterShow"
                                     << ""
                                     << "";
    QTest::newRow("a control's event") << "Dongu" << label << "cxLabel1";
}

void TstDesigner::endlessFormEventStops()
{
    QFETCH(QString, routine);
    QFETCH(QString, events);
    QFETCH(QString, clickOn);
    QVERIFY(start(SqlEngine::SQLite));
    // The 0.3 s limit is written before the form opens, and the expected message below quotes it.
    WriteSetting(QStringLiteral("Tasarim"), QStringLiteral("Form Olay Scripti Zaman Siniri (sn)"),
                 QStringLiteral("0.3"));
    // %1 becomes the routine whose body never ends; BitBtn1Click is a normal routine used to check
    // the form afterwards.
    const QString script =
        QStringLiteral("procedure %1;\nbegin\n  while true do begin end;\nend;\n\n"
                       "procedure BitBtn1Click(Sender: TObject);\nbegin\n"
                       "  cxLabel1.Text := 'Tamam';\nend;\n")
            .arg(routine);
    // The button binding is appended after any other binding, so it is always present.
    QVERIFY(storeButtonLabelAndScript(script,
                                      events + QStringLiteral("BitBtn1,OnClick,BitBtn1Click\r\n")));
    TickingLine line;
    TFStdDev* form = openGuests();
    QVERIFY(form);
    auto* label = form->findChild<QLabel*>(QStringLiteral("cxLabel1"));
    QVERIFY(label);
    if (!clickOn.isEmpty())
        QTest::mouseClick(form->findChild<QWidget*>(clickOn), Qt::LeftButton);
    // line.stop() must return above zero.
    QVERIFY(line.stop() > 0);
    // Every shown text of any kind is searched for the message naming the form, the routine and
    // the limit; the full list is printed on failure.
    const QString stopped = QStringLiteral("FMisafir.%1: the script ran longer than 0.3 s and "
                                           "was stopped")
                                .arg(routine);
    QStringList shown;
    for (const ScriptedUi::Shown& s : std::as_const(m_ui->shown))
        shown << s.text;
    QVERIFY2(shown.join(QLatin1Char('\n')).contains(stopped), qPrintable(shown.join('\n')));
    // The form is still in working order.
    QVERIFY(form->master()->active());
    // The stopped routine must neither close nor replace the open instance.
    QVERIFY(FindOpenForm(QStringLiteral("FMisafir")) == form);
    label->setText(QStringLiteral("-"));
    // Scripts still run after a routine has been stopped.
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("BitBtn1")), Qt::LeftButton);
    QCOMPARE(label->text(), QStringLiteral("Tamam"));
}

void TstDesigner::lookupListFromStoredSql_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("listed");
    // Only a single statement that only reads is listed, and the keyword check ignores case.
    QTest::newRow("query") << "SELECT MID, AD FROM MISAFIR ORDER BY MID" << true;
    QTest::newRow("lower-case query") << "select MID, AD from MISAFIR order by MID" << true;
    QTest::newRow("not a query") << "DELETE FROM MISAFIR" << false;
    QTest::newRow("second statement")
        << "SELECT MID, AD FROM MISAFIR; DELETE FROM MISAFIR" << false;
    // Reads as a query to the text check; the engine refuses the write.
    QTest::newRow("write behind a common table expression")
        << "WITH X AS (SELECT 1 AS A) DELETE FROM MISAFIR" << false;
}

void TstDesigner::lookupListFromStoredSql()
{
    QFETCH(QString, sql);
    QFETCH(bool, listed);
    QVERIFY(start(SqlEngine::SQLite));
    storeRow({QStringLiteral("cxDBLookupComboBox1"), QStringLiteral("TcxDBLookupComboBox"),
              QStringLiteral("Panel3"), QStringLiteral("MID"), QStringLiteral("dsDBG"), 300, 10, 21,
              121},
             1);
    // No WHERE is needed because storeRow put the only row in the table. LVERIKAYNAGI is set to
    // 'dsGone', so the list checks below pass only through the stored SQL.
    execOrFail(FSDM->DB, QStringLiteral("UPDATE FORMDETAY SET LTABLOSQL=%1, LLISTEALANI='AD', "
                                        "LKEYALANI='MID', LVERIKAYNAGI='dsGone'")
                             .arg(QuoteSql(sql)));
    TFStdDev* form = openGuests();
    QVERIFY(form);
    auto* lookup = form->findChild<TDBLookupComboBox*>(QStringLiteral("cxDBLookupComboBox1"));
    QVERIFY(lookup);
    // Stored text that is no query is not run on opening the form; the
    // form says why the list is missing.
    QCOMPARE(scalar(FSDM->DB, QStringLiteral("SELECT COUNT(*) FROM MISAFIR")).toInt(), 2);
    // A list source exists only when the stored SQL was accepted.
    QCOMPARE(lookup->listSource() != nullptr, listed);
    bool told = false;
    for (const QString& t : m_ui->texts(QStringLiteral("error")))
        told |= t.startsWith(QStringLiteral("Sadece okuyan tek bir SELECT sorgusu"));
    QCOMPARE(told, !listed);
    if (!listed)
        return;
    QCOMPARE(lookup->listField(), QStringLiteral("AD"));
    QCOMPARE(lookup->keyField(), QStringLiteral("MID"));
    QStringList items;
    for (int i = 0; i < lookup->count(); ++i)
        items << lookup->itemText(i);
    // Both seeded guests must appear; the items are printed on failure.
    QVERIFY2(items.contains(QStringLiteral("Ali")) && items.contains(QStringLiteral("Ayşe")),
             qPrintable(items.join(QLatin1Char('|'))));
}

// "Çalıştır" of a new data source shows the rows of a query, and refuses
// with the reason what would change data.
void TstDesigner::newDataSourcePreviewOnlyReads_data()
{
    // rows is the number of rows the preview should show, or -1 when it must refuse and leave the
    // view without a model.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("rows");
    QTest::newRow("query") << "SELECT MID, AD FROM MISAFIR" << 2;
    QTest::newRow("lower-case query") << "select MID, AD from MISAFIR" << 2;
    QTest::newRow("delete") << "DELETE FROM MISAFIR" << -1;
    QTest::newRow("write behind a common table expression")
        << "WITH X AS (SELECT 1 AS A) DELETE FROM MISAFIR" << -1;
}

void TstDesigner::newDataSourcePreviewOnlyReads()
{
    QFETCH(QString, sql);
    QFETCH(int, rows);
    QVERIFY(start(SqlEngine::SQLite));
    // The dialog is created directly, without a form or designer.
    TfrmNewDataSource dialog;
    dialog.setSql(sql);
    QPushButton* run = nullptr;
    // The button is found by its caption; if several match, the last one wins.
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Çalıştır"))
            run = b;
    QVERIFY(run);
    QTest::mouseClick(run, Qt::LeftButton);
    auto* view = dialog.findChild<QTableView*>();
    QVERIFY(view);
    // -1 stands for "no model", which matches the data rows that expect refusal.
    QCOMPARE(view->model() ? view->model()->rowCount() : -1, rows);
    // The DELETE variants must leave both guests in place.
    QCOMPARE(scalar(FSDM->DB, QStringLiteral("SELECT COUNT(*) FROM MISAFIR")).toInt(), 2);
    bool told = false;
    for (const QString& t : m_ui->texts(QStringLiteral("error")))
        told |= t.startsWith(QStringLiteral("Sadece okuyan tek bir SELECT sorgusu"));
    QCOMPARE(told, rows < 0);
}

// Each case runs on both engines. Type codes 0 to 4 are text, integer, float, date and memo, as
// the tags say. Names may use letters, including Turkish ones, and digits, but must not start with
// a digit. Quotes, spaces, brackets and empty names are refused.
void TstDesigner::newFieldName_data()
{
    QTest::addColumn<SqlEngine>("engine");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("accepted");
    struct Case
    {
        const char* tag;
        const char* name;
        int type;
        bool accepted;
    };
    const Case cases[] = {
        {"text", "EKNOT", 0, true},
        {"Turkish letters", "DOĞUMYERİ2", 0, true},
        {"integer", "PUAN", 1, true},
        {"float", "INDIRIM", 2, true},
        {"date", "SONARAMA", 3, true},
        {"memo", "ACIKLAMA2", 4, true},
        {"quote", "AD'; DROP TABLE MISAFIR; --", 0, false},
        {"blank", "IKI KELIME", 0, false},
        {"bracket", "X] INT; DROP TABLE MISAFIR; --", 0, false},
        {"double quote", "X\" INT", 0, false},
        {"leading digit", "1ALAN", 0, false},
        {"empty", "", 0, false},
    };
    // Tags read like "sqlite text" or "postgresql quote".
    for (SqlEngine e : {SqlEngine::SQLite, SqlEngine::PostgreSQL})
        for (const Case& c : cases)
            QTest::addRow("%s %s", engineName(e), c.tag)
                << e << QString::fromUtf8(c.name) << c.type << c.accepted;
}

void TstDesigner::newFieldName()
{
    QFETCH(SqlEngine, engine);
    QFETCH(QString, name);
    QFETCH(int, type);
    QFETCH(bool, accepted);
    if (engine == SqlEngine::PostgreSQL)
        KJX_REQUIRE_PG_OR_SKIP();
    QVERIFY(start(engine));
    TFStdDev* form = openGuests();
    QVERIFY(form);
    TOrvanixDesigner* d = form->designer();
    bool refused = false;
    try {
        // A refusal must come as a KjxError; accepted names must not throw.
        d->addNewField(form->masterSource(), name, type);
    } catch (const KjxError&) {
        refused = true;
    }
    QCOMPARE(refused, !accepted);
    // The guests are all still there.
    QCOMPARE(scalar(FSDM->DB, QStringLiteral("SELECT COUNT(*) FROM MISAFIR")).toInt(), 2);
    if (!accepted)
        return;
    // An added field must leave the master dataset open, with the new field in it.
    QVERIFY(form->master()->active());
    TField* f = form->master()->findField(name);
    QVERIFY(f);
    form->master()->first();
    form->master()->edit();
    // Text and memo get "ğüş", the date gets 4 March 2026 at midnight, and integer and float get
    // 7.
    const QVariant value = type == 0 || type == 4 ? QVariant(QStringLiteral("ğüş"))
                           : type == 3 ? QVariant(QDateTime(QDate(2026, 3, 4), QTime(0, 0)))
                                       : QVariant(7);
    f->setValue(value);
    form->master()->post();
    const QString sql = QStringLiteral("SELECT [%1] FROM MISAFIR WHERE MID=1").arg(name);
    const QVariant stored = scalar(FSDM->DB, sql);
    // Only the date part is compared, because the engines can return the stored value with
    // different time types.
    if (type == 3)
        QCOMPARE(stored.toDateTime().date(), QDate(2026, 3, 4));
    else
        QCOMPARE(stored.toString(), value.toString());
}

void TstDesigner::droppedDateFieldWithCaption()
{
    QVERIFY(start(SqlEngine::SQLite));
    TFStdDev* form = openGuests();
    QVERIFY(form);
    TOrvanixDesigner* d = form->designer();
    // AFormDizayn switches the form into design mode.
    form->trigger(QStringLiteral("AFormDizayn"));
    QVERIFY(d->IsDesigning());
    d->toolForm()->command(QStringLiteral("Shows Field List"))->trigger();
    TFFieldList* list = d->fieldList();
    QVERIFY(list && list->isVisible());
    QCOMPARE(list->windowTitle(), QStringLiteral("Alan Listesi"));
    // The search hides what does not match.
    list->findChild<QLineEdit*>(QStringLiteral("edAra"))->setText(QStringLiteral("tarih"));
    // The master dataset's fields sit under the first top-level item.
    QTreeWidgetItem* group = list->tree()->topLevelItem(0);
    QVERIFY(group);
    QTreeWidgetItem* dateItem = nullptr;
    for (int i = 0; i < group->childCount(); ++i) {
        QTreeWidgetItem* it = group->child(i);
        QCOMPARE(it->isHidden(), !it->text(0).contains(QStringLiteral("TARIH")));
        if (it->text(0) == QLatin1String("DOGUMTARIHI"))
            dateItem = it;
    }
    QVERIFY(dateItem);
    // Captions are switched on, so the drop below also makes a label.
    list->findChild<QCheckBox*>(QStringLiteral("cbBasliklar"))->setChecked(true);
    // The drag's data, dropped on the designed page.
    std::unique_ptr<QMimeData> mime(list->tree()->mimeData({dateItem}));
    QVERIFY(mime);
    QWidget* overlay = d->FormDesigner()->overlay();
    QVERIFY(overlay);
    const QPoint at(260, 320);
    // As in a real drag, the overlay must accept the enter event before the drop.
    QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(overlay, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(overlay, &drop);
    QVERIFY(drop.isAccepted());
    auto* date = form->findChild<TDBDateEdit*>(QStringLiteral("cxDBDateEdit1"));
    QVERIFY(date);
    // The date edit lands exactly at the drop point.
    QCOMPARE(date->pos(), at);
    QCOMPARE(date->dataField(), QStringLiteral("DOGUMTARIHI"));
    auto* caption = form->findChild<QLabel*>(QStringLiteral("cxLabel1"));
    QVERIFY(caption);
    QCOMPARE(caption->text(), QStringLiteral("DOGUMTARIHI"));
    // The caption ends flush at x 260, left of the field.
    QCOMPARE(caption->geometry().right() + 1, at.x());
    // A field type that gets no control: nothing is made.
    QVERIFY(!d->dropField(form->masterSource(), QStringLiteral("NOSUCHFIELD"), at, false));
}

// Maximising must be recorded as WSTATE 2 without overwriting the stored 640 by 480 with the
// maximised size.
void TstDesigner::maximisedFormKeepsSize()
{
    QVERIFY(start(SqlEngine::SQLite));
    TFStdDev* form = openGuests();
    QVERIFY(form);
    // The size is changed in the database after the form has opened, so the check shows that
    // SaveDesign does not write the on-screen size back.
    execOrFail(FSDM->DB, QStringLiteral("UPDATE FORMLAR SET WIDTH=640, HEIGHT=480 WHERE "
                                        "FORMADI='FMisafir'"));
    form->showMaximized();
    // QTRY_VERIFY waits, because a window can become maximised only after the window system has
    // handled the request.
    QTRY_VERIFY(form->isMaximized());
    form->designer()->SaveDesign();
    QCOMPARE(scalar(FSDM->DB, QStringLiteral("SELECT WSTATE FROM FORMLAR WHERE FORMADI='FMisafir'"))
                 .toInt(),
             2);
    QCOMPARE(scalar(FSDM->DB, QStringLiteral("SELECT WIDTH FROM FORMLAR WHERE FORMADI='FMisafir'"))
                 .toInt(),
             640);
    QCOMPARE(scalar(FSDM->DB, QStringLiteral("SELECT HEIGHT FROM FORMLAR WHERE FORMADI='FMisafir'"))
                 .toInt(),
             480);
}

// Design is refused at two levels: per form through FORMLAR.TASARIMAKTIF, and for the whole
// installation through a setting. Each refusal shows its own message.
void TstDesigner::designActionRules()
{
    QVERIFY(start(SqlEngine::SQLite));
    // Design switched off for the form.
    QVERIFY(openGuests());
    closeGuests();
    execOrFail(FSDM->DB,
               QStringLiteral("UPDATE FORMLAR SET TASARIMAKTIF=0 WHERE FORMADI='FMisafir'"));
    TFStdDev* form = openGuests();
    QVERIFY(form);
    form->trigger(QStringLiteral("AFormDizayn"));
    QVERIFY(!form->designer()->IsDesigning());
    // Exactly one message of kind "form" is shown.
    QCOMPARE(m_ui->texts(QStringLiteral("form")),
             QStringList{QStringLiteral("Bu Form İçin Tasarim Aktif Değil !")});
    closeGuests();
    // Design switched off for the installation.
    execOrFail(FSDM->DB,
               QStringLiteral("UPDATE FORMLAR SET TASARIMAKTIF=1 WHERE FORMADI='FMisafir'"));
    WriteSetting(QStringLiteral("Tasarim"), QStringLiteral("Form Tasarimi Aktif"),
                 QStringLiteral("0"));
    form = openGuests();
    QVERIFY(form);
    // Messages from the first part are cleared, so only the second attempt's messages are checked.
    m_ui->shown.clear();
    form->trigger(QStringLiteral("AFormDizayn"));
    QVERIFY(!form->designer()->IsDesigning());
    QVERIFY(m_ui->texts(QStringLiteral("error"))
                .contains(QStringLiteral("Konfigürasyon Tablosunda Form Tasarimi Aktif Değil")));
}

// Designs end to end through the palette, the overlay, the inspector and the script IDE, answers
// the close question, and checks that a reopened form shows the result.
void TstDesigner::designingThroughTheWidgets()
{
    QVERIFY(start(SqlEngine::SQLite));
    TFStdDev* form = openGuests();
    QVERIFY(form);
    // The form is enlarged, so the overlay covers the points near (400, 400) used below.
    form->resize(900, 700);
    form->trigger(QStringLiteral("AFormDizayn"));
    TOrvanixDesigner* d = form->designer();
    QVERIFY(d->IsDesigning());
    // Entering design mode switches to the page named "TSR".
    QCOMPARE(form->pages()->currentWidget()->objectName(), QStringLiteral("TSR"));
    // The generated editors keep their height beside the designed page.
    QWidget* generated = form->findChild<QWidget*>(QStringLiteral("ESOYAD"));
    QVERIFY(generated);
    // This form has no stored design, so the generated editors are present; their height must stay
    // at sizeHint.
    QCOMPARE(generated->height(), generated->sizeHint().height());
    TFToolForm* tool = d->toolForm();
    QVERIFY(tool->isVisible());
    QCOMPARE(tool->windowTitle(), QStringLiteral("Orvanix Form Designer"));
    QCOMPARE(d->inspector()->windowTitle(), QStringLiteral("Object Inspector"));
    QWidget* overlay = d->FormDesigner()->overlay();
    QVERIFY(overlay && overlay->isVisible());

    // Palette: a button, inserted by a click on the page.
    auto* paletteButton = tool->findChild<QAbstractButton*>(QStringLiteral("btnTBitBtn"));
    QVERIFY(paletteButton);
    // A palette button sets the class that the next click on the overlay inserts.
    paletteButton->click();
    QCOMPARE(d->FormDesigner()->insertClass(), QStringLiteral("TBitBtn"));
    // The click at (403, 405) inserts the button at (400, 400): the position snaps to the grid.
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(403, 405));
    auto* button = form->findChild<QPushButton*>(QStringLiteral("BitBtn1"));
    QVERIFY(button);
    QCOMPARE(button->pos(), QPoint(400, 400));
    // The palette button unchecks after one insert, and the new control becomes the only
    // selection.
    QVERIFY(!paletteButton->isChecked());
    QCOMPARE(d->FormDesigner()->selection(), QList<QWidget*>{button});

    // Dragging it moves it on the grid.
    QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(410, 410));
    // The move is built by hand with Qt::LeftButton in its buttons state, so the overlay sees a
    // drag with the button held.
    QMouseEvent move(QEvent::MouseMove, QPointF(450, 426), overlay->mapToGlobal(QPointF(450, 426)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(overlay, &move);
    QTest::mouseRelease(overlay, Qt::LeftButton, {}, QPoint(450, 426));
    // From press (410, 410) to release (450, 426) the offset is (40, 16), so the button moves from
    // (400, 400) to (440, 416).
    QCOMPARE(button->pos(), QPoint(440, 416));

    // The inspector edits its text; the event tab binds a routine.
    QVERIFY(d->inspector()->setValue(QStringLiteral("text"), QStringLiteral("Hesapla")));
    QCOMPARE(button->text(), QStringLiteral("Hesapla"));
    QVERIFY(d->inspector()->valueList(QStringLiteral("text")).isEmpty());

    // The script editor saves the script.
    d->toolForm()->command(QStringLiteral("Load from file"))->trigger();
    TFDebugForm* ide = d->scriptIDE();
    QVERIFY(ide->isVisible());
    QCOMPARE(ide->windowTitle(), QStringLiteral("Orvanix Designer IDE"));
    ide->ScriptMemo()->setText(QStringLiteral("procedure BitBtn1Click(Sender: TObject);\nbegin\n"
                                              "  BitBtn1.Text := 'Oldu';\nend;\n"));
    // The script must compile before the click binding refers to its routine.
    QVERIFY(ide->compileScript());
    d->setScriptEvents({QStringLiteral("BitBtn1,OnClick,BitBtn1Click")});

    // Closing asks; Cancel keeps designing, Yes saves.
    m_ui->questionAnswers.enqueue(UiServices::Answer::Cancel);
    tool->close();
    QVERIFY(d->IsDesigning());
    QVERIFY(tool->isVisible());
    m_ui->questionAnswers.enqueue(UiServices::Answer::Yes);
    tool->close();
    QVERIFY(!d->IsDesigning());
    QVERIFY(m_ui->texts(QStringLiteral("question"))
                .contains(QStringLiteral("Değişiklikleri kaydetmek istiyor musunuz ?")));
    closeGuests();

    // The reopened form must show the dragged position and the inspector text, and the click must
    // run the saved routine, which renames the button.
    form = openGuests();
    QVERIFY(form);
    button = form->findChild<QPushButton*>(QStringLiteral("BitBtn1"));
    QVERIFY(button);
    QCOMPARE(button->pos(), QPoint(440, 416));
    QCOMPARE(button->text(), QStringLiteral("Hesapla"));
    button->click();
    QCOMPARE(button->text(), QStringLiteral("Oldu"));
}

// Creates the application object and runs every test slot. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TstDesigner)
#include "tst_designer.moc"
