/*
 * Drives the form-opening functions against a fixture database and checks what each one leaves
 * behind: the dataset's filter and state during a modal run, the tab bar on the main window, the
 * messages captured by ScriptedUi, and rows in the FORMLAR registry and CONFIG settings. init
 * builds a fresh scripted UI and a main window named FMain, makes it the forms' main window and
 * logs in a group at level 7. cleanup deletes every other top-level widget before dropping that
 * window, so a form left open by one test cannot be found by the next. Modal runs are answered by
 * ModalAnswer callbacks, which inspect the form while it runs and end it with a result that the
 * test then compares.
 */
#include "DataFixture.h"
#include "DbProbe.h"
#include "FormOpeners.h"
#include "KjxError.h"
#include "LoginState.h"
#include "ModalAnswer.h"
#include "ProgramFolder.h"
#include "Rights.h"
#include "ScriptedUi.h"
#include "SettingsStore.h"
#include "SqlLiterals.h"
#include "TDDSet.h"
#include "TFSDM.h"
#include "TestDatabases.h"
#include "TestForms.h"
#include "TopLevels.h"

#include <QFile>
#include <QMainWindow>
#include <QTabBar>
#include <QtTest>

#include <memory>

// Lets SqlEngine be a data column in registryUpgradeRunsOnce_data and be read back with QFETCH.
Q_DECLARE_METATYPE(SqlEngine)

namespace {

// A database with the test table TESTK (KODU, A) holding the row X.
struct Db
{
    // Defaults to SQLite; registryUpgradeRunsOnce passes the engine of each data row instead.
    explicit Db(SqlEngine engine = SqlEngine::SQLite) : fx(engine) {}
    DataFixture fx;
    // Returns false before touching the database if the fixture is unusable. The shared module is
    // started first because both statements go through FSDM->DB, and the && skips the INSERT when
    // the CREATE fails.
    bool start()
    {
        if (!fx.ok())
            return false;
        fx.startSharedModule();
        return FSDM->DB->execCommand(
                   QStringLiteral("CREATE TABLE TESTK (KODU nvarchar(10), A int)")) &&
               FSDM->DB->execCommand(QStringLiteral("INSERT INTO TESTK (KODU,A) VALUES ('X',1)"));
    }
};

// Collects each tab's data string, which the tests treat as the form's name (for example
// FTestDialog), not its visible caption. A null host gives an empty list because the loop checks
// host first, so it can be called on FormTabHost(false) whether or not a host exists.
QStringList tabNames(QTabBar* host)
{
    QStringList out;
    for (int i = 0; host && i < host->count(); ++i)
        out << host->tabData(i).toString();
    return out;
}

} // namespace

class TstFormOpeners : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void datasetByOpenMode_data();
    void datasetByOpenMode();
    void windowFormRunsModally();
    void branchFilterFollowsUserBranch_data();
    void branchFilterFollowsUserBranch();
    void tabbedOpenTwiceBringsFormToFront();
    void tabsShowTheirFormsAndGoWithThem();
    void reopenRightAfterClose();
    void refusedOpenFreesFormAndShowsMessage_data();
    void refusedOpenFreesFormAndShowsMessage();
    void unknownClassIsNamed_data();
    void unknownClassIsNamed();
    void pickerReturnsPickedValue();
    void openByNameBuildsFromRegistry();
    void openByNameWithoutRowAsksForRegistration();
    void openByNameNewRecordNeedsRightsOff_data();
    void openByNameNewRecordNeedsRightsOff();
    void captionsCollectedOnceEach();
    void registryUpgradeRunsOnce_data();
    void registryUpgradeRunsOnce();

private:
    // Recreated for every test, so texts() only holds the messages of the running test.
    std::unique_ptr<ScriptedUi> m_ui;
    std::unique_ptr<QMainWindow> m_main;
};

void TstFormOpeners::initTestCase()
{
    registerTestForms();
}

void TstFormOpeners::init()
{
    // The UI and main window are built before any opener runs, so messages and tabs made by the
    // test land in these instances.
    m_ui = std::make_unique<ScriptedUi>();
    m_main = std::make_unique<QMainWindow>();
    m_main->setObjectName(QStringLiteral("FMain"));
    SetFormsMainWindow(m_main.get());
    m_main->show();
    // Resetting the whole LoginState first keeps fields set by an earlier test from leaking into
    // this one.
    Login() = LoginState();
    Login().rightsCode = QStringLiteral("GRP");
    // A group without USERD rows: its level decides, and 7 opens everything.
    Login().level = 7;
    Login().loggedIn = true;
}

