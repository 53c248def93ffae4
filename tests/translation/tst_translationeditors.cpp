// The translation editors on a PostgreSQL server: harvesting a form's texts
// into the setup database, the editor "Translations" and the form
// translated when it closes, label double clicks, and "Translate by
// Google" against a local HTTP server.

#include "DataFixture.h"
#include "DbProbe.h"
#include "FormsOnDatabase.h"
#include "KjxError.h"
#include "LabelRelabel.h"
#include "LoginState.h"
#include "Messages.h"
#include "ModalAnswer.h"
#include "ScriptedUi.h"
#include "SettingsStore.h"
#include "SetupDatabase.h"
#include "SetupRows.h"
#include "SqlHelpers.h"
#include "SqlLiterals.h"
#include "TDDSet.h"
#include "TFCevir.h"
#include "TFLangSentD.h"
#include "TFSDM.h"
#include "TFStdDev.h"
#include "TFormML.h"
#include "TestDatabases.h"
#include "TestHttpServer.h"
#include "Translation.h"
#include "TranslationStore.h"
#include "WorkerCopies.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Returns the setup database that holds the LANGSENT source rows and LANGSENTD translation rows;
// init and setTranslation write through it.
TOrvanixDB* setupDb()
{
    return FSDM->DBSetup;
}

// "compname|text" of every LANGSENT row of a form.
QStringList sourceRows(const QString& form)
{
    // Callers pass the form name upper-cased, as the harvest is expected to store it: GuestCard is
    // named "FKart" but its rows are looked up under "FKART". The expected lists in the tests are
    // kept sorted for comparison.
    return rowsOf(QStringLiteral("SELECT COMPNAME,LANGSENT FROM LANGSENT WHERE FORMNAME=") +
                  QuoteSql(form));
}

// "compname|language|translation|type" of every LANGSENTD row of a form.
QStringList translationRows(const QString& form)
{
    // ISNULL(CTYPE,-1) shows a missing type as -1, so it stays distinct from type 0. In the rows
    // seen here, type 0 holds a component's own text and type 1 an item list, so "CBOda|EN||1" is
    // the combo box's items in English, not yet translated.
    return rowsOf(QStringLiteral("SELECT COMPNAME,LANGCODE,TRANSLATION,ISNULL(CTYPE,-1) FROM "
                                 "LANGSENTD INNER JOIN LANGSENT ON "
                                 "LANGSENT.LANGSENTID=LANGSENTD.LANGSENTID WHERE FORMNAME=") +
                  QuoteSql(form));
}

// Sets the translation of every language row for one component and type. A null CTYPE counts as 0
// here, while translationRows shows it as -1. For example, setTranslation("FKART","LAdi",0,"Name")
// turns "LAdi|EN||0" into "LAdi|EN|Name|0".
void setTranslation(const QString& form, const QString& comp, int type, const QString& text)
{
    execOrFail(setupDb(), QStringLiteral("UPDATE LANGSENTD SET TRANSLATION=") + QuoteSql(text) +
                              QStringLiteral(" WHERE ISNULL(CTYPE,0)=%1 AND LANGSENTID IN (SELECT "
                                             "LANGSENTID FROM LANGSENT WHERE FORMNAME=")
                                  .arg(type) +
                              QuoteSql(form) + QStringLiteral(" AND COMPNAME=") + QuoteSql(comp) +
                              QLatin1Char(')'));
}

// The radio texts exercise the item-list quoting: the second has a comma and a space, and the
// third has double quotes. By the itemLists rules they join to Tek,"Çift, iki kişilik","Aile
// ""büyük""".
const QStringList kRoomTypes{QStringLiteral("Tek"), QStringLiteral("Çift, iki kişilik"),
                             QStringLiteral("Aile \"büyük\"")};

// A translation service of its own, answering `answer` (without one it
// says "404 Not Found"), made the service the program asks.
bool serve(TestHttpServer& service, const QByteArray& answer)
{
    // A server that fails to start returns false, and the caller's QVERIFY stops the test.
    if (!service.start())
        return false;
    // With an empty answer no path is registered, so every request to the service fails.
    if (!answer.isEmpty())
        service.answer(QStringLiteral("/ajax/services/language/translate"), answer);
    // This overwrites the address for the rest of the test only; init points it back at m_http
    // before the next one, since the caller's local server is gone by then.
    WriteSetting(QStringLiteral("Sistem"), QStringLiteral("Google Translation Address"),
                 service.baseUrl());
    return true;
}

