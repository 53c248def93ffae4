/*
 * Tests the standard list and edit form's actions against a test database, several on both SQLite
 * and PostgreSQL. Before each test, init installs a ScriptedUi, which records shown texts by kind
 * and answers form questions from a queue, and resets the global login to a logged-in user at
 * level 7. Within a test, start() opens the forms fixture and main window and seeds two guest
 * rows, and open() opens a registered form by name in list mode. cleanup ends the fixture and
 * drops the scripted UI. Checks read the database through FSDM->DB and the recorded messages
 * through m_ui.
 */
#include "DataFixture.h"
#include "DbProbe.h"
#include "FormOpeners.h"
#include "FormsOnDatabase.h"
#include "LoginState.h"
#include "ModalAnswer.h"
#include "Passwords.h"
#include "ReportPreview.h"
#include "ScriptedUi.h"
#include "SqlLiterals.h"
#include "TDDSet.h"
#include "TDDSetModel.h"
#include "TFLCSecim.h"
#include "TFSDM.h"
#include "TFStdDev.h"
#include "TestDatabases.h"
#include "TopLevels.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QtTest>

#include <memory>

// Declared as a metatype so SqlEngine can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(SqlEngine)

namespace {

// One scalar value as trimmed text, so numbers and strings compare as plain strings, e.g. COUNT(*)
// as "2".
QString text(const QString& sql)
{
    return scalar(FSDM->DB, sql).toString().trimmed();
}

// Every value of one column of the rows the form's master holds, sorted.
QString listed(TFStdDev* form, const QString& field)
{
    TDDSet* ds = form->master();
    // fetchAll comes first so fetchedCount covers every row, not only those fetched so far.
    ds->fetchAll();
    QStringList out;
    const int col = ds->fieldByName(field)->index();
    for (int r = 0; r < ds->fetchedCount(); ++r)
        out << ds->rowValue(r, col).toString();
    // Sorted before joining, so the result does not depend on query order; e.g. five depots give
    // "Ana|Ikili|Ortak|Tırnak|Yan".
    out.sort();
    return out.join(QLatin1Char('|'));
}

QString pageOf(TFStdDev* form)
{
    // The tests tell pages apart by object name: TSG for the list, TSD for the detail and TSR for
    // viewing a record.
    return form->pages()->currentWidget()->objectName();
}

// The rights editor as the openers see it: it records what it was given.
class TFYetkiTDev : public TFStdDev
{
    Q_OBJECT
public:
    // Static and left set after the form closes, so the test can still read it once the opener has
    // returned.
    static inline QString openedWithFilter;
    TFYetkiTDev()
    {
        setWindowTitle(QStringLiteral("Yetki Tanımlama"));
        master()->setETableName(QStringLiteral("USERD"));
    }

protected:
    // The filter is recorded when the form is shown, after the base showEvent, and the form then
    // closes itself so it does not stay open.
    void showEvent(QShowEvent* event) override
    {
        TFStdDev::showEvent(event);
        openedWithFilter = master()->eFilter();
        close();
    }
};

} // namespace

// The fixture, scripted UI and main window are rebuilt for each test by init, start and cleanup.
class TstStdActions : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void initTestCase();

    void engines_data();
    // Reuses the engine rows, so this test runs once per engine.
    void branchEditFiltersByCodes_data() { engines_data(); }
    void branchEditFiltersByCodes();
    void detailPageActions_data() { engines_data(); }
    void detailPageActions();
    void viewOnlyDoesNotEdit();
    void showSqlNamesStatements();
    void rightsActionNeedsPasswordAndEditor();
    void printingAndListPreview();

private:
    bool start(SqlEngine engine);
    // Returns null when the named form did not open or is not a TFStdDev; callers check the result
    // with QVERIFY.
    TFStdDev* open(const QString& formName);
    std::unique_ptr<DataFixture> m_fx;
    std::unique_ptr<ScriptedUi> m_ui;
    std::unique_ptr<QMainWindow> m_main;
};

void TstStdActions::initTestCase()
{
    RegisterStandardForms();
    RegisterSecurityDialogs();
}