void TstFormOpeners::cleanup()
{
    // Other windows are deleted while FMain is still registered. The forms' main window is then
    // cleared before FMain is freed, so the openers are not left pointing at a deleted window.
    DeleteTopLevelWidgetsExcept(m_main.get());
    SetFormsMainWindow(nullptr);
    m_main.reset();
    m_ui.reset();
}

// Mode 1 opens one record, -1 a new record and 0 a list. The filter seen during the run joins the
// form's own filter and the given one with " AND ", or uses whichever is non-empty: "A=1" with
// "KODU='X'" gives "A=1 AND KODU='X'". A new record runs with "1=0". A missing record switches to
// Insert and shows the message.
void TstFormOpeners::datasetByOpenMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("oldFilter");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("filterDuringRun");
    QTest::addColumn<int>("stateDuringRun");
    QTest::addColumn<bool>("missingRowMessage");
    using S = TDDSet::State;
    QTest::newRow("record found") << 1 << "A=1"
                                  << "KODU='X'"
                                  << "A=1 AND KODU='X'" << int(S::Edit) << false;
    QTest::newRow("record missing") << 1 << "A=1"
                                    << "KODU='Y'"
                                    << "A=1 AND KODU='Y'" << int(S::Insert) << true;
    // No filter (a script's FCSR(name, 1)): no dangling " AND ".
    QTest::newRow("record, no filter") << 1 << "A=1"
                                       << ""
                                       << "A=1" << int(S::Edit) << false;
    QTest::newRow("record, no old filter") << 1 << ""
                                           << "KODU='X'"
                                           << "KODU='X'" << int(S::Edit) << false;
    QTest::newRow("new record") << -1 << "A=1"
                                << ""
                                << "1=0" << int(S::Insert) << false;
    QTest::newRow("list with filter") << 0 << "A=1"
                                      << "KODU='X'"
                                      << "A=1 AND KODU='X'" << int(S::Inactive) << false;
    QTest::newRow("list without filter") << 0 << "A=1"
                                         << ""
                                         << "A=1" << int(S::Inactive) << false;
}

// The answer callback records the filter and state while the form runs modally, checks that ref
// already points at the form, and ends the run with done(7), which OpenForm must return.
void TstFormOpeners::datasetByOpenMode()
{
    QFETCH(int, mode);
    QFETCH(QString, oldFilter);
    QFETCH(QString, filter);
    QFETCH(QString, filterDuringRun);
    QFETCH(int, stateDuringRun);
    QFETCH(bool, missingRowMessage);
    Db db;
    KJX_FIXTURE_OR_SKIP(db.fx);
    QVERIFY(db.start());
    // The filter the form starts with is its own (set when it is built).
    RegisterFormClass(QStringLiteral("TFFiltered"), [oldFilter] {
        auto* f = new TFTestDialog;
        testDataSet(f)->setEFilter(oldFilter);
        return f;
    });
    QPointer<QWidget> ref;
    QString seenFilter;
    int seenState = -1;
    bool refSet = false;
    using Answer = ModalAnswer<TFTestDialog>;
    Answer answer([&](TFTestDialog* f, QStringList&) {
        seenFilter = testDataSet(f)->eFilter();
        seenState = int(testDataSet(f)->state());
        // ref matching the running form shows that OpenForm fills the reference before the modal
        // run starts.
        refSet = ref == f;
        f->done(7);
    });
    TDDSet* ds = nullptr;
    const int result = OpenForm(QStringLiteral("TFFiltered"), &ref, mode, true, filter);
    QVERIFY(answer.answered());
    QCOMPARE(result, 7);
    QVERIFY(refSet);
    // Once the run is over the reference is cleared, even though the form may not have been
    // deleted yet.
    QVERIFY(ref.isNull());
    QCOMPARE(seenFilter, filterDuringRun);
    QCOMPARE(seenState, stateDuringRun);
    QCOMPARE(m_ui->texts(QStringLiteral("form"))
                 .contains(QStringLiteral("Aradığınız kayıt olmadığından yeni kayıt açılacaktır!")),
             missingRowMessage);
    // After the modal run the dataset has its own filter back, and the form
    // is freed.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TFTestDialog*>(w))
            ds = testDataSet(f);
    // The form is still a top-level widget right after the run, which is how its dataset was
    // found; the form is expected to have its own filter back.
    QVERIFY(ds);
    QCOMPARE(ds->eFilter(), oldFilter);
    QPointer<TDDSet> gone(ds);
    // QTRY_VERIFY runs the event loop, which is needed because the form and its dataset are freed
    // later and not at once.
    QTRY_VERIFY(gone.isNull());
}

