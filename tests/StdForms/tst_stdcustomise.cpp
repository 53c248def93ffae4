/*
 * Drives the standard list form against a scratch database through Qt Test, covering per-user and
 * shared column layouts, damaged layout files, layout and form resets, pasting tab-separated rows,
 * the question asked on closing an edited record, when the record page appears, and list exports.
 * Every test calls init for a fresh scripted UI and default login, then start to bring the forms
 * up on a database holding two guests. cleanup tears down. Helpers read the list's header and
 * model, so checks see columns the way the user sees them.
 */
#include "DataFixture.h"
#include "DbProbe.h"
#include "FormOpeners.h"
#include "FormsOnDatabase.h"
#include "KjxError.h"
#include "LoginState.h"
#include "ProgramFolder.h"
#include "ScriptedUi.h"
#include "SettingsStore.h"
#include "SqlLiterals.h"
#include "TDDSet.h"
#include "TDDSetModel.h"
#include "TFSDM.h"
#include "TFStdDev.h"
#include "TestDatabases.h"

#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

#include <memory>

// Registering SqlEngine as a metatype lets pasteRows_data use it as a data column.
Q_DECLARE_METATYPE(SqlEngine)

namespace {

// Runs a one-value query on the form module's database and trims it, so comparisons with "1" or
// "Kaya" ignore surrounding spaces.
QString text(const QString& sql)
{
    return scalar(FSDM->DB, sql).toString().trimmed();
}

// The list's shown columns in their shown order.
QStringList shownColumns(TFStdDev* form)
{
    QHeaderView* h = form->listView()->horizontalHeader();
    auto* model = qobject_cast<TDDSetModel*>(form->listView()->model());
    QStringList out;
    // Walks visual positions and maps each to its model column, skipping hidden ones; after SOYAD
    // is moved first and KODU hidden, the result starts SOYAD, MID, AD.
    for (int visual = 0; visual < h->count(); ++visual) {
        const int column = h->logicalIndex(visual);
        if (!h->isSectionHidden(column))
            out << model->fieldAt(column)->name();
    }
    return out;
}

// Gives the model's logical column, which header calls like setSectionHidden and resizeSection
// take; moveSection needs visual positions, so callers wrap it in visualIndex.
int columnOf(TFStdDev* form, const QString& field)
{
    return qobject_cast<TDDSetModel*>(form->listView()->model())->columnOf(field);
}

// The user folder ends in a slash, so file names such as "Misafir Listesi.html" can be appended
// directly.
void logIn(const QString& user)
{
    Login().userCode = user;
    Login().userFolder = ProgramFolder::folder(QStringLiteral("Users")) + user + QLatin1Char('/');
}

// Tests compare this with "TSR" to see whether the record page is showing.
QString pageOf(TFStdDev* form)
{
    return form->pages()->currentWidget()->objectName();
}

} // namespace

// One fixture: m_fx and m_main are filled by StartFormsOnDatabase and emptied by
// EndFormsOnDatabase, and m_ui records shown texts and supplies queued answers.
class TstStdCustomise : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void layoutsOfTwoUsers_data();
    void layoutsOfTwoUsers();
    void layoutNamingMissingColumn();
    void layoutResetBringsDesignBack();
    void pasteRows_data();
    void pasteRows();
    void closeQuestion_data();
    void closeQuestion();
    void recordPageRule_data();
    void recordPageRule();
    void formResetKeepsDefinition();
    void listFilesHoldShownColumnsOnly_data();
    void listFilesHoldShownColumnsOnly();

private:
    bool start(SqlEngine engine);
    TFStdDev* open(const QString& formName);
    std::unique_ptr<DataFixture> m_fx;
    std::unique_ptr<ScriptedUi> m_ui;
    std::unique_ptr<QMainWindow> m_main;
};