// The guest card every harvest test works on: one component of each kind
// the harvest knows, and the ones it must leave out.
class GuestCard : public TFormML
{
public:
    // Each widget below either yields an expected row in firstSources or is one the harvest must
    // leave out. The form's own name and title become the row "FKart|Misafir Kartı".
    explicit GuestCard(QWidget* parent = nullptr) : TFormML(parent)
    {
        setObjectName(QStringLiteral("FKart"));
        setWindowTitle(QStringLiteral("Misafir Kartı"));
        auto* l = new QVBoxLayout(this);
        name = new QLabel(QStringLiteral("Adı"), this);
        name->setObjectName(QStringLiteral("LAdi"));
        l->addWidget(name);
        // Tagged 7 and absent from the expected rows; the data module test shows an action with
        // Tag 7 is skipped too.
        auto* number = new QLabel(QStringLiteral("123"), this);
        number->setObjectName(QStringLiteral("LNo"));
        number->setProperty("Tag", 7);
        l->addWidget(number);
        // This label has no object name, and no row is expected for it.
        l->addWidget(new QLabel(QStringLiteral("İsimsiz"), this));
        // "mnuRecInfo" is one of the names the expected rows leave out.
        auto* counter = new QLabel(QStringLiteral("0/0"), this);
        counter->setObjectName(QStringLiteral("mnuRecInfo"));
        l->addWidget(counter);
        // A 51-character object name; the expected rows leave it out as well.
        auto* longName = new QLabel(QStringLiteral("Uzun"), this);
        longName->setObjectName(QString(51, QLatin1Char('L')));
        l->addWidget(longName);
        // The group box gives two rows: its title as type 0 and its radio buttons' joined texts as
        // type 1.
        types = new QGroupBox(QStringLiteral("Tip"), this);
        types->setObjectName(QStringLiteral("RGTip"));
        auto* tl = new QVBoxLayout(types);
        for (const QString& t : kRoomTypes)
            tl->addWidget(new QRadioButton(t, types));
        l->addWidget(types);
        // A combo box has no caption, so its source row is "CBOda|" with empty text, yet it still
        // gets translation rows of type 0 and type 1.
        rooms = new QComboBox(this);
        rooms->setObjectName(QStringLiteral("CBOda"));
        rooms->addItems({QStringLiteral("Deniz"), QStringLiteral("Dağ")});
        l->addWidget(rooms);
        save = new QPushButton(QStringLiteral("Kaydet"), this);
        save->setObjectName(QStringLiteral("BKaydet"));
        l->addWidget(save);
        // An action added to the form is harvested like a widget, giving "AYazdir|Yazdır".
        auto* print = new QAction(QStringLiteral("Yazdır"), this);
        print->setObjectName(QStringLiteral("AYazdir"));
        addAction(print);
    }

    // These are public so that tests can read the texts after translation.
    QLabel* name;
    QGroupBox* types;
    QComboBox* rooms;
    QPushButton* save;
};

// What the first harvest of the guest card in English leaves, with the
// machine translation off: every text recorded with an empty translation.
QStringList firstSources()
{
    // Kept in alphabetical order to match the sorted comparison.
    return {"AYazdir|Yazdır",      "BKaydet|Kaydet", "CBOda|",
            "FKart|Misafir Kartı", "LAdi|Adı",       "RGTip|Tip"};
}

QStringList firstTranslations()
{
    // Eight rows: one type 0 row for each of the six sources, plus the type 1 item lists of CBOda
    // and RGTip. All have empty translations because machine translation is off.
    return {"AYazdir|EN||0", "BKaydet|EN||0", "CBOda|EN||0", "CBOda|EN||1",
            "FKart|EN||0",   "LAdi|EN||0",    "RGTip|EN||0", "RGTip|EN||1"};
}

// A translator harvesting the guest card at the same moment as others.
int harvestWorker(int argc, char** argv)
{
    // Runs in a separate process. argv[2] is the program folder and argv[3] the signal folder
    // given by translatorsHarvestingAtOnce. Each failure has its own exit code: 2 when startup
    // throws, 3 when the harvest throws, 4 when anything other than a status message was shown.
    QApplication app(argc, argv);
    auto fx = DataFixture::attach(QString::fromLocal8Bit(argv[2]));
    ScriptedUi ui;
    try {
        fx->startSharedModule();
    } catch (const KjxError& e) {
        fprintf(stderr, "worker: %s\n", qPrintable(e.text()));
        return 2;
    }
    SetInterfaceLanguage(QStringLiteral("en"));
    GuestCard card;
    // Blocks until the signal folder releases the copies, so all of them harvest at about the same
    // moment.
    WaitForStart(QString::fromLocal8Bit(argv[3]));
    try {
        HarvestFormTexts(&card);
    } catch (const KjxError& e) {
        fprintf(stderr, "worker: %s\n", qPrintable(e.text()));
        return 3;
    }
    int failures = 0;
    // The ScriptedUi records every message shown. Any message that is not a status counts as a
    // failure and is printed for the parent test.
    for (const auto& s : ui.shown)
        if (s.what != QLatin1String("status")) {
            fprintf(stderr, "worker shown %s: %s\n", qPrintable(s.what), qPrintable(s.text));
            ++failures;
        }
    return failures == 0 ? 0 : 4;
}

} // namespace