// TFStdDev is a plain window, not a dialog: OpenForm marks it with the IsModal property, waits
// until it is closed and returns the ModalResult it set, here 5.
void TstFormOpeners::windowFormRunsModally()
{
    Db db;
    KJX_FIXTURE_OR_SKIP(db.fx);
    QVERIFY(db.start());
    // A standard form is a plain window: its run ends when it closes, with
    // the result it left.
    bool markedModal = false;
    using Answer = ModalAnswer<TFStdDev>;
    Answer answer([&](TFStdDev* f, QStringList&) {
        markedModal = f->property("IsModal").toBool();
        f->setProperty("ModalResult", 5);
        f->close();
    });
    QPointer<QWidget> ref;
    QCOMPARE(OpenForm(QStringLiteral("TFStdDev"), &ref, 0, true, QString()), 5);
    QVERIFY(answer.answered());
    QVERIFY(markedModal);
    QVERIFY(ref.isNull());
    // A modal run leaves no tab host on the main window.
    QVERIFY(!FormTabHost(false));
}

// The expected text puts a '0' in front of the user's branch code, so "12" becomes SUBEID=012 and
// "7" becomes SUBEID=07. An empty branch gives " 1=1 ". The surrounding spaces are part of the
// text.
void TstFormOpeners::branchFilterFollowsUserBranch_data()
{
    QTest::addColumn<QString>("branch");
    QTest::addColumn<QString>("expected");
    QTest::newRow("branch 12") << "12"
                               << " (SUBEID=012 OR SUBEID IS NULL OR SUBEID=0) ";
    QTest::newRow("branch 7") << "7"
                              << " (SUBEID=07 OR SUBEID IS NULL OR SUBEID=0) ";
    QTest::newRow("no branch") << ""
                               << " 1=1 ";
}

void TstFormOpeners::branchFilterFollowsUserBranch()
{
    QFETCH(QString, branch);
    QFETCH(QString, expected);
    Db db;
    KJX_FIXTURE_OR_SKIP(db.fx);
    QVERIFY(db.start());
    FSDM->DB->setESUBEID(branch);
    // BranchFilterText is read only after an open, which the test relies on to turn the branch set
    // just before into filter text.
    OpenForm(QStringLiteral("TFTestDialog"), nullptr, 0, false, QString());
    QCOMPARE(BranchFilterText(), expected);
}

void TstFormOpeners::tabbedOpenTwiceBringsFormToFront()
{
    Db db;
    KJX_FIXTURE_OR_SKIP(db.fx);
    QVERIFY(db.start());
    QVERIFY(!FormTabHost(false));
    QPointer<QWidget> ref;
    // A non-modal open returns 0 and puts the form in a tab on the host PCForms, which is created
    // on demand.
    QCOMPARE(OpenForm(QStringLiteral("TFTestDialog"), &ref, 0, false, QStringLiteral("A=1")), 0);
    QVERIFY(ref);
    QTabBar* host = FormTabHost(false);
    QVERIFY(host);
    QCOMPARE(host->objectName(), QStringLiteral("PCForms"));
    QVERIFY(host->isVisible());
    // The host's height is fixed at 25.
    QCOMPARE(host->height(), 25);
    QCOMPARE(tabNames(host), QStringList{QStringLiteral("FTestDialog")});
    // The tab's data holds the form's name, while its text shows the caption.
    QCOMPARE(host->tabText(0), QStringLiteral("Test Formu"));
    // A window of its own, not a child of the main window.
    QVERIFY(ref->isWindow());
    QVERIFY(!ref->parentWidget());
    QVERIFY(ref->isVisible());

    QPointer<QWidget> first = ref;
    // The first form is minimized so the second open can be seen to restore it.
    first->showMinimized();
    QTRY_VERIFY(first->isMinimized());
    QPointer<QWidget> again;
    // Opening the same class again returns the existing form in again, restores it and adds no
    // tab.
    OpenForm(QStringLiteral("TFTestDialog"), &again, 0, false, QStringLiteral("KODU='Z'"));
    QCOMPARE(again.data(), first.data());
    QTRY_VERIFY(!first->isMinimized());
    QCOMPARE(tabNames(host), QStringList{QStringLiteral("FTestDialog")});
    // The filter is not applied a second time.
    QCOMPARE(testDataSet(first)->eFilter(), QStringLiteral("A=1"));
}