// Registering the standard form classes lets a FORMLAR row naming TFStdDev, such as FUrun, be
// opened by name.
void TstStdCustomise::initTestCase()
{
    RegisterStandardForms();
}

// Login is reset to defaults, then given level 7 with rights not enforced; tests checking rights
// turn enforcement on themselves after start.
void TstStdCustomise::init()
{
    m_ui = std::make_unique<ScriptedUi>();
    Login() = LoginState();
    Login().loggedIn = true;
    Login().level = 7;
    Login().rightsEnforced = false;
}

// Forms and database go before the scripted UI, so anything shown while closing still reaches it.
void TstStdCustomise::cleanup()
{
    EndFormsOnDatabase(m_fx, m_main);
    m_ui.reset();
}

// Rights are turned off again once the database is up. The guests MID 1 Kaya and MID 2 Şahin are
// what closeQuestion and the export test look for.
bool TstStdCustomise::start(SqlEngine engine)
{
    if (!StartFormsOnDatabase(engine, m_fx, m_main))
        return false;
    Login().rightsEnforced = false;
    execOrFail(FSDM->DB, QStringLiteral("INSERT INTO MISAFIR (MID,KODU,AD,SOYAD) VALUES "
                                        "(1,'K1','Ali','Kaya'),(2,'K2','Veli','Şahin')"));
    return true;
}

// Opens in list mode and finds the open form by name; the cast yields null for any other class,
// which the QVERIFY after each call catches.
TFStdDev* TstStdCustomise::open(const QString& formName)
{
    OpenFormByName(formName, OpenList, false);
    return qobject_cast<TFStdDev*>(FindOpenForm(formName));
}

// --- layouts -----------------------------------------------------------------

void TstStdCustomise::layoutsOfTwoUsers_data()
{
    // perUser is written to the setting as "1" or "0"; the two lists are the first four shown
    // columns each user finds on reopening.
    QTest::addColumn<QString>("perUser");
    QTest::addColumn<QStringList>("aliSeesAtStart");
    QTest::addColumn<QStringList>("veliSeesAtStart");
    const QStringList designed{"MID", "KODU", "AD", "SOYAD"};
    const QStringList alis{"SOYAD", "MID", "AD", "ADI"};
    // Each user keeps what they left; with one shared file the last
    // stored layout is everybody's.
    QTest::newRow("per user") << "1" << alis << designed;
    // Traced: Ali's layout reads SOYAD, MID, AD, ADI once KODU is hidden; in the shared case Veli
    // starts from it and moves AD first, giving AD, SOYAD, MID, ADI, which Ali then inherits.
    QTest::newRow("shared") << "0" << QStringList{"AD", "SOYAD", "MID", "ADI"} << alis;
}