void TstStdActions::init()
{
    m_ui = std::make_unique<ScriptedUi>();
    // A fresh LoginState wipes what earlier tests set, such as allowedBranches, rightsEnforced and
    // rightsCode.
    Login() = LoginState();
    Login().loggedIn = true;
    Login().level = 7;
}

void TstStdActions::cleanup()
{
    // The fixture and main window are ended before the scripted UI is dropped.
    EndFormsOnDatabase(m_fx, m_main);
    m_ui.reset();
}

void TstStdActions::engines_data()
{
    QTest::addColumn<SqlEngine>("engine");
    QTest::newRow("sqlite") << SqlEngine::SQLite;
    QTest::newRow("postgresql") << SqlEngine::PostgreSQL;
}

bool TstStdActions::start(SqlEngine engine)
{
    if (!StartFormsOnDatabase(engine, m_fx, m_main))
        return false;
    // MID 1 is Ali Kaya and MID 2 Veli Şahin; later checks depend on these surnames and ids.
    execOrFail(FSDM->DB, QStringLiteral("INSERT INTO MISAFIR (MID,AD,SOYAD) VALUES "
                                        "(1,'Ali','Kaya'),(2,'Veli','Şahin')"));
    return true;
}

TFStdDev* TstStdActions::open(const QString& formName)
{
    OpenFormByName(formName, OpenList, false);
    return qobject_cast<TFStdDev*>(FindOpenForm(formName));
}

void TstStdActions::branchEditFiltersByCodes()
{
    QFETCH(SqlEngine, engine);
    if (engine == SqlEngine::PostgreSQL)
        KJX_REQUIRE_PG_OR_SKIP();
    QVERIFY(start(engine));
    // SKODU holds branch codes wrapped in commas; the NULL in row 3 marks a depot shared by every
    // branch.
    execOrFail(FSDM->DB, QStringLiteral("CREATE TABLE DEPOLAR (DEPOID int NOT NULL PRIMARY KEY, "
                                        "DEPOADI nvarchar(50), SKODU nvarchar(50))"));
    execOrFail(FSDM->DB, QStringLiteral("INSERT INTO DEPOLAR (DEPOID,DEPOADI,SKODU) VALUES "
                                        "(1,'Ana',',A,'),(2,'Yan',',B,'),(3,'Ortak',NULL),"
                                        "(4,'Ikili',',A,B,'),(5,'Tırnak',',C''X,')"));
    execOrFail(FSDM->DB, QStringLiteral("INSERT INTO SUBELER (SUBEID,SUBEKODU,SUBEADI) VALUES "
                                        "(1,'A','Merkez'),(2,'B','Sahil'),(3,'C''X','Tırnak')"));
    // Registers FDepo as a TFStdDev over DEPOLAR, so open() can find it by name.
    execOrFail(FSDM->DB, QStringLiteral("INSERT INTO FORMLAR (FORMADI,CAPTION,CLASSNAME,"
                                        "ETABLENAME,MAXKAYIT,TASARIMAKTIF) VALUES ('FDepo',"
                                        "'Depolar','TFStdDev','DEPOLAR',100,1)"));
    TFStdDev* form = open(QStringLiteral("FDepo"));
    QVERIFY(form);
    QVERIFY2(form->branchEdit()->isVisible(), qPrintable(m_ui->beyondStatusBar().join('\n')));
    QCOMPARE(form->branchCodes(), QString());
    // With no codes chosen, all five depots are listed, the shared one included.
    QCOMPARE(listed(form, QStringLiteral("DEPOADI")), QStringLiteral("Ana|Ikili|Ortak|Tırnak|Yan"));

    // The button picks from the branches; ticking B requeries the list.
    ModalAnswer<TFLCSecim> pick([](TFLCSecim* d, QStringList& failures) {
        // The picker offers the three branches; ticking index 1 yields the code B, as the codes
        // check below shows.
        ModalAnswer<TFLCSecim>::expect(failures, d->count() == 3, QStringLiteral("three branches"));
        d->setChecked(1, true);
        d->BtnOk->click();
    });
    form->trigger(QStringLiteral("BESubelerButton"));
    QVERIFY2(pick.ok(), qPrintable(pick.failures()));
    QCOMPARE(form->branchCodes(), QStringLiteral(",B,"));
    // Rows whose codes contain ,B, pass, and so do rows with no code: Yan, Ikili with ,A,B, and
    // the shared Ortak.
    QCOMPARE(form->master()->eFilterSube(),
             QStringLiteral("((SKODU LIKE '%,B,%') OR  ISNULL(SKODU,'')='')"));
    QCOMPARE(listed(form, QStringLiteral("DEPOADI")), QStringLiteral("Ikili|Ortak|Yan"));

    // A code with a quote is a quoted literal.
    form->setBranchCodes(QStringLiteral(",C'X,"));
    form->trigger(QStringLiteral("AFilitre"));
    QCOMPARE(listed(form, QStringLiteral("DEPOADI")), QStringLiteral("Ortak|Tırnak"));
    QVERIFY(m_ui->texts(QStringLiteral("error")).isEmpty());
    form->close();

    // A user limited to branch A starts with A, and whatever is chosen
    // stays within A.
    Login().allowedBranches = QStringLiteral(",A,");
    form = open(QStringLiteral("FDepo"));
    QVERIFY(form);
    QCOMPARE(form->branchCodes(), QStringLiteral(",A,"));
    // Ana has A, Ikili has A and B, and Ortak has no code at all.
    QCOMPARE(listed(form, QStringLiteral("DEPOADI")), QStringLiteral("Ana|Ikili|Ortak"));
    form->setBranchCodes(QStringLiteral(",B,"));
    form->trigger(QStringLiteral("AFilitre"));
    // Choosing B keeps the A limit: only Ikili carries both, plus the shared Ortak, while Yan,
    // with only B, drops out.
    QCOMPARE(listed(form, QStringLiteral("DEPOADI")), QStringLiteral("Ikili|Ortak"));

    // Forms on tables without a branch column show no branch edit.
    TFStdDev* guests = open(QStringLiteral("FMisafir"));
    QVERIFY(guests);
    QVERIFY(!guests->branchEdit()->isVisible());
    QCOMPARE(guests->master()->eFilterSube(), QString());
}