// The newest form's tab becomes current. Clicking a tab restores its form and makes that tab
// current. Closing a form deletes it and removes its tab.
void TstFormOpeners::tabsShowTheirFormsAndGoWithThem()
{
    Db db;
    KJX_FIXTURE_OR_SKIP(db.fx);
    QVERIFY(db.start());
    QPointer<QWidget> a, b;
    OpenForm(QStringLiteral("TFTestDialog"), &a, 0, false, QString());
    OpenForm(QStringLiteral("TFStdAdo"), &b, 0, false, QString());
    QTabBar* host = FormTabHost(false);
    QCOMPARE(tabNames(host),
             (QStringList{QStringLiteral("FTestDialog"), QStringLiteral("FStdAdo")}));
    QCOMPARE(host->currentIndex(), 1);

    a->showMinimized();
    QTRY_VERIFY(a->isMinimized());
    QTest::mouseClick(host, Qt::LeftButton, {}, host->tabRect(0).center());
    QTRY_VERIFY(!a->isMinimized());
    QCOMPARE(host->currentIndex(), 0);

    // Closing a form frees it and takes its tab away.
    b->close();
    QTRY_VERIFY(b.isNull());
    QCOMPARE(tabNames(host), QStringList{QStringLiteral("FTestDialog")});
    // A form freed behind the openers' back: its tab goes at the next click.
    QPointer<QWidget> c;
    OpenForm(QStringLiteral("TFStdAdo"), &c, 0, false, QString());
    QCOMPARE(host->count(), 2);
    c->hide();
    // The click is on the hidden form's own tab, and afterwards only the first form's tab is left.
    QTest::mouseClick(host, Qt::LeftButton, {}, host->tabRect(1).center());
    QCOMPARE(tabNames(host), QStringList{QStringLiteral("FTestDialog")});
}

// close() frees the form later, so it still exists when the second open runs. The opener must
// build a new form rather than return the closing one.
void TstFormOpeners::reopenRightAfterClose()
{
    Db db;
    KJX_FIXTURE_OR_SKIP(db.fx);
    QVERIFY(db.start());
    QPointer<QWidget> first, second;
    OpenForm(QStringLiteral("TFTestDialog"), &first, 0, false, QString());
    // Closed and opened again before the closed one is freed.
    first->close();
    OpenForm(QStringLiteral("TFTestDialog"), &second, 0, false, QString());
    QVERIFY(second != first);
    QTRY_VERIFY(first.isNull());
    QVERIFY(second && second->isVisible());
    // Lookup by name finds the new form, and only one tab is left after the old form has gone.
    QCOMPARE(FindOpenForm(QStringLiteral("FTestDialog")), second.data());
    QCOMPARE(tabNames(FormTabHost(false)), QStringList{QStringLiteral("FTestDialog")});
}

// The general opener's default message uses Turkish letters, while the picker and dialog openers
// use plain ASCII. When the "Ozel Yetkiniz Yok Mesajı" setting is not empty, its text replaces the
// default message.
void TstFormOpeners::refusedOpenFreesFormAndShowsMessage_data()
{
    QTest::addColumn<QString>("opener");
    QTest::addColumn<QString>("custom");
    QTest::addColumn<QString>("message");
    QTest::newRow("general") << "form"
                             << ""
                             << "YASAK Kodlu Grup veya Kullanıcının Klasik Form Formunu Açma "
                                "Yetkisi Yok";
    QTest::newRow("picker") << "picker"
                            << ""
                            << "YASAK Kodlu Grup veya Kullanicinin Klasik Form Formunu Acma "
                               "Yetkisi Yok";
    QTest::newRow("dialog") << "dialog"
                            << ""
                            << "YASAK Kodlu Grup veya Kullanicinin Klasik Form Formunu Acma "
                               "Yetkisi Yok";
    QTest::newRow("custom text") << "form"
                                 << "Bu form size kapalı"
                                 << "Bu form size kapalı";
}