void TstStdCustomise::layoutsOfTwoUsers()
{
    QFETCH(QString, perUser);
    QFETCH(QStringList, aliSeesAtStart);
    QFETCH(QStringList, veliSeesAtStart);
    QVERIFY(start(SqlEngine::SQLite));
    // The setting must be in place before the form opens, since it decides where the layout file
    // lives.
    WriteSetting(QStringLiteral("Formlar"),
                 QStringLiteral("Kolon Dizaynlari Kullaniciya Gore Degissin"), perUser);

    // Ali puts SOYAD first, hides KODU, widens AD and stores the layout.
    logIn(QStringLiteral("ali"));
    TFStdDev* form = open(QStringLiteral("FMisafir"));
    QVERIFY(form);
    // Before any layout is stored Ali sees the designed order.
    QCOMPARE(shownColumns(form).mid(0, 4), QStringList({"MID", "KODU", "AD", "SOYAD"}));
    QHeaderView* h = form->listView()->horizontalHeader();
    h->moveSection(h->visualIndex(columnOf(form, "SOYAD")), 0);
    h->setSectionHidden(columnOf(form, "KODU"), true);
    h->resizeSection(columnOf(form, "AD"), 211);
    // Storing the layout must raise no error; the path asserted below shows the per-user file sits
    // in the user's own subfolder.
    form->trigger(QStringLiteral("AFormTasKaydet"));
    QVERIFY(m_ui->texts(QStringLiteral("error")).isEmpty());
    form->close();
    QVERIFY(QFile::exists(form->layoutFilePath()));
    QCOMPARE(form->layoutFilePath().endsWith(perUser == "1" ? "Tnm/ali/FMisafir2.tnm"
                                                            : "Tnm/FMisafir2.tnm"),
             true);

    // Veli sees his own start; he moves AD first and closes: what he
    // arranged is kept without a store.
    logIn(QStringLiteral("veli"));
    form = open(QStringLiteral("FMisafir"));
    QVERIFY(form);
    QCOMPARE(shownColumns(form).mid(0, 4), veliSeesAtStart);
    h = form->listView()->horizontalHeader();
    h->moveSection(h->visualIndex(columnOf(form, "AD")), 0);
    // Closing without a store still keeps Veli's arrangement, which is why the shared case hands
    // it to Ali.
    form->close();

    // Ali again.
    logIn(QStringLiteral("ali"));
    form = open(QStringLiteral("FMisafir"));
    QVERIFY(form);
    QCOMPARE(shownColumns(form).mid(0, 4), aliSeesAtStart);
    // Width is asserted only per user, where Ali's file is untouched by Veli.
    if (perUser == QLatin1String("1"))
        QCOMPARE(form->listView()->horizontalHeader()->sectionSize(columnOf(form, "AD")), 211);
}

void TstStdCustomise::layoutNamingMissingColumn()
{
    QVERIFY(start(SqlEngine::SQLite));
    logIn(QStringLiteral("ali"));
    // The form is opened once only to learn its layout path, then closed so the file can be
    // overwritten.
    TFStdDev* probe = open(QStringLiteral("FMisafir"));
    QVERIFY(probe);
    const QString path = probe->layoutFilePath();
    probe->close();
    // A column the table has lost, a caption with commas, a width that
    // is no number.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Kolonlar gives order, and each column line holds width, a flag and a caption. ESKIALAN isn't
    // in the table, SOYAD's caption holds a comma, and AD's width is "abc" with flag 1.
    file.write("[DBG]\nKolonlar=ESKIALAN,SOYAD,AD\nESKIALAN=90,0,Eski\n"
               "SOYAD=120,0,Soyadı, ailesi\nAD=abc,1,Adı\n");
    file.close();
    TFStdDev* form = open(QStringLiteral("FMisafir"));
    QVERIFY(form);
    // The missing column is skipped, so SOYAD comes first; AD, flagged 1, is expected hidden.
    QCOMPARE(shownColumns(form).first(), QStringLiteral("SOYAD"));
    QVERIFY(!shownColumns(form).contains(QStringLiteral("AD")));
    // Everything after the second comma is the caption, so its own comma survives.
    QCOMPARE(form->master()->fieldByName(QStringLiteral("SOYAD"))->displayLabel(),
             QStringLiteral("Soyadı, ailesi"));
    // Bad entries must be passed over without any error or exception shown.
    QVERIFY(m_ui->texts(QStringLiteral("error")).isEmpty());
    QVERIFY(m_ui->texts(QStringLiteral("exception")).isEmpty());
}

void TstStdCustomise::layoutResetBringsDesignBack()
{
    QVERIFY(start(SqlEngine::SQLite));
    logIn(QStringLiteral("ali"));
    TFStdDev* form = open(QStringLiteral("FMisafir"));
    QVERIFY(form);
    const QStringList designed = shownColumns(form);
    QHeaderView* h = form->listView()->horizontalHeader();
    h->moveSection(h->visualIndex(columnOf(form, "SOYAD")), 0);
    h->setSectionHidden(columnOf(form, "MID"), true);
    form->trigger(QStringLiteral("AFormTasKaydet"));
    QVERIFY(QFile::exists(form->layoutFilePath()));
    // Reset deletes the stored file and restores the designed order at once.
    form->trigger(QStringLiteral("AKolonTasSifirla"));
    QVERIFY(!QFile::exists(form->layoutFilePath()));
    QCOMPARE(shownColumns(form), designed);
    form->close();
    // Nothing was changed since: closing stores nothing.
    QVERIFY(!QFile::exists(form->layoutFilePath()));
}