class TstTranslationEditors : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void itemLists_data();
    void itemLists();
    void harvestTwiceKeepsRowsAndTranslations();
    void harvestRefusedWithoutLanguage_data();
    void harvestRefusedWithoutLanguage();
    void harvestWithMachineTranslation_data();
    void harvestWithMachineTranslation();
    void harvestOfDataModule();
    void translatorsHarvestingAtOnce();
    void editorHarvestsAndFormTranslatedOnClose();
    void englishLoginShowsTranslatedForm();
    void copyToEveryForm();
    void relabelEntries_data();
    void relabelEntries();
    void relabelInTurkishStoresOneEntry();
    void relabelRefusesOverflow();
    void labelDoubleClickEntersTranslation();
    void machineTranslationForm_data();
    void machineTranslationForm();

private:
    // Fixture and main window made by StartFormsOnDatabase; EndFormsOnDatabase takes both back in
    // cleanupTestCase.
    std::unique_ptr<DataFixture> m_fx;
    std::unique_ptr<QMainWindow> m_main;
    // Created first and reset last, after the forms are ended, so the program never runs without
    // its setup database.
    std::unique_ptr<TestDatabases::OwnSetupDatabase> m_setup;
    // The default translation address: init points the setting at it before each test, so a test
    // without its own service never reaches an outside server.
    TestHttpServer m_http;
};

void TstTranslationEditors::initTestCase()
{
    m_setup = std::make_unique<TestDatabases::OwnSetupDatabase>();
    // The server starts before the server check, so it is running even when the test case is
    // skipped.
    QVERIFY(m_http.start());
    // Without a configured host the whole case fails when the server is required, and is skipped
    // otherwise.
    if (TestDatabases::pgServer().host.isEmpty()) {
        if (TestDatabases::pgRequired())
            QFAIL("PostgreSQL test server not configured (KJX_TEST_PGHOST)");
        QSKIP("no PostgreSQL test server (set KJX_TEST_PGHOST)");
    }
    QVERIFY(StartFormsOnDatabase(SqlEngine::PostgreSQL, m_fx, m_main));
    // Created before EnsureSetupDatabase so that any message shown while the database is made is
    // captured. value(0) gives an empty text when nothing was shown, so the failure message never
    // reads out of range.
    ScriptedUi ui;
    EnsureSetupDatabase();
    QVERIFY2(ui.shown.isEmpty(), qPrintable(ui.shown.value(0).text));
    QVERIFY(SetupDatabaseExists());
    RegisterStandardForms();
}

void TstTranslationEditors::init()
{
    // With rights off, no test is refused by the login's permissions.
    Login().rightsEnforced = false;
    // The translation rows go first, then the source rows they join to, so each test starts with
    // no harvested texts.
    execOrFail(setupDb(), QStringLiteral("DELETE FROM LANGSENTD"));
    execOrFail(setupDb(), QStringLiteral("DELETE FROM LANGSENT"));
    // Each test starts with machine translation off, the address on m_http, and a 2-second
    // time-out; the tests that need the service change these themselves.
    WriteSetting(QStringLiteral("Sistem"), QStringLiteral("Use Google Translation"),
                 QStringLiteral("0"));
    WriteSetting(QStringLiteral("Sistem"), QStringLiteral("Google Translation Address"),
                 m_http.baseUrl());
    WriteSetting(QStringLiteral("Sistem"), QStringLiteral("Google Translation Time-out (sn)"),
                 QStringLiteral("2"));
    m_http.clearRequests();
}

void TstTranslationEditors::cleanup()
{
    // Puts back the Turkish interface and login language that several tests change. The editors
    // and forms left open are then deleted, except the main window.
    SetInterfaceLanguage(QStringLiteral("tr"));
    Login().languageCode = QStringLiteral("tr");
    DeleteTopLevelWidgetsExcept(m_main.get());
}

void TstTranslationEditors::cleanupTestCase()
{
    // The forms are ended before the setup database is dropped.
    EndFormsOnDatabase(m_fx, m_main);
    m_setup.reset();
}

void TstTranslationEditors::itemLists_data()
{
    // Items are joined with commas. An item containing a comma is quoted, quotes inside an item
    // are doubled, and an empty item stays as an empty field. SplitItemList must undo each case
    // exactly.
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("joined");
    QTest::newRow("plain") << QStringList{"Tek", "Çift"} << "Tek,Çift";
    QTest::newRow("comma and space quoted")
        << QStringList{"Tek", "Çift, iki"} << "Tek,\"Çift, iki\"";
    QTest::newRow("quote doubled") << QStringList{"Aile \"büyük\""} << "\"Aile \"\"büyük\"\"\"";
    QTest::newRow("empty item kept") << QStringList{"A", "", "B"} << "A,,B";
}

// One split on both sides: what the harvest writes, runtime translation
// reads back item by item.
void TstTranslationEditors::itemLists()
{
    QFETCH(QStringList, items);
    QFETCH(QString, joined);
    QCOMPARE(JoinItemList(items), joined);
    QCOMPARE(SplitItemList(joined), items);
}