// The TFStdAdo factory is swapped for one that builds TFTestClassic and records it. This proves
// the form was really built before the refusal and freed afterwards, and that the openers returned
// 0, cleared ref, showed exactly one message and added no tab.
void TstFormOpeners::refusedOpenFreesFormAndShowsMessage()
{
    QFETCH(QString, opener);
    QFETCH(QString, custom);
    QFETCH(QString, message);
    Db db;
    KJX_FIXTURE_OR_SKIP(db.fx);
    QVERIFY(db.start());
    // The group YASAK has a row for the form with no right at all.
    QVERIFY(FSDM->DB->execCommand(
        QStringLiteral("INSERT INTO USERD (KODU,FORM,LISTE,YENILE,SEC) VALUES "
                       "('YASAK','KLASIK FORM',0,0,0)")));
    Login().rightsCode = QStringLiteral("YASAK");
    WriteSetting(QStringLiteral("Sistem"), QStringLiteral("Ozel Yetkiniz Yok Mesajı"), custom);
    // Static, so the factory lambda can use it without capturing it. It is reset on every data row
    // because a static outlives the test function.
    static QPointer<QWidget> made;
    made = nullptr;
    bool built = false;
    RegisterFormClass(QStringLiteral("TFStdAdo"), [&built] {
        auto* f = new TFTestClassic;
        made = f;
        built = true;
        return f;
    });
    QPointer<QWidget> ref;
    int result = -1;
    if (opener == QLatin1String("form"))
        result = OpenForm(QStringLiteral("TFStdAdo"), &ref, 0, false, QString());
    else if (opener == QLatin1String("picker"))
        result = OpenPickerForm(QStringLiteral("TFStdAdo"), &ref, QString());
    else
        result = OpenDialogForm(QStringLiteral("TFStdAdo"), &ref, 0);
    QCOMPARE(result, 0);
    QVERIFY(ref.isNull());
    QCOMPARE(m_ui->texts(QStringLiteral("form")), QStringList{message});
    QVERIFY(tabNames(FormTabHost(false)).isEmpty());
    // The normal factories are registered again before the checks that can return early, so a
    // failing row does not leave the swapped factory in place for later tests.
    registerTestForms();
    QVERIFY(built);
    // QTRY_VERIFY waits for the refused form's deferred deletion.
    QTRY_VERIFY(made.isNull());
}

void TstFormOpeners::unknownClassIsNamed_data()
{
    QTest::addColumn<QString>("opener");
    QTest::newRow("general") << "form";
    QTest::newRow("picker") << "picker";
    QTest::newRow("dialog") << "dialog";
}

// Each opener must throw KjxError with the class name in its text; QFAIL is reached only if
// nothing was thrown.
void TstFormOpeners::unknownClassIsNamed()
{
    QFETCH(QString, opener);
    const QString name = QStringLiteral("TFHicYok");
    try {
        if (opener == QLatin1String("form"))
            OpenForm(name, nullptr, 0, false, QString());
        else if (opener == QLatin1String("picker"))
            OpenPickerForm(name, nullptr, QString());
        else
            OpenDialogForm(name, nullptr, 0);
        QFAIL("an unknown class opened");
    } catch (const KjxError& e) {
        QVERIFY2(e.text().contains(name), qPrintable(e.text()));
    }
    // No empty tab host is left on the main window.
    QVERIFY(!FormTabHost(false));
}