// --- paste -------------------------------------------------------------------

void TstStdCustomise::pasteRows_data()
{
    QTest::addColumn<SqlEngine>("engine");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("headings");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("checkSql");
    QTest::addColumn<QString>("checkValue");

    // 5000 lines plus headings, with prices written with a decimal comma such as "1,50".
    QString many = QStringLiteral("KODU\tADI\tFIYAT\n");
    for (int i = 1; i <= 5000; ++i)
        many += QStringLiteral("M%1\tÜrün %1\t%1,50\n").arg(i);

    // Every case runs on both engines; the prefix keeps row tags unique.
    for (SqlEngine e : {SqlEngine::SQLite, SqlEngine::PostgreSQL}) {
        const QByteArray en = e == SqlEngine::SQLite ? "sqlite: " : "postgresql: ";
        // Returning the QTestData lets each case go on appending columns after the engine.
        auto row = [&](const char* name) -> QTestData& { return QTest::newRow(en + name) << e; };
        // Dot groups thousands and comma marks decimals, so "1.234,56" is stored as 1234.56.
        row("headings, Turkish numbers")
            << 7 << true << "KODU\tADI\tFIYAT\nA1\tElma\t1.234,56\nA2\tArmut\t12,5\nA3\tKiraz\t7\n"
            << 3 << ""
            << "SELECT FIYAT FROM URUN WHERE KODU='A1'"
            << "1234.56";
        // Headings match field names regardless of case and in any order; "1.000" goes into the
        // integer ADET as 1000.
        row("headings by caption and any order, plain numbers")
            << 7 << true << "adet\tkodu\n4\tB1\n1.000\tB2\n"
            << 2 << ""
            << "SELECT ADET FROM URUN WHERE KODU='B2'"
            << "1000";
        // Without headings cells fill the shown columns from KODU on: C2 leaves the rest empty, C3
        // has an empty FIYAT and 9 in ADET.
        row("without headings the shown columns take the cells")
            << 7 << false << "C1\tMuz\t3,25\nC2\tErik\nC3\tNar\t\t9\n"
            << 3 << ""
            << "SELECT ADI FROM URUN WHERE KODU='C2'"
            << "Erik";
        // Both dd.MM.yyyy and dd/MM/yyyy hh:mm are read; only D1 falls exactly on 15 Dec 2026, so
        // the count is 1.
        row("Turkish date and time")
            << 7 << true << "KODU\tTARIH\nD1\t15.12.2026\nD2\t01/02/2027 14:30\n"
            << 2 << ""
            << QStringLiteral("SELECT COUNT(*) FROM URUN WHERE TARIH=") +
                   SqlDateLiteral(e, QDate(2026, 12, 15))
            << "1";
        // Evet and True count as true and 0 as false, leaving two rows with AKTIF=1.
        row("yes and no") << 7 << true << "KODU\tAKTIF\nE1\tEvet\nE2\t0\nE3\tTrue\n"
                          << 3 << ""
                          << "SELECT COUNT(*) FROM URUN WHERE AKTIF=1"
                          << "2";
        // Empty, CR-only and blank-only lines don't become rows, so only F1 and F2 are stored.
        row("blank lines are skipped") << 7 << true << "KODU\tADI\n\nF1\tA\n\r\n  \nF2\tB\n\n"
                                       << 2 << ""
                                       << "SELECT COUNT(*) FROM URUN"
                                       << "2";
        // The refusal text must name the unknown heading, and nothing is stored.
        row("unknown heading refused before any row") << 7 << true << "KODU\tRENK\nG1\tKırmızı\n"
                                                      << 0 << "RENK"
                                                      << "SELECT COUNT(*) FROM URUN"
                                                      << "0";
        // One bad cell refuses the whole paste, so even H1 is not stored.
        row("a value its field cannot take refuses all")
            << 7 << true << "KODU\tFIYAT\nH1\t5\nH2\tbeş\n"
            << 0 << "beş"
            << "SELECT COUNT(*) FROM URUN"
            << "0";
        row("a fraction into a whole number refused") << 7 << true << "KODU\tADET\nI1\t2,5\n"
                                                      << 0 << "2,5"
                                                      << "SELECT COUNT(*) FROM URUN"
                                                      << "0";
        row("an impossible date refused") << 7 << true << "KODU\tTARIH\nJ1\t31.02.2026\n"
                                          << 0 << "31.02.2026"
                                          << "SELECT COUNT(*) FROM URUN"
                                          << "0";
        // The second line has no KODU; with empty refusal any error text passes, but K1 must be
        // gone too.
        row("a row the database refuses takes the others back")
            << 7 << true << "KODU\tADI\nK1\tA\n\tB\n"
            << 0 << ""
            << "SELECT COUNT(*) FROM URUN"
            << "0";
        // Level 1 with rights enforced lacks the add right, so the refusal is the rights message.
        row("without the add right nothing is stored") << 1 << true << "KODU\tADI\nL1\tA\n"
                                                       << 0 << "yeni kayıt ekleme yetkiniz yok"
                                                       << "SELECT COUNT(*) FROM URUN"
                                                       << "0";
        // The count column doubles as the expected check value.
        row("5,000 lines in one go") << 7 << true << many << 5000 << ""
                                     << "SELECT COUNT(*) FROM URUN"
                                     << "5000";
    }
}