void TstTranslationEditors::harvestTwiceKeepsRowsAndTranslations()
{
    ScriptedUi ui;
    SetInterfaceLanguage(QStringLiteral("en"));
    GuestCard card;
    // The first harvest in English gives exactly the rows of firstSources and firstTranslations.
    HarvestFormTexts(&card);
    QCOMPARE(sourceRows(QStringLiteral("FKART")), firstSources());
    QCOMPARE(translationRows(QStringLiteral("FKART")), firstTranslations());

    // A translator fills some, a new label comes, and the form is
    // harvested again.
    setTranslation(QStringLiteral("FKART"), QStringLiteral("LAdi"), 0, QStringLiteral("Name"));
    // The stored item list uses the same quoting as JoinItemList, so the runtime split must give
    // back three items, one of them with a comma and one with quotes.
    setTranslation(QStringLiteral("FKART"), QStringLiteral("RGTip"), 1,
                   QStringLiteral("Single,\"Double, two\",\"Family \"\"big\"\"\""));
    auto* surname = new QLabel(QStringLiteral("Soyadı"), &card);
    surname->setObjectName(QStringLiteral("LSoyadi"));
    // The second harvest must add the new label's source row and English row while keeping the two
    // translations already entered, not clearing them.
    HarvestFormTexts(&card);
    QStringList sources = firstSources();
    sources << "LSoyadi|Soyadı";
    sources.sort();
    QCOMPARE(sourceRows(QStringLiteral("FKART")), sources);
    QStringList translations = firstTranslations();
    translations.replace(translations.indexOf("LAdi|EN||0"), "LAdi|EN|Name|0");
    translations.replace(translations.indexOf("RGTip|EN||1"),
                         "RGTip|EN|Single,\"Double, two\",\"Family \"\"big\"\"\"|1");
    translations << "LSoyadi|EN||0";
    translations.sort();
    QCOMPARE(translationRows(QStringLiteral("FKART")), translations);

    // The English form then shows the items with their commas and quotes.
    TranslateForm(&card, QStringLiteral("en"));
    QCOMPARE(card.name->text(), QStringLiteral("Name"));
    const auto buttons = card.types->findChildren<QRadioButton*>();
    QCOMPARE(buttons.at(1)->text(), QStringLiteral("Double, two"));
    QCOMPARE(buttons.at(2)->text(), QStringLiteral("Family \"big\""));
    QVERIFY(ui.texts(QStringLiteral("error")).isEmpty());
}

void TstTranslationEditors::harvestRefusedWithoutLanguage_data()
{
    QTest::addColumn<QString>("language");
    // The harvest needs a language other than Turkish. Upper-case "TR" is refused as well, so the
    // check ignores case, and an empty language is refused too. The refusal comes as a KjxError
    // and no row is written.
    QTest::newRow("Turkish") << "tr";
    QTest::newRow("Turkish upper case") << "TR";
    QTest::newRow("none") << "";
}

void TstTranslationEditors::harvestRefusedWithoutLanguage()
{
    QFETCH(QString, language);
    ScriptedUi ui;
    SetInterfaceLanguage(language);
    GuestCard card;
    QString refusal;
    try {
        HarvestFormTexts(&card);
    } catch (const KjxError& e) {
        refusal = e.text();
    }
    QCOMPARE(refusal, QStringLiteral("Lütfen Önce Bir Dil Seçiniz."));
    QCOMPARE(sourceRows(QStringLiteral("FKART")), QStringList());
}

void TstTranslationEditors::harvestWithMachineTranslation_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("items");
    // A well-formed answer gives "Word" for every request. The three room types therefore become
    // "Word,Word,Word", which needs no quoting. An HTML page, garbage bytes and a 404 all leave
    // the translation empty.
    const QByteArray good =
        "{\"responseData\": {\"translatedText\":\"Word\"}, \"responseStatus\": 200}";
    QTest::newRow("answer") << good << "Word"
                            << "Word,Word,Word";
    QTest::newRow("HTML") << QByteArray("<html><body>Service down</body></html>") << ""
                          << "";
    QTest::newRow("garbage") << QByteArray("\x01\x02translatedText") << ""
                             << "";
    QTest::newRow("nothing (404)") << QByteArray() << ""
                                   << "";
}

// A failed request stores nothing: the row stays empty for the translator.
void TstTranslationEditors::harvestWithMachineTranslation()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, label);
    QFETCH(QString, items);
    ScriptedUi ui;
    TestHttpServer service;
    QVERIFY(serve(service, answer));
    WriteSetting(QStringLiteral("Sistem"), QStringLiteral("Use Google Translation"),
                 QStringLiteral("1"));
    // The language is given as "de" but stored as "DE" in the rows checked below.
    SetInterfaceLanguage(QStringLiteral("de"));
    GuestCard card;
    HarvestFormTexts(&card);
    const QStringList rows = translationRows(QStringLiteral("FKART"));
    QVERIFY2(rows.contains("LAdi|DE|" + label + "|0"), qPrintable(rows.join('\n')));
    QVERIFY2(rows.contains("RGTip|DE|" + items + "|1"), qPrintable(rows.join('\n')));
    // The item list went item by item, never as the quoted list.
    const QString requests = service.requests().join(QLatin1Char('\n'));
    // Each item is sent as its own q parameter, so "Tek" is followed by "&". Had the joined list
    // been sent, the text "Tek," would appear in the request.
    QVERIFY2(requests.contains(QStringLiteral("q=Tek&")), qPrintable(requests));
    QVERIFY2(!requests.contains(QStringLiteral("Tek,")), qPrintable(requests));
}