// The picked value starts as "eski", so a result that was never written by the picker would show.
// The callback sets "X" and ends with kPickedResult, which OpenPickerForm must return.
void TstFormOpeners::pickerReturnsPickedValue()
{
    Db db;
    KJX_FIXTURE_OR_SKIP(db.fx);
    QVERIFY(db.start());
    SetPickedValue(QStringLiteral("eski"));
    QString filterDuringRun;
    bool picker = false;
    using Answer = ModalAnswer<TFTestDialog>;
    Answer answer([&](TFTestDialog* f, QStringList&) {
        filterDuringRun = testDataSet(f)->eFilter();
        picker = f->property("IsPicker").toBool();
        SetPickedValue(QStringLiteral("X"));
        f->done(kPickedResult);
    });
    QPointer<QWidget> ref;
    QCOMPARE(OpenPickerForm(QStringLiteral("TFTestDialog"), &ref, QString()), kPickedResult);
    QVERIFY(answer.answered());
    QVERIFY(picker);
    // With an empty filter argument the picker's dataset runs with " 1=1 ", the same text
    // branchFilterFollowsUserBranch expects when no branch is set.
    QCOMPARE(filterDuringRun, QStringLiteral(" 1=1 "));
    QCOMPARE(PickedValue(), QStringLiteral("X"));
    QVERIFY(ref.isNull());
}

void TstFormOpeners::openByNameBuildsFromRegistry()
{
    Db db;
    KJX_FIXTURE_OR_SKIP(db.fx);
    QVERIFY(db.start());
    // The doubled quote stores the form name FTest'K. The row supplies the class, table, filter,
    // columns and order that the built form is checked against.
    QVERIFY(FSDM->DB->execCommand(QStringLiteral(
        "INSERT INTO FORMLAR (FORMADI,CAPTION,CLASSNAME,ETABLENAME,EFILTER,ECOLUMNS,EORDER) "
        "VALUES ('FTest''K','Test K','TFStdDev','TESTK','A=1','KODU,A','KODU')")));
    // The registry editor is not built here.
    QVERIFY_THROWS_EXCEPTION(KjxError, OpenFormByName(QStringLiteral("FTest'K ek"), 0, false));
    // The requested name keeps only the text before the space, while the message below names the
    // whole text that was given.
    QCOMPARE(RequestedFormName(), QStringLiteral("FTest'K"));
    // No registry row under the whole name given.
    QCOMPARE(
        m_ui->texts(QStringLiteral("form")),
        QStringList{QStringLiteral("Form Adını Tanımlamayı Unutmayınız! Form Adı : FTest'K ek")});
    // Cleared so messages from the failed lookup cannot reach the checks that follow.
    m_ui->clear();
    try {
        OpenFormByName(QStringLiteral("FTest'K"), 1, true);
    } catch (const KjxError& e) {
        QFAIL(qPrintable(e.text()));
    }
    QWidget* form = FindOpenForm(QStringLiteral("FTest'K"));
    QVERIFY(form);
    QVERIFY(form->inherits("TFStdDev"));
    TDDSet* ds = testDataSet(form);
    QCOMPARE(ds->eTableName(), QStringLiteral("TESTK"));
    QCOMPARE(ds->eFilter(), QStringLiteral("A=1"));
    QCOMPARE(ds->eColumns(), QStringLiteral("KODU,A"));
    QCOMPARE(ds->eOrder(), QStringLiteral("KODU"));
    // The form keeps the open mode it was given, here 1, as its OpenMode property.
    QCOMPARE(form->property("OpenMode").toInt(), 1);
    QCOMPARE(tabNames(FormTabHost(false)), QStringList{QStringLiteral("FTest'K")});
    // The same name again only brings it forward.
    OpenFormByName(QStringLiteral("FTest'K"), 0, false);
    QCOMPARE(FormTabHost(false)->count(), 1);
    // The second open shows nothing beyond the status bar.
    QCOMPARE(m_ui->beyondStatusBar(), QStringList());
}

// Without a registry row, OpenFormByName shows the reminder naming the form and then tries to open
// TFFormList, which throws because that class is not registered here.
void TstFormOpeners::openByNameWithoutRowAsksForRegistration()
{
    Db db;
    KJX_FIXTURE_OR_SKIP(db.fx);
    QVERIFY(db.start());
    // The registry editor is not registered here: the path ends with its
    // class named.
    try {
        OpenFormByName(QStringLiteral("FYok"), 0, false);
        QFAIL("the registry editor opened");
    } catch (const KjxError& e) {
        QVERIFY2(e.text().contains(QStringLiteral("TFFormList")), qPrintable(e.text()));
    }
    QCOMPARE(m_ui->texts(QStringLiteral("form")),
             QStringList{QStringLiteral("Form Adını Tanımlamayı Unutmayınız! Form Adı : FYok")});
}