void TstStdCustomise::pasteRows()
{
    QFETCH(SqlEngine, engine);
    QFETCH(int, level);
    QFETCH(bool, headings);
    QFETCH(QString, pasted);
    QFETCH(int, stored);
    QFETCH(QString, refusal);
    QFETCH(QString, checkSql);
    QFETCH(QString, checkValue);
    if (engine == SqlEngine::PostgreSQL)
        KJX_REQUIRE_PG_OR_SKIP();
    QVERIFY(start(engine));
    // The table is built for each row in the same dialect on both engines; the FORMLAR row then
    // registers FUrun on it.
    execOrFail(FSDM->DB, QStringLiteral("CREATE TABLE URUN (ID int IDENTITY(1,1) NOT NULL PRIMARY "
                                        "KEY, KODU nvarchar(10) NOT NULL, ADI nvarchar(30), FIYAT "
                                        "float, ADET int, TARIH datetime, AKTIF bit)"));
    execOrFail(FSDM->DB, QStringLiteral("INSERT INTO FORMLAR (FORMADI,CAPTION,CLASSNAME,"
                                        "ETABLENAME,MAXKAYIT,TASARIMAKTIF) VALUES ('FUrun',"
                                        "'Ürünler','TFStdDev','URUN',100,1)"));
    // Rights are enforced only now, so the row's level decides the add right.
    Login().rightsEnforced = true;
    Login().level = level;
    TFStdDev* form = open(QStringLiteral("FUrun"));
    QVERIFY(form);
    // The list shows KODU, ADI, FIYAT, ADET, TARIH, AKTIF: the counter is
    // hidden.
    form->listView()->horizontalHeader()->setSectionHidden(columnOf(form, "ID"), true);
    QString error;
    // -1 stays if PasteRows throws, so the count is only compared on success.
    int count = -1;
    try {
        count = form->PasteRows(pasted, headings);
    } catch (const KjxError& e) {
        error = e.text();
    }
    // Success is expected only with no refusal and rows stored; every text contains the empty
    // refusal, so the database-refused row just needs some error.
    if (refusal.isEmpty() && stored > 0) {
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(count, stored);
    } else {
        QVERIFY(!error.isEmpty());
        QVERIFY2(error.contains(refusal), qPrintable(error));
    }
    // The table count is checked in every case, so a refused paste must leave no partial rows.
    QCOMPARE(text(QStringLiteral("SELECT COUNT(*) FROM URUN")).toInt(), stored);
    QCOMPARE(text(checkSql), checkValue);
    // The list shows what the table holds.
    form->master()->fetchAll();
    QCOMPARE(form->master()->fetchedCount(), stored);
}