void TstStdActions::detailPageActions()
{
    QFETCH(SqlEngine, engine);
    if (engine == SqlEngine::PostgreSQL)
        KJX_REQUIRE_PG_OR_SKIP();
    QVERIFY(start(engine));
    // Gives FMisafir a TAPILOG detail joined on MID, with a caption template whose :SOYAD is
    // filled from the current guest.
    execOrFail(FSDM->DB, QStringLiteral("UPDATE FORMLAR SET DETAYTABLO='TAPILOG', DETAYKEY='MID', "
                                        "MASTERKEY='MID', DBASLIK='Aramalar :SOYAD' WHERE "
                                        "FORMADI='FMisafir'"));
    // Guest 2 has two calls and guest 1 one, so the detail count shows that it follows the located
    // guest.
    execOrFail(FSDM->DB, QStringLiteral("INSERT INTO TAPILOG (MID,ARAYANNO) VALUES "
                                        "(2,'0532'),(2,'0533'),(1,'0212')"));
    TFStdDev* form = open(QStringLiteral("FMisafir"));
    QVERIFY(form);
    QAction* detay = form->action(QStringLiteral("ADetay"));
    QVERIFY(detay->isVisible() && detay->isEnabled());
    QVERIFY(form->master()->locate(QStringLiteral("MID"), 2));
    form->trigger(QStringLiteral("ADetay"));
    QCOMPARE(pageOf(form), QStringLiteral("TSD"));
    // The :SOYAD in the template becomes Şahin, the surname of guest 2.
    QCOMPARE(form->captionBarText(), QStringLiteral("Aramalar Şahin"));
    QVERIFY(form->detail()->active());
    QCOMPARE(form->detail()->recordCount(), 2);

    // A call stored meanwhile shows after "Detay Yenile", and "Filitrele"
    // on this page refreshes the detail too.
    execOrFail(FSDM->DB, QStringLiteral("INSERT INTO TAPILOG (MID,ARAYANNO) VALUES (2,'0534')"));
    // The refresh requeries the detail: the row stored after it opened raises the count from 2 to
    // 3.
    form->trigger(QStringLiteral("ADYenile"));
    QCOMPARE(form->detail()->recordCount(), 3);
    execOrFail(FSDM->DB, QStringLiteral("INSERT INTO TAPILOG (MID,ARAYANNO) VALUES (2,'0535')"));
    // On the detail page the filter action also requeries the detail, raising the count to 4.
    form->trigger(QStringLiteral("AFilitre"));
    QCOMPARE(form->detail()->recordCount(), 4);
    // Leaving the detail grid with a change typed into it asks, and yes
    // stores it.
    auto* grid = form->findChild<QTableView*>(QStringLiteral("DBD"));
    QVERIFY(grid);
    // The window is activated and the grid focused, each waited for, as a user editing in the grid
    // would have it before leaving.
    form->activateWindow();
    QTRY_VERIFY(form->isActiveWindow());
    grid->setFocus();
    QTRY_VERIFY(grid->hasFocus());
    auto* model = qobject_cast<TDDSetModel*>(grid->model());
    QVERIFY(model);
    form->detail()->first();
    // The first detail row's ID is kept so the stored value can be read back from TAPILOG after
    // the page changes.
    const QString id = form->detail()->fieldByName(QStringLiteral("ID"))->asString();
    QVERIFY(model->setData(model->index(0, model->columnOf(QStringLiteral("ARAYANNO"))),
                           QStringLiteral("0999")));
    QCOMPARE(form->detail()->state(), TDDSet::State::Edit);
    // Queues the yes answer to the unsaved-changes question that leaving the page raises.
    m_ui->formAnswers.enqueue(true);
    form->trigger(QStringLiteral("ADgeri"));
    QCOMPARE(pageOf(form), QStringLiteral("TSG"));
    QCOMPARE(m_ui->texts(QStringLiteral("form")),
             QStringList{QStringLiteral(
                 "Yaptığınız Değişiklikler Kaydedilmedi; Kaydetmek İster misiniz ?")});
    QCOMPARE(text(QStringLiteral("SELECT ARAYANNO FROM TAPILOG WHERE ID=") + id),
             QStringLiteral("0999"));
    // Clears the recorded texts so the delete check below starts with none.
    m_ui->clear();
    form->trigger(QStringLiteral("ADetay"));
    QCOMPARE(pageOf(form), QStringLiteral("TSD"));

    // Deleting is not done from the detail page.
    form->trigger(QStringLiteral("ASil"));
    // Still two guests and no question asked: the delete action does nothing from the detail page.
    QCOMPARE(text(QStringLiteral("SELECT COUNT(*) FROM MISAFIR")), QStringLiteral("2"));
    QVERIFY(m_ui->texts(QStringLiteral("form")).isEmpty());
    // Back to the list; the detail is read only while its page shows.
    form->trigger(QStringLiteral("Kapat"));
    QCOMPARE(pageOf(form), QStringLiteral("TSG"));
    QVERIFY(!form->detail()->active());
    QVERIFY(form->isVisible());

    // Without the DETAY right the action is off.
    form->close();
    // User G holds every right on this form except YAZDIR and DETAY, the two columns given 0.
    execOrFail(
        FSDM->DB,
        QStringLiteral("INSERT INTO USERD (KODU,FORM,LISTE,EKLE,YENILE,SIL,SEC,COGALT,"
                       "YAZDIR,RAPOR,DETAY) VALUES ('G','Misafir Listesi',1,1,1,1,1,1,0,1,0)"));
    // Enforcement and the rights code are set before opening, so the new form is built under these
    // rights.
    Login().rightsEnforced = true;
    Login().rightsCode = QStringLiteral("G");
    form = open(QStringLiteral("FMisafir"));
    QVERIFY(form);
    // DETAY 0 turns the detail action off and YAZDIR 0 printing, while LISTE 1 keeps listing on.
    QVERIFY(!form->action(QStringLiteral("ADetay"))->isEnabled());
    QVERIFY(!form->action(QStringLiteral("AYazdir"))->isEnabled());
    QVERIFY(form->action(QStringLiteral("AListele"))->isEnabled());
}