void TstFormOpeners::openByNameNewRecordNeedsRightsOff_data()
{
    QTest::addColumn<bool>("enforced");
    QTest::newRow("rights enforced") << true;
    QTest::newRow("rights off") << false;
}

// Mode -1 asks for a new record. With rights enforced it is refused with a message naming the
// form, even at init's level 7. With rights off the form opens in Insert with the filter "1=0", so
// no rows are loaded.
void TstFormOpeners::openByNameNewRecordNeedsRightsOff()
{
    QFETCH(bool, enforced);
    Db db;
    KJX_FIXTURE_OR_SKIP(db.fx);
    QVERIFY(db.start());
    QVERIFY(FSDM->DB->execCommand(
        QStringLiteral("INSERT INTO FORMLAR (FORMADI,CAPTION,CLASSNAME,ETABLENAME) VALUES "
                       "('FYeni','Yeni','TFStdDev','TESTK')")));
    Login().rightsEnforced = enforced;
    OpenFormByName(QStringLiteral("FYeni"), -1, false);
    QWidget* form = FindOpenForm(QStringLiteral("FYeni"));
    if (enforced) {
        QVERIFY(!form);
        QCOMPARE(m_ui->texts(QStringLiteral("form")),
                 QStringList{QStringLiteral("FYeni Adlı Formu Açma Yetkiniz Yok")});
    } else {
        QVERIFY(form);
        QCOMPARE(testDataSet(form)->state(), TDDSet::State::Insert);
        QCOMPARE(testDataSet(form)->eFilter(), QStringLiteral("1=0"));
    }
}