// --- closing -----------------------------------------------------------------

void TstStdCustomise::closeQuestion_data()
{
    QTest::addColumn<bool>("change");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QString>("stored");
    // Kaya is expected each time: closing never saves the typed surname.
    QTest::newRow("yes closes without saving") << true << true << true << true << "Kaya";
    QTest::newRow("no keeps the record open") << true << false << true << false << "Kaya";
    QTest::newRow("nothing typed closes unasked") << false << false << false << true << "Kaya";
}

void TstStdCustomise::closeQuestion()
{
    QFETCH(bool, change);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(bool, closed);
    QFETCH(QString, stored);
    QVERIFY(start(SqlEngine::SQLite));
    // KAYITSAYFASIAKTIF=1 turns the record page on, so the located guest can be shown on TSR.
    execOrFail(FSDM->DB,
               QStringLiteral("UPDATE FORMLAR SET KAYITSAYFASIAKTIF=1 WHERE FORMADI='FMisafir'"));
    TFStdDev* form = open(QStringLiteral("FMisafir"));
    QVERIFY(form);
    QVERIFY(form->master()->locate(QStringLiteral("MID"), 1));
    form->trigger(QStringLiteral("AYenile"));
    QCOMPARE(pageOf(form), QStringLiteral("TSR"));
    if (change)
        form->master()->fieldByName(QStringLiteral("SOYAD"))->setAsString(QStringLiteral("Yeni"));
    // Earlier texts are cleared so only the closing question is looked for; the queued answer
    // replies to it.
    m_ui->clear();
    m_ui->formAnswers.enqueue(answer);
    form->close();
    QCOMPARE(m_ui->texts(QStringLiteral("form"))
                 .contains(QStringLiteral("Kaydetmeden kapatıyorsunuz. Emin misiniz?")),
             asked);
    // Closed means hidden, so visibility is compared negated.
    QCOMPARE(!form->isVisible(), closed);
    QCOMPARE(text(QStringLiteral("SELECT SOYAD FROM MISAFIR WHERE MID=1")), stored);
    // Answering no must leave the record in Edit with the typed value in place.
    if (!closed) {
        QCOMPARE(form->master()->state(), TDDSet::State::Edit);
        QCOMPARE(form->master()->fieldByName(QStringLiteral("SOYAD"))->asString(),
                 QStringLiteral("Yeni"));
    }
    QVERIFY(m_ui->texts(QStringLiteral("error")).isEmpty());
}

// --- the record page ---------------------------------------------------------------

void TstStdCustomise::recordPageRule_data()
{
    // kept is spliced into SQL unquoted, so "NULL" becomes a real NULL rather than a string.
    QTest::addColumn<QString>("kept");
    QTest::addColumn<bool>("designed");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("recordPage");
    QTest::addColumn<bool>("generated");
    QTest::addColumn<bool>("gridEdits");
    // With no design the page is built from generated editors such as ESOYAD; with a FORMDETAY
    // design only the design is used.
    QTest::newRow("kept, nothing designed: generated editors")
        << "1" << false << 7 << true << true << false;
    QTest::newRow("kept, stored design: only the design")
        << "1" << true << 7 << true << false << false;
    QTest::newRow("not kept, designed: the design")
        << "NULL" << true << 7 << true << false << false;
    // Without a record page the grid edits only when the level grants it: 7 does, 2 does not.
    QTest::newRow("no page, the grid edits with the right")
        << "NULL" << false << 7 << false << false << true;
    QTest::newRow("no page, no edit right: the grid does not")
        << "0" << false << 2 << false << false << false;
}