void TstStdActions::viewOnlyDoesNotEdit()
{
    QVERIFY(start(SqlEngine::SQLite));
    TFStdDev* form = open(QStringLiteral("FMisafir"));
    QVERIFY(form);
    QVERIFY(form->master()->locate(QStringLiteral("MID"), 1));
    // Viewing opens the record page; typing there leaves the master in Browse, so nothing is
    // edited.
    form->trigger(QStringLiteral("AGor"));
    QCOMPARE(pageOf(form), QStringLiteral("TSR"));
    auto* soyad = form->findChild<QLineEdit*>(QStringLiteral("ESOYAD"));
    QVERIFY(soyad);
    QTest::keyClicks(soyad, QStringLiteral("x"));
    QCOMPARE(form->master()->state(), TDDSet::State::Browse);
    form->trigger(QStringLiteral("Kapat"));
    QCOMPARE(pageOf(form), QStringLiteral("TSG"));
    // Editing works as before once back from viewing.
    form->trigger(QStringLiteral("AYenile"));
    soyad->selectAll();
    QTest::keyClicks(soyad, QStringLiteral("Kara"));
    form->trigger(QStringLiteral("AKaydet"));
    QCOMPARE(text(QStringLiteral("SELECT SOYAD FROM MISAFIR WHERE MID=1")), QStringLiteral("Kara"));
    // An empty list has nothing to view.
    form->setTypedFilter(QStringLiteral("SOYAD"), QStringLiteral("yok"));
    form->applyTypedFilter();
    form->trigger(QStringLiteral("AGor"));
    QCOMPARE(pageOf(form), QStringLiteral("TSG"));
}