void TstTranslationEditors::harvestOfDataModule()
{
    ScriptedUi ui;
    SetInterfaceLanguage(QStringLiteral("en"));
    // A plain QObject stands for a data module: only its actions are harvested. It is harvested
    // twice to show that no duplicate rows appear.
    QObject module;
    module.setObjectName(QStringLiteral("FDm"));
    auto* go = new QAction(QStringLiteral("Çalıştır"), &module);
    go->setObjectName(QStringLiteral("ACalistir"));
    auto* hidden = new QAction(QStringLiteral("Gizli"), &module);
    hidden->setObjectName(QStringLiteral("AGizli"));
    // With Tag 7 this action is left out, so only ACalistir is stored, under the form name "FDM".
    hidden->setProperty("Tag", 7);
    HarvestModuleTexts(&module);
    HarvestModuleTexts(&module);
    QCOMPARE(sourceRows(QStringLiteral("FDM")), QStringList{"ACalistir|Çalıştır"});
    QCOMPARE(translationRows(QStringLiteral("FDM")), QStringList{"ACalistir|EN||0"});
}

void TstTranslationEditors::translatorsHarvestingAtOnce()
{
    QTemporaryDir signal;
    // Three copies of this program start in worker mode, each given the program folder and the
    // signal folder, with a 120-second limit for starting and for finishing.
    const auto workers = StartWorkerCopiesTogether(
        3,
        [&](int) {
            return QStringList{QStringLiteral("--harvest-worker"), m_fx->programFolder(),
                               signal.path()};
        },
        signal.path(), 120000);
    for (const auto& w : workers) {
        QVERIFY(w->waitForFinished(120000));
        QCOMPARE(w->exitCode(), 0);
    }
    // However the three harvests interleave, the result must equal a single harvest, with no
    // duplicate rows.
    QCOMPARE(sourceRows(QStringLiteral("FKART")), firstSources());
    QCOMPARE(translationRows(QStringLiteral("FKART")), firstTranslations());
}

// Ctrl+Alt+L on a dialog: "Tercüme et" in the editor harvests the base
// form once and the dialog; the translator types; closing the editor
// translates the dialog.
void TstTranslationEditors::editorHarvestsAndFormTranslatedOnClose()
{
    ScriptedUi ui;
    SetInterfaceLanguage(QStringLiteral("en"));
    Login().languageCode = QStringLiteral("en");
    GuestCard card;
    card.show();
    // The callback runs while the editor is open as a modal dialog. Its checks are collected as
    // failures, because QVERIFY cannot stop the test from inside it.
    ModalAnswer<TFLangSentD> editor([](TFLangSentD* f, QStringList& failures) {
        ModalAnswer<TFLangSentD>::expect(failures, TranslatedForm() != nullptr, "form remembered");
        // "mnuTercume" harvests the remembered form; the 8 rows listed are as many as
        // firstTranslations has for the card.
        f->trigger(QStringLiteral("mnuTercume"));
        TDDSet* ds = f->master();
        ModalAnswer<TFLangSentD>::expect(failures, ds->active() && ds->recordCount() == 8,
                                         QStringLiteral("rows listed: %1").arg(ds->recordCount()));
        // Only three rows get a translation: the title, the name label and the combo box's item
        // list ("Sea,Mountain", type 1). Every other row is skipped.
        for (ds->first(); !ds->eof(); ds->next()) {
            const QString comp = ds->fieldByName(QStringLiteral("COMPNAME"))->asString();
            const int type = ds->fieldByName(QStringLiteral("CTYPE"))->asString().toInt();
            QString text;
            if (comp == QLatin1String("FKart"))
                text = QStringLiteral("Guest Card");
            else if (comp == QLatin1String("LAdi"))
                text = QStringLiteral("Name");
            else if (comp == QLatin1String("CBOda") && type == 1)
                text = QStringLiteral("Sea,Mountain");
            if (text.isEmpty())
                continue;
            ds->edit();
            ds->fieldByName(QStringLiteral("TRANSLATION"))->setValue(text);
            ds->post();
        }
        // Closing the editor translates the remembered form, which the checks after
        // OpenTranslationEditor rely on.
        f->close();
    });
    card.OpenTranslationEditor();
    QVERIFY2(editor.ok(), qPrintable(editor.failures()));
    QCOMPARE(card.windowTitle(), QStringLiteral("Guest Card"));
    QCOMPARE(card.name->text(), QStringLiteral("Name"));
    QCOMPARE(card.rooms->itemText(1), QStringLiteral("Mountain"));
    // The base form was harvested once for English.
    QVERIFY(sourceRows(QStringLiteral("FSTDDEV")).contains("AEkle|&Ekle "));
    QVERIFY2(ui.texts(QStringLiteral("error")).isEmpty(),
             qPrintable(ui.texts(QStringLiteral("error")).join('\n')));
    QVERIFY2(ui.texts(QStringLiteral("exception")).isEmpty(),
             qPrintable(ui.texts(QStringLiteral("exception")).join('\n')));
}