void TstStdCustomise::recordPageRule()
{
    QFETCH(QString, kept);
    QFETCH(bool, designed);
    QFETCH(int, level);
    QFETCH(bool, recordPage);
    QFETCH(bool, generated);
    QFETCH(bool, gridEdits);
    QVERIFY(start(SqlEngine::SQLite));
    execOrFail(FSDM->DB, QStringLiteral("UPDATE FORMLAR SET KAYITSAYFASIAKTIF=%1 WHERE "
                                        "FORMADI='FMisafir'")
                             .arg(kept));
    // A single FORMDETAY row puts the label LblNot on Panel3, counting as a stored design.
    if (designed)
        execOrFail(FSDM->DB,
                   QStringLiteral("INSERT INTO FORMDETAY (FORMDETAYID,FORMADI,OBJEADI,CLASSNAME,"
                                  "PARENT,UST,SOL,YUKSEKLIK,GENISLIK,GORUNUR) VALUES "
                                  "(1,'FMisafir','LblNot','TcxLabel','Panel3',10,10,20,120,1)"));
    Login().rightsEnforced = true;
    Login().level = level;
    TFStdDev* form = open(QStringLiteral("FMisafir"));
    QVERIFY(form);
    QWidget* page = form->findChild<QWidget*>(QStringLiteral("TSR"));
    // indexOf gives -1 when TSR isn't among the pages, even if the widget exists.
    QCOMPARE(form->pages()->indexOf(page) >= 0, recordPage);
    QCOMPARE(form->findChild<QWidget*>(QStringLiteral("ESOYAD")) != nullptr, generated);
    QCOMPARE(form->findChild<QWidget*>(QStringLiteral("LblNot")) != nullptr, designed);
    // NoEditTriggers marks a read-only grid.
    QCOMPARE(form->listView()->editTriggers() != QAbstractItemView::NoEditTriggers, gridEdits);
}

// --- the registry row ----------------------------------------------------------