// RecordFormCaption writes nothing to Users.Cfg until the "Form Adı Kaydet Modu" setting is "1".
// From then on each caption is written once, on its own line, in the order first seen. The open
// records "Test Formu", so recording it again adds nothing.
void TstFormOpeners::captionsCollectedOnceEach()
{
    Db db;
    KJX_FIXTURE_OR_SKIP(db.fx);
    QVERIFY(db.start());
    const QString file = ProgramFolder::path() + QStringLiteral("Users.Cfg");
    RecordFormCaption(QStringLiteral("Test Formu"));
    // Assumes the program folder holds no Users.Cfg when the test starts.
    QVERIFY(!QFile::exists(file));
    WriteSetting(QStringLiteral("Sistem"), QStringLiteral("Form Adı Kaydet Modu"),
                 QStringLiteral("1"));
    OpenForm(QStringLiteral("TFTestDialog"), nullptr, 0, false, QString());
    RecordFormCaption(QStringLiteral("Şifre Değiştirme"));
    RecordFormCaption(QStringLiteral("Test Formu"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(f.readAll()), QStringLiteral("Test Formu\nŞifre Değiştirme\n"));
}

// filterColumn is an SQL fragment appended to CREATE TABLE, and an empty one leaves the table
// without EFILTER. In the wide row, a 250-character column holds 200 characters, which must
// survive the upgrade unchanged.
void TstFormOpeners::registryUpgradeRunsOnce_data()
{
    QTest::addColumn<SqlEngine>("engine");
    QTest::addColumn<bool>("upgrades");
    // The older registry's filter column, and the filter it holds.
    QTest::addColumn<QString>("filterColumn");
    QTest::addColumn<QString>("storedFilter");
    QTest::newRow("postgresql") << SqlEngine::PostgreSQL << true << ", EFILTER nvarchar(50)"
                                << "A=1";
    QTest::newRow("postgresql without a filter column") << SqlEngine::PostgreSQL << true << ""
                                                        << "";
    // A wider column is not narrowed.
    QTest::newRow("postgresql wider filter column")
        << SqlEngine::PostgreSQL << true << ", EFILTER nvarchar(250)" << QString(200, 'y');
    // The desktop database is always made with the current registry.
    QTest::newRow("sqlite") << SqlEngine::SQLite << false << ", EFILTER nvarchar(50)"
                            << "A=1";
}

// For server engines the flag starts as "1". The test rebuilds FORMLAR in its older shape, sets
// the flag back to "0" and creates a TFStdDev, whose construction must upgrade the table and set
// the flag to "1". For SQLite the table and CONFIG must stay untouched.
void TstFormOpeners::registryUpgradeRunsOnce()
{
    QFETCH(SqlEngine, engine);
    QFETCH(bool, upgrades);
    QFETCH(QString, filterColumn);
    QFETCH(QString, storedFilter);
    Db db(engine);
    KJX_FIXTURE_OR_SKIP(db.fx);
    QVERIFY(db.start());
    const QString section = QStringLiteral("Guncelleme");
    const QString key = QStringLiteral("Formlar Tablosu Yenilendi");
    // A new server database has the current registry and says so.
    if (upgrades)
        QCOMPARE(ReadSetting(section, key, QStringLiteral("0")), QStringLiteral("1"));
    // An older registry: no sizes, no designer columns, a shorter filter.
    QVERIFY(FSDM->DB->execCommand(QStringLiteral("DROP TABLE FORMLAR")));
    QVERIFY(FSDM->DB->execCommand(
        QStringLiteral(
            "CREATE TABLE FORMLAR (FORMADI nvarchar(50) NOT NULL, CAPTION nvarchar(50)") +
        filterColumn + QStringLiteral(")")));
    QVERIFY(FSDM->DB->execCommand(
        QStringLiteral("INSERT INTO FORMLAR (FORMADI,CAPTION) VALUES ('FEski','Eski')")));
    if (!filterColumn.isEmpty())
        QVERIFY(FSDM->DB->execCommand(QStringLiteral("UPDATE FORMLAR SET EFILTER=") +
                                      QuoteSql(storedFilter)));
    if (upgrades)
        WriteSetting(section, key, QStringLiteral("0"));
    // The first standard form created brings it up to date.
    delete CreateFormOfClass(QStringLiteral("TFStdDev"));
    if (!upgrades) {
        QCOMPARE(column0(FSDM->DB, QStringLiteral("SELECT EFILTER FROM FORMLAR")),
                 QStringList{storedFilter});
        QVERIFY(column0(FSDM->DB, QStringLiteral("SELECT KEYNAME FROM CONFIG WHERE SECTIONSTR "
                                                 "LIKE 'Guncelleme%'"))
                    .isEmpty());
        return;
    }
    QCOMPARE(ReadSetting(section, key, QStringLiteral("0")), QStringLiteral("1"));
    // This query only succeeds if every added column exists. It also checks that the old row has
    // TASARIMAKTIF=1 and that the other new columns are NULL.
    const QStringList rows = column0(
        FSDM->DB, QStringLiteral("SELECT FORMADI FROM FORMLAR WHERE TASARIMAKTIF=1 AND WIDTH IS "
                                 "NULL AND HEIGHT IS NULL AND KAYITSAYFASIAKTIF IS NULL AND "
                                 "DETAYTABLO IS NULL AND DETAYKEY IS NULL AND MASTERKEY IS NULL "
                                 "AND FSCRIPT IS NULL AND SCRIPTEVENTS IS NULL"));
    QCOMPARE(rows, QStringList{QStringLiteral("FEski")});
    // The stored filter survives the widening of its column.
    QCOMPARE(column0(FSDM->DB, QStringLiteral("SELECT ISNULL(EFILTER,'') FROM FORMLAR")),
             QStringList{storedFilter});
    // The filter column takes 150 characters now.
    QVERIFY(FSDM->DB->execCommand(QStringLiteral("UPDATE FORMLAR SET EFILTER='") +
                                  QString(150, QLatin1Char('x')) + QStringLiteral("'")));
    // Once only: a later standard form leaves the table alone.
    QVERIFY(FSDM->DB->execCommand(QStringLiteral("UPDATE FORMLAR SET TASARIMAKTIF=NULL")));
    // TASARIMAKTIF was cleared just before; if it stays cleared, the second construction did not
    // run the upgrade again.
    delete CreateFormOfClass(QStringLiteral("TFStdDev"));
    QVERIFY(column0(FSDM->DB, QStringLiteral("SELECT FORMADI FROM FORMLAR WHERE TASARIMAKTIF=1"))
                .isEmpty());
}

QTEST_MAIN(TstFormOpeners)
#include "tst_formopeners.moc"