void TstStdActions::showSqlNamesStatements()
{
    QVERIFY(start(SqlEngine::SQLite));
    TFStdDev* form = open(QStringLiteral("FMisafir"));
    QVERIFY(form);
    // Expected as one form message of four lines: the master statement, the closed detail, the
    // closed record and the database name.
    form->trigger(QStringLiteral("AShowSQL"));
    const QStringList shown = m_ui->texts(QStringLiteral("form"));
    QCOMPARE(shown.size(), 1);
    const QStringList lines = shown.first().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 4);
    QVERIFY2(lines[0].contains(QStringLiteral("MISAFIR")), qPrintable(lines[0]));
    QVERIFY2(lines[1].startsWith(QStringLiteral("Detay : (Kapalı) ")), qPrintable(lines[1]));
    QCOMPARE(lines[2], QStringLiteral("Record : (Kapalı) "));
    QCOMPARE(lines[3], QStringLiteral("DB: ") + FSDM->DB->database().databaseName());
}

void TstStdActions::rightsActionNeedsPasswordAndEditor()
{
    QVERIFY(start(SqlEngine::SQLite));
    TFStdDev* form = open(QStringLiteral("FMisafir"));
    QVERIFY(form);
    // Refused password: nothing more.
    {
        // Each ModalAnswer lives only in its block, so the next trigger is answered by a new one.
        ModalAnswer<TFSifreGir> cancel([](TFSifreGir* d, QStringList&) { d->BtnVazgec->click(); });
        form->trigger(QStringLiteral("AYetkiler"));
        QVERIFY(cancel.answered());
    }
    QVERIFY(m_ui->texts(QStringLiteral("error")).isEmpty());
    // No rights editor in this program: a clear message.
    {
        // An accepted password with no TFYetkiTDev class registered ends in a single error
        // message.
        ModalAnswer<TFSifreGir> ok([](TFSifreGir* d, QStringList&) { d->BtnPost->click(); });
        form->trigger(QStringLiteral("AYetkiler"));
        QVERIFY(ok.answered());
    }
    QCOMPARE(m_ui->texts(QStringLiteral("error")).size(), 1);
    QVERIFY(m_ui->texts(QStringLiteral("error"))
                .first()
                .startsWith(QStringLiteral("Form yetki tanımlama ekranı bu sürümde yok")));
    // With one, it opens on this form's rows.
    RegisterFormClass(QStringLiteral("TFYetkiTDev"), [] { return new TFYetkiTDev; });
    {
        ModalAnswer<TFSifreGir> ok([](TFSifreGir* d, QStringList&) { d->BtnPost->click(); });
        form->trigger(QStringLiteral("AYetkiler2"));
        QVERIFY(ok.answered());
    }
    // The editor is filtered on this form's caption and on the same caption followed by " Menu",
    // and the caption is kept in the login state.
    QCOMPARE(TFYetkiTDev::openedWithFilter,
             QStringLiteral("(FORM='Misafir Listesi' OR FORM='Misafir Listesi Menu')"));
    QCOMPARE(Login().rightsFormCaption, QStringLiteral("Misafir Listesi"));
}