void TstStdCustomise::formResetKeepsDefinition()
{
    QVERIFY(start(SqlEngine::SQLite));
    // Labels, required fields and size are filled in so the reset can be seen clearing them.
    execOrFail(FSDM->DB, QStringLiteral("UPDATE FORMLAR SET ETIKETLER='LCount=Sayı;', "
                                        "ZORUNLUALAN='SOYAD,', WIDTH=700, HEIGHT=500 WHERE "
                                        "FORMADI='FMisafir'"));
    execOrFail(FSDM->DB,
               QStringLiteral("INSERT INTO FORMDETAY (FORMDETAYID,FORMADI,OBJEADI,CLASSNAME,"
                              "PARENT,UST,SOL,YUKSEKLIK,GENISLIK,GORUNUR) VALUES "
                              "(1,'FMisafir','LblNot','TcxLabel','Panel3',10,10,20,120,1)"));
    logIn(QStringLiteral("ali"));
    TFStdDev* form = open(QStringLiteral("FMisafir"));
    QVERIFY(form);
    QHeaderView* h = form->listView()->horizontalHeader();
    h->moveSection(h->visualIndex(columnOf(form, "SOYAD")), 0);
    form->trigger(QStringLiteral("AFormTasKaydet"));
    const QString layout = form->layoutFilePath();
    QVERIFY(QFile::exists(layout));
    // Design allowed: the system password (none set) is confirmed empty.
    m_ui->clear();
    // Two yes answers are queued for the questions AFormSil asks.
    m_ui->formAnswers << true << true;
    form->trigger(QStringLiteral("AFormSil"));
    QVERIFY(m_ui->texts(QStringLiteral("form"))
                .contains(QStringLiteral("Lütfen Formu Kapatıp Tekrar Açınız")));
    // The row survives with its table and caption, while the customised columns are nulled.
    QCOMPARE(text(QStringLiteral("SELECT COUNT(*) FROM FORMLAR WHERE FORMADI='FMisafir'")),
             QStringLiteral("1"));
    QCOMPARE(text(QStringLiteral("SELECT ETABLENAME FROM FORMLAR WHERE FORMADI='FMisafir'")),
             QStringLiteral("MISAFIR"));
    QCOMPARE(text(QStringLiteral("SELECT CAPTION FROM FORMLAR WHERE FORMADI='FMisafir'")),
             QStringLiteral("Misafir Listesi"));
    QCOMPARE(text(QStringLiteral("SELECT COUNT(*) FROM FORMLAR WHERE FORMADI='FMisafir' AND "
                                 "ETIKETLER IS NULL AND ZORUNLUALAN IS NULL AND WIDTH IS NULL")),
             QStringLiteral("1"));
    // Design rows and the stored layout file go too.
    QCOMPARE(text(QStringLiteral("SELECT COUNT(*) FROM FORMDETAY WHERE FORMADI='FMisafir'")),
             QStringLiteral("0"));
    QVERIFY(!QFile::exists(layout));
    form->close();
    // The form still opens from its row.
    form = open(QStringLiteral("FMisafir"));
    QVERIFY(form);
    QVERIFY(form->master()->active());
}

// --- list files ------------------------------------------------------------------

void TstStdCustomise::listFilesHoldShownColumnsOnly_data()
{
    QTest::addColumn<QString>("actionName");
    QTest::addColumn<QString>("extension");
    // Each action writes the list in one format to a file named after the form's caption.
    QTest::newRow("html") << "AHTMLGonder"
                          << "html";
    QTest::newRow("xml") << "AXMLGonder"
                         << "xml";
    QTest::newRow("text") << "ATextGonder"
                          << "txt";
}

void TstStdCustomise::listFilesHoldShownColumnsOnly()
{
    QFETCH(QString, actionName);
    QFETCH(QString, extension);
    QVERIFY(start(SqlEngine::SQLite));
    // A recognisable value is put in KIMLIKNO so its leak into the export can be detected.
    execOrFail(FSDM->DB, QStringLiteral("UPDATE MISAFIR SET KIMLIKNO='GIZLI123' WHERE MID=1"));
    logIn(QStringLiteral("ali"));
    TFStdDev* form = open(QStringLiteral("FMisafir"));
    QVERIFY(form);
    // Once the column is hidden, neither its value nor its heading may appear in the file.
    form->listView()->horizontalHeader()->setSectionHidden(columnOf(form, "KIMLIKNO"), true);
    form->trigger(actionName);
    QVERIFY2(m_ui->texts(QStringLiteral("error")).isEmpty(),
             qPrintable(m_ui->texts(QStringLiteral("error")).join('\n')));
    // The file lands in the user folder that logIn set, named by the caption plus extension.
    QFile file(Login().userFolder + QStringLiteral("Misafir Listesi.") + extension);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    // Read as UTF-8 so Şahin matches.
    const QString written = QString::fromUtf8(file.readAll());
    QVERIFY(written.contains(QStringLiteral("Kaya")));
    QVERIFY(written.contains(QStringLiteral("Şahin")));
    QVERIFY(!written.contains(QStringLiteral("GIZLI123")));
    QVERIFY(!written.contains(QStringLiteral("KIMLIKNO")));
}

// QTEST_MAIN supplies main, and the moc include builds the Q_OBJECT class declared in this source
// file.
QTEST_MAIN(TstStdCustomise)
#include "tst_stdcustomise.moc"