// After the texts are harvested and translated, a user logged in in
// English sees the standard form translated, its own texts and the base
// form's.
void TstTranslationEditors::englishLoginShowsTranslatedForm()
{
    ScriptedUi ui;
    SetInterfaceLanguage(QStringLiteral("en"));
    {
        // The bare base form is harvested under "FSTDDEV" first, so the list form's harvest below
        // can leave the base texts out.
        TFStdDev bare;
        bare.setObjectName(QStringLiteral("FSTDDEV"));
        HarvestFormTexts(&bare);
    }
    {
        TFStdDev list;
        list.setObjectName(QStringLiteral("FMisafirListe"));
        list.setWindowTitle(QStringLiteral("Misafir Listesi"));
        HarvestFormTexts(&list);
    }
    // The base form's texts are not harvested again for the list.
    QCOMPARE(sourceRows(QStringLiteral("FMISAFIRLISTE")),
             QStringList{"FMisafirListe|Misafir Listesi"});
    setTranslation(QStringLiteral("FMISAFIRLISTE"), QStringLiteral("FMisafirListe"), 0,
                   QStringLiteral("Guest List"));
    setTranslation(QStringLiteral("FSTDDEV"), QStringLiteral("AEkle"), 0, QStringLiteral("&Add"));
    // With the login in English, showing the form translates its title from its own rows and its
    // action from the base form's rows.
    Login().languageCode = QStringLiteral("en");
    auto* list = new TFStdDev;
    list->setObjectName(QStringLiteral("FMisafirListe"));
    list->setWindowTitle(QStringLiteral("Misafir Listesi"));
    list->show();
    QCOMPARE(list->windowTitle(), QStringLiteral("Guest List"));
    QCOMPARE(list->action(QStringLiteral("AEkle"))->text(), QStringLiteral("&Add"));
    list->close();
    delete list;
}

void TstTranslationEditors::copyToEveryForm()
{
    ScriptedUi ui;
    SetInterfaceLanguage(QStringLiteral("en"));
    GuestCard card;
    HarvestFormTexts(&card);
    // A second form has a button with the same source text "Kaydet" under a different name, and
    // the copy must reach it.
    QWidget other;
    other.setObjectName(QStringLiteral("FBaska"));
    auto* save = new QPushButton(QStringLiteral("Kaydet"), &other);
    save->setObjectName(QStringLiteral("BTamam"));
    HarvestFormTexts(&other);
    setTranslation(QStringLiteral("FKART"), QStringLiteral("BKaydet"), 0, QStringLiteral("Save"));
    // Answers yes to the confirmation that "Tüm Formlarda" shows.
    ui.formAnswers.enqueue(true);
    auto* editor = new TFLangSentD;
    editor->show();
    TDDSet* ds = editor->master();
    QVERIFY(ds->active());
    // English: the English translation column is not shown, the source is.
    QStringList columns;
    for (int c = 0; c < editor->listView()->model()->columnCount(); ++c)
        columns << editor->listView()->model()->headerData(c, Qt::Horizontal).toString();
    QVERIFY2(!columns.contains(QStringLiteral("English Translation")) &&
                 columns.contains(QStringLiteral("Caption")),
             qPrintable(columns.join(',')));
    QVERIFY(ds->locate(QStringLiteral("TRANSLATION"), QStringLiteral("Save")));
    const int row = ds->recNo();
    // The translation "Save" is copied to every row with the same source text. Here that is BTamam
    // on FBASKA, and the current record stays where it was.
    editor->trigger(QStringLiteral("ATumFormlarda"));
    QCOMPARE(ds->recNo(), row);
    QVERIFY(translationRows(QStringLiteral("FBASKA")).contains("BTamam|EN|Save|0"));
    QCOMPARE(ui.texts(QStringLiteral("form")),
             QStringList{"Tüm Formlarda Kaydet  Çevrilecektir. Onaylayınız"});
    // An empty translation is refused.
    for (ds->first(); !ds->eof(); ds->next())
        if (ds->fieldByName(QStringLiteral("CAPTION"))->asString() == QStringLiteral("Adı"))
            break;
    QVERIFY(!ds->eof());
    editor->trigger(QStringLiteral("ATumFormlarda"));
    QVERIFY(ui.texts(QStringLiteral("error"))
                .contains(QStringLiteral("Çevirisi yapılmamış. Önce çevirisini giriniz.")));
    // The machine translation switch is the shared setting.
    editor->googleBox()->click();
    QCOMPARE(ReadSetting(QStringLiteral("Sistem"), QStringLiteral("Use Google Translation"),
                         QStringLiteral("0")),
             QStringLiteral("1"));
    QTest::mouseClick(editor->googleImage(), Qt::LeftButton);
    QCOMPARE(ReadSetting(QStringLiteral("Sistem"), QStringLiteral("Use Google Translation"),
                         QStringLiteral("0")),
             QStringLiteral("0"));
    QVERIFY(!editor->googleBox()->isChecked());
    editor->close();
    delete editor;
}