void TstStdActions::printingAndListPreview()
{
    QVERIFY(start(SqlEngine::SQLite));
    TFStdDev* form = open(QStringLiteral("FMisafir"));
    QVERIFY(form);
    QVERIFY(form->master()->locate(QStringLiteral("MID"), 1));
    form->trigger(QStringLiteral("AYenile"));
    auto* soyad = form->findChild<QLineEdit*>(QStringLiteral("ESOYAD"));
    soyad->selectAll();
    QTest::keyClicks(soyad, QStringLiteral("Printer"));
    // What was typed is stored before printing.
    form->trigger(QStringLiteral("AYazdir"));
    QCOMPARE(text(QStringLiteral("SELECT SOYAD FROM MISAFIR WHERE MID=1")),
             QStringLiteral("Printer"));
    QCOMPARE(m_ui->texts(QStringLiteral("error")),
             QStringList{QStringLiteral("Yazdırma: rapor seçimi bu sürümde kullanılamıyor")});

    // "Listele" previews the grid as shown: a column the operator hid and
    // one moved to the front follow the grid, under their captions.
    QTableView* grid = form->listView();
    auto* model = grid->model();
    // Finds a model column by field name through FieldNameRole, giving -1 when no column has that
    // field.
    auto columnOf = [&](const QString& field) {
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal, TDDSetModel::FieldNameRole).toString() ==
                field)
                return c;
        return -1;
    };
    const int surname = columnOf(QStringLiteral("SOYAD"));
    const int name = columnOf(QStringLiteral("AD"));
    QVERIFY(surname >= 0 && name >= 0);
    // The surname moves to the first visual position and the first-name column is hidden, so the
    // preview must follow the view, not the model's order.
    grid->horizontalHeader()->moveSection(grid->horizontalHeader()->visualIndex(surname), 0);
    grid->setColumnHidden(name, true);
    const QString surnameCaption = model->headerData(surname, Qt::Horizontal).toString();
    form->trigger(QStringLiteral("AListele"));
    ReportPreview* preview = nullptr;
    // The preview is created as a child of the form and prepares in the background, so both its
    // creation and the end of preparing are waited for.
    QTRY_VERIFY((preview = form->findChild<ReportPreview*>()) != nullptr);
    QTRY_VERIFY(!preview->isPreparing());
    QVERIFY2(preview->lastError().isEmpty(), qPrintable(preview->lastError()));
    QVERIFY(preview->pageCount() > 0);
    QStringList titles, headers, firstColumn, texts;
    // Objects on the first page are sorted by name: Memo1 is the title, Header1 the header of the
    // first printed column and Data1 its values.
    for (const PreparedObject& o : preview->report().pages.first().objects) {
        texts << o.text;
        if (o.name == QLatin1String("Memo1"))
            titles << o.text;
        if (o.name == QLatin1String("Header1"))
            headers << o.text;
        if (o.name == QLatin1String("Data1"))
            firstColumn << o.text;
    }
    // The guest table is wider than a page: the columns keep their widths
    // and the title says that some were left out.
    QCOMPARE(titles.size(), 1);
    QVERIFY2(titles.first().startsWith(form->windowTitle()) &&
                 titles.first().endsWith(QStringLiteral("sütun sayfaya sığmadı)")),
             qPrintable(titles.first()));
    // Only the surname caption appears under Header1, so the moved column is the one printed
    // first.
    QCOMPARE(headers, QStringList{surnameCaption});
    QVERIFY2(firstColumn.contains(QStringLiteral("Printer")), qPrintable(firstColumn.join('|')));
    // The hidden first names are not printed.
    QVERIFY(!texts.contains(text(QStringLiteral("SELECT AD FROM MISAFIR WHERE MID=1"))));
}

QTEST_MAIN(TstStdActions)
#include "tst_stdactions.moc"