void TstTranslationEditors::relabelEntries_data()
{
    // Entries have the form name=text;. The entry for the name is removed wherever it is and
    // appended at the end. Only the exact name matches, so XLabel1 and Label10 stay. A ';' in the
    // text is dropped, '=' is kept, and stray text without '=' is left as it is.
    QTest::addColumn<QString>("labels");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("first entry") << ""
                                 << "Label1"
                                 << "Adı"
                                 << "Label1=Adı;";
    QTest::newRow("replaced, others kept") << "Label2=B;Label1=A;Label3=C;"
                                           << "Label1"
                                           << "Yeni"
                                           << "Label2=B;Label3=C;Label1=Yeni;";
    QTest::newRow("exact name: XLabel1 kept") << "XLabel1=X;Label1=A;"
                                              << "Label1"
                                              << "Yeni"
                                              << "XLabel1=X;Label1=Yeni;";
    QTest::newRow("name is a prefix: Label10 kept") << "Label10=X;"
                                                    << "Label1"
                                                    << "Yeni"
                                                    << "Label10=X;Label1=Yeni;";
    QTest::newRow("semicolon stripped") << ""
                                        << "Label1"
                                        << "a;b"
                                        << "Label1=ab;";
    QTest::newRow("equals sign kept in text") << ""
                                              << "Label1"
                                              << "a=b"
                                              << "Label1=a=b;";
    QTest::newRow("stray text without = kept") << "garbage;Label1=A;"
                                               << "Label1"
                                               << "B"
                                               << "garbage;Label1=B;";
}

void TstTranslationEditors::relabelEntries()
{
    QFETCH(QString, labels);
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(ReplaceLabelEntry(labels, name, text), expected);
}

// The form's labels are stored in the main database's FORMLAR row; it is reset so the label list
// starts with one unrelated entry.
void TstTranslationEditors::relabelInTurkishStoresOneEntry()
{
    ScriptedUi ui;
    execOrFail(FSDM->DB, QStringLiteral("DELETE FROM FORMLAR WHERE FORMADI='FKart'"));
    execOrFail(FSDM->DB, QStringLiteral("INSERT INTO FORMLAR (FORMADI,ETIKETLER) VALUES "
                                        "('FKart','XLabelAdi=Eski;')"));
    GuestCard card;
    card.show();
    // The first answer contains a ';', which is stripped, so the label reads "İsim". The second
    // replaces that entry, leaving one "LAdi" entry after "XLabelAdi".
    ui.inputAnswers << QStringLiteral("İsim;") << QStringLiteral("Ad");
    QTest::mouseDClick(card.name, Qt::LeftButton);
    QCOMPARE(card.name->text(), QStringLiteral("İsim"));
    QTest::mouseDClick(card.name, Qt::LeftButton);
    QCOMPARE(card.name->text(), QStringLiteral("Ad"));
    QCOMPARE(SqlLookup(QStringLiteral("SELECT ETIKETLER FROM FORMLAR WHERE FORMADI='FKart'")),
             QStringLiteral("XLabelAdi=Eski;LAdi=Ad;"));
    QCOMPARE(ui.shown.first().what, QStringLiteral("input"));
    QCOMPARE(ui.shown.first().title, QStringLiteral("Yeni Etiket"));
    // Cancel changes nothing.
    QTest::mouseDClick(card.name, Qt::LeftButton);
    QCOMPARE(card.name->text(), QStringLiteral("Ad"));
    // The setup database is not touched in Turkish.
    QCOMPARE(sourceRows(QStringLiteral("FKART")), QStringList());
}

void TstTranslationEditors::relabelRefusesOverflow()
{
    ScriptedUi ui;
    // The stored list is 7 + 240 + 1 = 248 characters. Adding "LAdi=Misafirin adı ve soyadı;" (29
    // characters) would make 277, so the relabel is refused.
    const QString full = QStringLiteral("LDiger=") + QString(240, QLatin1Char('x')) + ';';
    execOrFail(FSDM->DB, QStringLiteral("DELETE FROM FORMLAR WHERE FORMADI='FKart'"));
    execOrFail(FSDM->DB, QStringLiteral("INSERT INTO FORMLAR (FORMADI,ETIKETLER) VALUES "
                                        "('FKart',") +
                             QuoteSql(full) + QLatin1Char(')'));
    GuestCard card;
    card.show();
    ui.inputAnswers << QStringLiteral("Misafirin adı ve soyadı");
    QTest::mouseDClick(card.name, Qt::LeftButton);
    // The refusal leaves the label, the stored row and the shown exception count of one unchanged.
    QCOMPARE(card.name->text(), QStringLiteral("Adı"));
    QCOMPARE(SqlLookup(QStringLiteral("SELECT ETIKETLER FROM FORMLAR WHERE FORMADI='FKart'")),
             full);
    QCOMPARE(ui.texts(QStringLiteral("exception")).size(), 1);
}

void TstTranslationEditors::labelDoubleClickEntersTranslation()
{
    ScriptedUi ui;
    SetInterfaceLanguage(QStringLiteral("en"));
    GuestCard card;
    card.show();
    // In English, a double click asks for the translation, titled with the language code. It
    // stores one source row and one English row for that label only.
    ui.inputAnswers << QStringLiteral("Name") << QStringLiteral("First name");
    QTest::mouseDClick(card.name, Qt::LeftButton);
    QCOMPARE(card.name->text(), QStringLiteral("Name"));
    QCOMPARE(ui.shown.first().title, QStringLiteral("EN Translation"));
    QCOMPARE(sourceRows(QStringLiteral("FKART")), QStringList{"LAdi|Adı"});
    QCOMPARE(translationRows(QStringLiteral("FKART")), QStringList{"LAdi|EN|Name|0"});
    // Again: the same rows, the new text.
    QTest::mouseDClick(card.name, Qt::LeftButton);
    QCOMPARE(translationRows(QStringLiteral("FKART")), QStringList{"LAdi|EN|First name|0"});
    // Switched off by the setting: the Turkish relabel instead (no FORMLAR
    // row: the label alone changes).
    WriteSetting(QStringLiteral("Language"), QStringLiteral("Etikete DblClick Ile Translation Gir"),
                 QStringLiteral("0"));
    execOrFail(FSDM->DB, QStringLiteral("DELETE FROM FORMLAR WHERE FORMADI='FKart'"));
    ui.inputAnswers << QStringLiteral("Ad");
    QTest::mouseDClick(card.name, Qt::LeftButton);
    QCOMPARE(card.name->text(), QStringLiteral("Ad"));
    QCOMPARE(translationRows(QStringLiteral("FKART")), QStringList{"LAdi|EN|First name|0"});
    // Restored to "1" for the tests that follow.
    WriteSetting(QStringLiteral("Language"), QStringLiteral("Etikete DblClick Ile Translation Gir"),
                 QStringLiteral("1"));
}

void TstTranslationEditors::machineTranslationForm_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("translation");
    // On success the answer is both shown and kept as the translation. On failure the box shows
    // the source text "Günaydın" while translation() stays empty.
    QTest::newRow("answer") << QByteArray("{\"responseData\": {\"translatedText\":\"Good "
                                          "morning\"}, \"responseStatus\": 200}")
                            << "Good morning"
                            << "Good morning";
    QTest::newRow("HTML") << QByteArray("<html>502 Bad Gateway</html>") << "Günaydın"
                          << "";
    QTest::newRow("nothing") << QByteArray() << "Günaydın"
                             << "";
}

void TstTranslationEditors::machineTranslationForm()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, shown);
    QFETCH(QString, translation);
    ScriptedUi ui;
    TestHttpServer service;
    QVERIFY(serve(service, answer));
    TFCevir form;
    form.show();
    QVERIFY(form.cbFrom->findData(QStringLiteral("EN")) >= 0);
    form.edtFrom->setText(QStringLiteral("Günaydın"));
    // With no source language the click is refused with an exception and no request is sent, so
    // the service later sees exactly one request.
    form.setLanguages(QString(), QStringLiteral("en"));
    QTest::mouseClick(form.btnTranslate, Qt::LeftButton);
    QCOMPARE(ui.texts(QStringLiteral("exception")),
             QStringList{"Hangi Dilden Çevirileceğini Seçiniz!"});
    form.setLanguages(QStringLiteral("tr"), QStringLiteral("en"));
    QTest::mouseClick(form.btnTranslate, Qt::LeftButton);
    QCOMPARE(form.edtTo->text(), shown);
    QCOMPARE(form.translation(), translation);
    QCOMPARE(service.requests().size(), 1);
    // The language pair goes in lower case at the end of the request.
    QVERIFY(service.requests().first().endsWith(QStringLiteral("&langpair=tr|en")));
    QTest::mouseClick(form.btnClose, Qt::LeftButton);
    QVERIFY(!form.isVisible());
}

int main(int argc, char** argv)
{
    // A worker copy is this same program started with "--harvest-worker", the program folder and
    // the signal folder. It returns before the test's QApplication is made, because harvestWorker
    // creates its own.
    if (argc >= 4 && qstrcmp(argv[1], "--harvest-worker") == 0)
        return harvestWorker(argc, argv);
    QApplication app(argc, argv);
    TstTranslationEditors t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_translationeditors.moc"
