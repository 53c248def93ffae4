/*
 * Exercises the text-translation layer against the setup database. LANGSENT holds each source text
 * under an upper-case key with Turkish letters folded, plus its form and component names, and
 * LANGSENTD holds one translation row per language for each source. Each test seeds rows with
 * seed(), switches the interface language, calls TranslateText, TranslateForm or the message
 * functions while a ScriptedUi collects whatever would be shown, and then compares the rows read
 * back through rowsOf with the expected sorted lists. init empties both tables and switches off
 * machine translation and the confirmation prompt before every test, and cleanup puts the
 * interface back to Turkish. main runs the test object, or with --race-worker acts as one of the
 * worker processes of the concurrency test.
 */
#include "DataFixture.h"
#include "DbProbe.h"
#include "Messages.h"
#include "ModalAnswer.h"
#include "ScriptedUi.h"
#include "SettingsStore.h"
#include "SetupDatabase.h"
#include "SetupRows.h"
#include "SqlLiterals.h"
#include "TDDSet.h"
#include "TFConfirmMsgForm.h"
#include "TFSDM.h"
#include "TestDatabases.h"
#include "TestHttpServer.h"
#include "Translation.h"
#include "WidgetUiServices.h"
#include "WorkerCopies.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlRecord>
#include <QTabBar>
#include <QTableView>
#include <QTextStream>
#include <QtTest>

// The standard list/edit form (translated, never shown here).
#include "TFStdDev.h"

namespace {

// Looked up on every call, because tests stop and restart the shared module between and within
// tests.
TOrvanixDB* setupDb()
{
    return FSDM->DBSetup;
}

// Seeds one source text and its translation; gives the source row's number.
int seed(const QString& form, const QString& comp, const QString& text, const QString& language,
         const QString& translation, int type = 0)
{
    // Static, so it keeps counting across tests even though init empties the tables: the first
    // call gives 1001, the next 1002, and no two seeded rows share a LANGSENTID within one
    // process.
    static int next = 1000;
    const int id = ++next;
    // The text is stored exactly as given, so callers pass the already upper-cased, letter-folded
    // key when they want a lookup to hit it. QuoteSql lets quotes inside form, component or text
    // survive.
    execOrFail(setupDb(),
               QStringLiteral("INSERT INTO LANGSENT (LANGSENTID,FORMNAME,COMPNAME,LANGSENT) "
                              "VALUES (%1,%2,%3,%4)")
                   .arg(id)
                   .arg(QuoteSql(form), QuoteSql(comp), QuoteSql(text)));
    // CTYPE defaults to 0; translateForm passes 1 for rows whose text and translation are
    // comma-separated item lists.
    execOrFail(setupDb(), QStringLiteral("INSERT INTO LANGSENTD (LANGSENTID,LANGCODE,TRANSLATION,"
                                         "CTYPE) VALUES (%1,%2,%3,%4)")
                              .arg(id)
                              .arg(QuoteSql(language), QuoteSql(translation))
                              .arg(type));
    return id;
}

// "key|form|comp" of every LANGSENT row.
QStringList sourceRows()
{
    // Empty form and component names come back as empty fields, giving rows such as "KAYIT
    // SILINSIN MI?||".
    return rowsOf(QStringLiteral("SELECT LANGSENT,FORMNAME,COMPNAME FROM LANGSENT"));
}

// "key|language|translation|type" of every LANGSENTD row (type -1 for NULL).
QStringList translationRows()
{
    // ISNULL turns a NULL CTYPE into -1, so a missing type is told apart from type 0. The inner
    // join leaves out translation rows whose source row is gone.
    return rowsOf(QStringLiteral(
        "SELECT LANGSENT,LANGCODE,TRANSLATION,ISNULL(CTYPE,-1) FROM LANGSENTD INNER JOIN "
        "LANGSENT ON LANGSENT.LANGSENTID=LANGSENTD.LANGSENTID"));
}

// How many distinct new texts each race worker shows.
constexpr int kRaceTexts = 15;

// Every text holds Turkish letters, so the stored key must go through folding; the number makes
// each of the kRaceTexts texts distinct.
QString raceText(int i)
{
    return QStringLiteral("Aynı anda görülen yeni mesaj %1").arg(i);
}

// A workstation meeting the same new messages as the others at the same
// moment.
int raceWorker(int argc, char** argv)
{
    // argv[2] is the program folder, argv[3] the interface language and argv[4] the signal folder,
    // in the order workstationsMeetingNewTextsAtOnce builds them. Exit code 2 means the module
    // failed to start, 3 means something other than the message form was shown, 0 means success.
    QCoreApplication app(argc, argv);
    auto fx = DataFixture::attach(QString::fromLocal8Bit(argv[2]));
    ScriptedUi ui;
    try {
        // A start failure is reported on stderr rather than left to escape main.
        fx->startSharedModule();
    } catch (const KjxError& e) {
        fprintf(stderr, "worker: %s\n", qPrintable(e.text()));
        return 2;
    }
    SetInterfaceLanguage(QString::fromLocal8Bit(argv[3]));
    InstallMessageTranslation();
    // Blocks until the shared signal folder says go, so all workers reach the loop below at about
    // the same moment and meet the same unknown texts together.
    WaitForStart(QString::fromLocal8Bit(argv[4]));
    for (int i = 0; i < kRaceTexts; ++i)
        ShowInfoMessage(raceText(i));
    int failures = 0;
    // Any entry that is not the plain message form, such as an error or a warning raised while
    // recording a text, counts as a failure.
    for (const auto& s : ui.shown)
        if (s.what != QLatin1String("form")) {
            fprintf(stderr, "worker shown %s: %s\n", qPrintable(s.what), qPrintable(s.text));
            ++failures;
        }
    return failures == 0 ? 0 : 3;
}

} // namespace

class TstTranslation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void translateText_data();
    void translateText();
    void turkishInterfaceSendsNothing();
    void desktopDatabaseKeepsTexts();
    void messagesPassThroughTranslation();
    void confirmationBoxStoresAnswer();
    void messageFormDoubleClickAsksTranslation();
    void missingSetupDatabaseShowsTextsAsGiven();
    void failingQueryKeepsFormAndText();
    void translateForm();
    void standardFormOwnRowsWinOverBase();
    void frontOfficeFormsShareTranslations_data();
    void frontOfficeFormsShareTranslations();
    void georgianTakesLanguageFont();
    void machineTranslation_data();
    void machineTranslation();
    void machineTranslationOffSendsNothing();
    void workstationsMeetingNewTextsAtOnce();

private:
    // Program-database fixture on PostgreSQL, created in initTestCase and stopped in
    // cleanupTestCase.
    std::unique_ptr<DataFixture> m_fx;
    // Setup database owned by this test; its name is written back into KJX_SETUP_DATABASE after
    // missingSetupDatabaseShowsTextsAsGiven points the module elsewhere.
    std::unique_ptr<TestDatabases::OwnSetupDatabase> m_setup;
    // Shared HTTP server started once; init clears its recorded requests and answer delay before
    // every test.
    TestHttpServer m_http;
};

// The setup database and HTTP server come first so they exist before the fixture starts the shared
// module. Without a PostgreSQL host the whole case is skipped, or fails when pgRequired says the
// server is mandatory.
void TstTranslation::initTestCase()
{
    m_setup = std::make_unique<TestDatabases::OwnSetupDatabase>();
    QVERIFY(m_http.start());
    m_fx = std::make_unique<DataFixture>(SqlEngine::PostgreSQL);
    if (TestDatabases::pgServer().host.isEmpty()) {
        if (TestDatabases::pgRequired())
            QFAIL("PostgreSQL test server not configured (KJX_TEST_PGHOST)");
        QSKIP("no PostgreSQL test server (set KJX_TEST_PGHOST)");
    }
    QVERIFY2(m_fx->ok(), qPrintable(m_fx->error()));
    ScriptedUi ui;
    m_fx->startSharedModule();
    // Called while ScriptedUi is alive, so any message it would show is captured and fails the
    // check on the next line.
    EnsureSetupDatabase();
    QVERIFY2(ui.shown.isEmpty(), qPrintable(ui.shown.value(0).text));
    QVERIFY(SetupDatabaseExists());
}

void TstTranslation::init()
{
    // A test that stopped the shared module, such as missingSetupDatabaseShowsTextsAsGiven, leaves
    // FSDM unset; it is restarted here with the restored environment.
    if (!FSDM)
        m_fx->startSharedModule();
    // Translations are removed before the sources they point at by LANGSENTID.
    execOrFail(setupDb(), QStringLiteral("DELETE FROM LANGSENTD"));
    execOrFail(setupDb(), QStringLiteral("DELETE FROM LANGSENT"));
    // Machine translation and the confirmation prompt are off at the start of every test, so texts
    // are only looked up and recorded; tests needing either switch it on themselves.
    WriteSetting(QStringLiteral("Sistem"), QStringLiteral("Use Google Translation"),
                 QStringLiteral("0"));
    WriteSetting(QStringLiteral("LANG"), QStringLiteral("Textlerin Tercumesini Onaylat"),
                 QStringLiteral("0"));
    m_http.clearRequests();
    m_http.setAnswerDelay(0);
}

void TstTranslation::cleanup()
{
    // Turkish is the starting language, under which nothing is translated or recorded.
    SetInterfaceLanguage(QStringLiteral("tr"));
    // Removes the translator InstallMessageTranslation put in place, so message functions in the
    // next test show texts untouched until it is installed again.
    SetMessageTranslator({});
}

void TstTranslation::cleanupTestCase()
{
    if (m_fx)
        m_fx->stopSharedModule();
    // Released only after the shared module has stopped using it.
    m_setup.reset();
}

// An empty seededKey means nothing is seeded; sources and translations are the full expected
// contents of both tables afterwards, in sorted order.
void TstTranslation::translateText_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("comp");
    QTest::addColumn<QString>("seededKey");
    QTest::addColumn<QString>("seededTranslation");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<QStringList>("translations");

    // 301 characters with a Turkish letter first: folded and upper-cased, then cut, it must equal
    // longKey, "C" followed by 254 "A", 255 characters in all, so the seeded row is found and
    // "Long" is returned.
    const QString longText = QStringLiteral("Ç") + QString(300, QLatin1Char('a'));
    const QString longKey = QStringLiteral("C") + QString(254, QLatin1Char('A'));
    // A text met for the first time adds a source row with empty form and component and an EN row
    // with an empty translation and type 0, and is shown unchanged.
    QTest::newRow("first time in English: recorded, shown as given")
        << "en"
        << "Kayıt silinsin mi?"
        << ""
        << ""
        << ""
        << ""
        << "Kayıt silinsin mi?" << QStringList{"KAYIT SILINSIN MI?||"}
        << QStringList{"KAYIT SILINSIN MI?|EN||0"};
    QTest::newRow("translated") << "en"
                                << "Kayıt silinsin mi?"
                                << ""
                                << ""
                                << "KAYIT SILINSIN MI?"
                                << "Delete the record?"
                                << "Delete the record?" << QStringList{"KAYIT SILINSIN MI?||"}
                                << QStringList{"KAYIT SILINSIN MI?|EN|Delete the record?|0"};
    // A seeded row with an empty translation is found, not duplicated, and the text is shown
    // unchanged.
    QTest::newRow("recorded, not translated yet")
        << "en"
        << "Kaydedildi"
        << ""
        << ""
        << "KAYDEDILDI"
        << ""
        << "Kaydedildi" << QStringList{"KAYDEDILDI||"} << QStringList{"KAYDEDILDI|EN||0"};
    // The seed is English only, so German adds a DE row under the existing source and shows the
    // text unchanged.
    QTest::newRow("another language gets its own row")
        << "de"
        << "Kaydedildi"
        << ""
        << ""
        << "KAYDEDILDI"
        << "Saved"
        << "Kaydedildi" << QStringList{"KAYDEDILDI||"}
        << QStringList{"KAYDEDILDI|DE||0", "KAYDEDILDI|EN|Saved|0"};
    // Quotes survive in all three columns; the form and component are stored as given, not
    // upper-cased, while the key is folded from "'Ad' boş" to "'AD' BOS".
    QTest::newRow("quotes in text, form and component")
        << "en"
        << "'Ad' boş"
        << "F'Kart"
        << "Lbl'1"
        << ""
        << ""
        << "'Ad' boş" << QStringList{"'AD' BOS|F'Kart|Lbl'1"} << QStringList{"'AD' BOS|EN||0"};
    QTest::newRow("key cut to 255 characters")
        << "en" << longText << ""
        << "" << longKey << "Long"
        << "Long" << QStringList{longKey + "||"} << QStringList{longKey + "|EN|Long|0"};
}

// The seed always goes in under EN; rows for other languages must come from TranslateText itself.
void TstTranslation::translateText()
{
    QFETCH(QString, language);
    QFETCH(QString, text);
    QFETCH(QString, form);
    QFETCH(QString, comp);
    QFETCH(QString, seededKey);
    QFETCH(QString, seededTranslation);
    QFETCH(QString, expected);
    QFETCH(QStringList, sources);
    QFETCH(QStringList, translations);
    ScriptedUi ui;
    // Seeded under the same form and component the lookup uses, so the existing row is the one
    // found.
    if (!seededKey.isEmpty())
        seed(form, comp, seededKey, QStringLiteral("EN"), seededTranslation);
    SetInterfaceLanguage(language);
    QCOMPARE(TranslateText(text, form, comp), expected);
    // Met again: read, nothing added.
    QCOMPARE(TranslateText(text, form, comp), expected);
    QCOMPARE(sourceRows(), sources);
    QCOMPARE(translationRows(), translations);
    QVERIFY2(ui.shown.isEmpty(), qPrintable(ui.shown.value(0).text));
}

// Rows for both the plain text and the form's label exist with EN translations, yet a Turkish
// interface leaves both texts alone even when TranslateForm is given "EN": the interface language
// decides.
void TstTranslation::turkishInterfaceSendsNothing()
{
    seed(QString(), QString(), QStringLiteral("EVET"), QStringLiteral("EN"), QStringLiteral("Yes"));
    QWidget form;
    form.setObjectName(QStringLiteral("FKart"));
    auto* label = new QLabel(QStringLiteral("Evet"), &form);
    label->setObjectName(QStringLiteral("Label1"));
    seed(QStringLiteral("FKART"), QStringLiteral("Label1"), QStringLiteral("Evet"),
         QStringLiteral("EN"), QStringLiteral("Yes"));
    SetInterfaceLanguage(QStringLiteral("tr"));
    // Records every statement run on the setup connection while alive; an empty list at the end
    // means no query was sent at all.
    StatementRecorder onSetup(setupDb());
    QCOMPARE(TranslateText(QStringLiteral("Evet")), QStringLiteral("Evet"));
    TranslateForm(&form, QStringLiteral("EN"));
    QCOMPARE(label->text(), QStringLiteral("Evet"));
    QCOMPARE(onSetup.statements, QStringList());
}

// A SQLite program database gets its own fixture; even in English no text is translated and the
// setup connection receives no statement.
void TstTranslation::desktopDatabaseKeepsTexts()
{
    DataFixture desktop{SqlEngine::SQLite};
    QVERIFY2(desktop.ok(), qPrintable(desktop.error()));
    ScriptedUi ui;
    TFSDM* fsdm = desktop.startSharedModule();
    SetInterfaceLanguage(QStringLiteral("en"));
    StatementRecorder onDb(fsdm->DB);
    StatementRecorder onSetup(fsdm->DBSetup);
    QCOMPARE(TranslateText(QStringLiteral("Kayıt silinsin mi?")),
             QStringLiteral("Kayıt silinsin mi?"));
    QWidget form;
    form.setObjectName(QStringLiteral("FKart"));
    form.setWindowTitle(QStringLiteral("Kart"));
    TranslateForm(&form, QStringLiteral("EN"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Kart"));
    QCOMPARE(onSetup.statements, QStringList());
    QVERIFY(ui.shown.isEmpty());
    desktop.stopSharedModule();
}

// Both sources are seeded without form or component, as message texts are looked up that way.
void TstTranslation::messagesPassThroughTranslation()
{
    ScriptedUi ui;
    seed(QString(), QString(), QStringLiteral("KAYIT SILINSIN MI?"), QStringLiteral("EN"),
         QStringLiteral("Delete the record?"));
    seed(QString(), QString(), QStringLiteral("KAYIT BULUNAMADI"), QStringLiteral("EN"),
         QStringLiteral("Record not found"));
    InstallMessageTranslation();
    // Turkish until the interface language changes; nothing else is needed.
    ShowInfoMessage(QStringLiteral("Kayıt bulunamadı"));
    SetInterfaceLanguage(QStringLiteral("en"));
    ShowInfoMessage(QStringLiteral("Kayıt bulunamadı"));
    AskConfirm(QStringLiteral("Kayıt silinsin mi?"));
    ShowWarning(QStringLiteral("Kayıt bulunamadı"));
    ShowError(QStringLiteral("Kayıt bulunamadı"));
    // Both the balloon's title and its text are translated: the title to "Record not found", the
    // text to "Delete the record?".
    ShowHintBalloon(-1, -1, QStringLiteral("Kayıt bulunamadı"),
                    QStringLiteral("Kayıt silinsin mi?"), QString(), 2, 200);
    // Not translated, by design of that box.
    AskYesNoCancel(QStringLiteral("Kayıt silinsin mi?"));
    // AskConfirm appears as a form entry, which is why three texts are expected here.
    QCOMPARE(ui.texts(QStringLiteral("form")),
             QStringList({"Kayıt bulunamadı", "Record not found", "Delete the record?"}));
    QCOMPARE(ui.texts(QStringLiteral("warning")), QStringList{"Record not found"});
    QCOMPARE(ui.texts(QStringLiteral("error")), QStringList{"Record not found"});
    QCOMPARE(ui.texts(QStringLiteral("hint")), QStringList{"Delete the record?"});
    // The question box is the last entry, so the hint balloon is second from the end.
    QCOMPARE(ui.shown.at(ui.shown.size() - 2).title, QStringLiteral("Record not found"));
    QCOMPARE(ui.texts(QStringLiteral("question")), QStringList{"Kayıt silinsin mi?"});
    // Gives the Turkish source text rather than the English that was displayed.
    QCOMPARE(MessageFormText(), QStringLiteral("Kayıt silinsin mi?"));
}

// With the confirmation setting on, each TranslateText opens an input prompt titled with the
// language code whose text is the source, "|", then the current translation.
void TstTranslation::confirmationBoxStoresAnswer()
{
    ScriptedUi ui;
    SetInterfaceLanguage(QStringLiteral("en"));
    WriteSetting(QStringLiteral("LANG"), QStringLiteral("Textlerin Tercumesini Onaylat"),
                 QStringLiteral("1"));
    // Consumed by the first prompt, whose current translation is still empty ("Kaydedildi|").
    ui.inputAnswers << QStringLiteral("Saved");
    QCOMPARE(TranslateText(QStringLiteral("Kaydedildi")), QStringLiteral("Saved"));
    QCOMPARE(ui.shown.size(), 1);
    QCOMPARE(ui.shown[0].what, QStringLiteral("input"));
    QCOMPARE(ui.shown[0].title, QStringLiteral("Please Enter EN Translation :"));
    QCOMPARE(ui.shown[0].text, QStringLiteral("Kaydedildi|"));
    // Cancelled: the stored translation stands, offered as the answer.
    QCOMPARE(TranslateText(QStringLiteral("Kaydedildi")), QStringLiteral("Saved"));
    // The second prompt has no queued answer, so it is cancelled; it offered "Saved", which stays
    // stored and is returned.
    QCOMPARE(ui.shown[1].text, QStringLiteral("Kaydedildi|Saved"));
    QCOMPARE(translationRows(), QStringList{"KAYDEDILDI|EN|Saved|0"});
    // An answer longer than the column is stored cut, not refused.
    const QString longAnswer(600, QLatin1Char('x'));
    ui.inputAnswers << longAnswer;
    // The 600-character answer is returned and stored as its first 500 characters, and no error is
    // shown.
    QCOMPARE(TranslateText(QStringLiteral("Kaydedildi")), longAnswer.left(500));
    QCOMPARE(translationRows(), QStringList{"KAYDEDILDI|EN|" + longAnswer.left(500) + "|0"});
    QCOMPARE(ui.texts(QStringLiteral("error")), QStringList());
}

void TstTranslation::messageFormDoubleClickAsksTranslation()
{
    // Answers every input prompt with "Record deleted" and records title, prompt and the value
    // offered.
    struct AnsweringUi : WidgetUiServices
    {
        QStringList asked;
        // On entry value holds the current translation, empty here, as the recorded prompt ending
        // in "|" shows; returning true accepts the new value.
        bool inputQuery(const QString& title, const QString& prompt, QString& value) override
        {
            asked << title + QLatin1Char('|') + prompt + QLatin1Char('|') + value;
            value = QStringLiteral("Record deleted");
            return true;
        }
    } ui;
    // Installed before the message appears and removed right after ShowInfoMessage returns, since
    // this object lives only on the stack.
    UiServices::install(&ui);
    InstallMessageTranslation();
    SetInterfaceLanguage(QStringLiteral("en"));
    using Answer = ModalAnswer<TFConfirmMsgForm>;
    // Runs when the modal TFConfirmMsgForm appears: checks the untranslated label, double-clicks
    // it to trigger the prompt, checks the label now shows the answer, then clicks BtnPost so the
    // modal form closes and ShowInfoMessage can return.
    Answer answer([](TFConfirmMsgForm* f, QStringList& failed) {
        Answer::expect(failed, f->LblMsg->text() == QStringLiteral("Kayıt silindi"),
                       "not translated yet: " + f->LblMsg->text());
        QTest::mouseDClick(f->LblMsg, Qt::LeftButton);
        Answer::expect(failed, f->LblMsg->text() == QStringLiteral("Record deleted"),
                       "translated on the spot: " + f->LblMsg->text());
        f->BtnPost->click();
    });
    ShowInfoMessage(QStringLiteral("Kayıt silindi"));
    UiServices::install(nullptr);
    QVERIFY2(answer.ok(), qPrintable(answer.failures()));
    QCOMPARE(ui.asked, QStringList{"Please Enter EN Translation :|Kayıt silindi|"});
    QCOMPARE(translationRows(), QStringList{"KAYIT SILINDI|EN|Record deleted|0"});
    // The shared setting was never switched on for it.
    QCOMPARE(ReadSetting(QStringLiteral("LANG"), QStringLiteral("Textlerin Tercumesini Onaylat"),
                         QStringLiteral("0")),
             QStringLiteral("0"));

    // With a Turkish interface the double click asks nothing.
    SetInterfaceLanguage(QStringLiteral("tr"));
    // With a Turkish interface nothing is asked and an empty string comes back; the prompt count
    // stays at 1.
    QCOMPARE(RetranslateMessageFormText(), QString());
    QCOMPARE(ui.asked.size(), 1);
}

// Restarts the module pointed at a setup database that does not exist. Texts and the form caption
// must stay as given, and the failure is reported once for all three calls.
void TstTranslation::missingSetupDatabaseShowsTextsAsGiven()
{
    ScriptedUi ui;
    m_fx->stopSharedModule();
    qputenv("KJX_SETUP_DATABASE", "ORVSETUP_NEVER_CREATED");
    m_fx->startSharedModule();
    InstallMessageTranslation();
    SetInterfaceLanguage(QStringLiteral("en"));
    QWidget form;
    form.setObjectName(QStringLiteral("FKart"));
    form.setWindowTitle(QStringLiteral("Kart"));
    ShowInfoMessage(QStringLiteral("Kayıt silindi"));
    TranslateForm(&form, QStringLiteral("EN"));
    ShowInfoMessage(QStringLiteral("Kayıt silindi"));
    QCOMPARE(ui.texts(QStringLiteral("form")), QStringList({"Kayıt silindi", "Kayıt silindi"}));
    QCOMPARE(form.windowTitle(), QStringLiteral("Kart"));
    // One report, not one per message.
    const QStringList errors = ui.texts(QStringLiteral("error"));
    QCOMPARE(errors.size(), 1);
    // Compared without case, so the name matches in either case.
    QVERIFY2(errors.first().contains(QStringLiteral("orvsetup_never_created"), Qt::CaseInsensitive),
             qPrintable(errors.first()));
    // Left stopped; init starts the module again for the next test after the environment is put
    // back on the next line.
    m_fx->stopSharedModule();
    qputenv("KJX_SETUP_DATABASE", m_setup->name().toLatin1());
}

// Renaming LANGSENTD makes every translation query fail; each failing call must leave its text or
// caption as it was and report one error, two in all, never an exception.
void TstTranslation::failingQueryKeepsFormAndText()
{
    ScriptedUi ui;
    SetInterfaceLanguage(QStringLiteral("en"));
    QWidget form;
    form.setObjectName(QStringLiteral("FKart"));
    form.setWindowTitle(QStringLiteral("Kart"));
    seed(QStringLiteral("FKART"), QStringLiteral("FKart"), QStringLiteral("Kart"),
         QStringLiteral("EN"), QStringLiteral("Card"));
    execOrFail(setupDb(), QStringLiteral("ALTER TABLE LANGSENTD RENAME TO LANGSENTD_X"));
    QCOMPARE(TranslateText(QStringLiteral("Kaydedildi")), QStringLiteral("Kaydedildi"));
    TranslateForm(&form, QStringLiteral("EN"));
    // Renamed back before any comparison, so a failing QCOMPARE cannot leave the table renamed for
    // later tests, whose init deletes from LANGSENTD.
    execOrFail(setupDb(), QStringLiteral("ALTER TABLE LANGSENTD_X RENAME TO LANGSENTD"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Kart"));
    QCOMPARE(ui.texts(QStringLiteral("error")).size(), 2);
    QVERIFY(ui.texts(QStringLiteral("exception")).isEmpty());
}

// Builds one form with every kind of translatable component; rows match the upper-cased form name
// FKART and each component's object name, and the form's own caption row uses the form's object
// name as component.
void TstTranslation::translateForm()
{
    ScriptedUi ui;
    QWidget form;
    form.setObjectName(QStringLiteral("FKart"));
    form.setWindowTitle(QStringLiteral("Kart"));
    auto* label = new QLabel(QStringLiteral("Adı"), &form);
    label->setObjectName(QStringLiteral("Label1"));
    auto* check = new QCheckBox(QStringLiteral("Aktif"), &form);
    check->setObjectName(QStringLiteral("chkAktif"));
    auto* untouched = new QLabel(QStringLiteral("Soyadı"), &form);
    untouched->setObjectName(QStringLiteral("Label2"));
    auto* combo = new QComboBox(&form);
    combo->setObjectName(QStringLiteral("cbTip"));
    combo->addItems({QStringLiteral("Tek"), QStringLiteral("Çift"), QStringLiteral("Üç")});
    combo->setCurrentIndex(2);
    auto* radios = new QGroupBox(QStringLiteral("Cinsiyet"), &form);
    radios->setObjectName(QStringLiteral("rgCinsiyet"));
    for (const char* item : {"Kadın", "Erkek", "Belirsiz"})
        new QRadioButton(QString::fromUtf8(item), radios);
    auto* tabs = new QTabBar(&form);
    tabs->setObjectName(QStringLiteral("tcSayfa"));
    tabs->addTab(QStringLiteral("Liste"));
    tabs->addTab(QStringLiteral("Kayıt"));
    tabs->setCurrentIndex(1);
    auto* grid = new QTableView(&form);
    grid->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    // Persistent field ADI of dataset qMain is matched by the component name "qMainADI", and its
    // translation becomes the field's display label.
    auto* data = new TDDSet(&form);
    data->setObjectName(QStringLiteral("qMain"));
    TField* field = data->addPersistentField(QStringLiteral("ADI"), QMetaType::QString, 40);

    const QString en = QStringLiteral("EN");
    seed(QStringLiteral("FKART"), QStringLiteral("FKart"), QStringLiteral("Kart"), en,
         QStringLiteral("Card"));
    seed(QStringLiteral("FKART"), QStringLiteral("Label1"), QStringLiteral("Adı"), en,
         QStringLiteral("Name"));
    seed(QStringLiteral("FKART"), QStringLiteral("chkAktif"), QStringLiteral("Aktif"), en,
         QStringLiteral("Active"));
    // Only a German row exists, so the English pass leaves this label alone.
    seed(QStringLiteral("FKART"), QStringLiteral("Label2"), QStringLiteral("Soyadı"),
         QStringLiteral("DE"), QStringLiteral("Nachname"));
    // Type 1 list row: items are matched by position, the quoted second item loses its quotes, and
    // the third item, missing from the translation, keeps its text.
    seed(QStringLiteral("FKART"), QStringLiteral("cbTip"), QStringLiteral("Tek,Çift,Üç"), en,
         QStringLiteral("Single,\"Double room\""), 1);
    seed(QStringLiteral("FKART"), QStringLiteral("rgCinsiyet"), QStringLiteral("Cinsiyet"), en,
         QStringLiteral("Gender"));
    // The group box carries both a plain caption row and a type 1 list row under one component;
    // the list row names only two of the three radio buttons.
    seed(QStringLiteral("FKART"), QStringLiteral("rgCinsiyet"), QStringLiteral("Kadın,Erkek"), en,
         QStringLiteral("Female,Male"), 1);
    // The translation lists four items but the bar has two tabs; only the existing tabs are
    // renamed and none is added.
    seed(QStringLiteral("FKART"), QStringLiteral("tcSayfa"), QStringLiteral("Liste,Kayıt"), en,
         QStringLiteral("List,Record,Extra,Parts"), 1);
    seed(QStringLiteral("FKART"), QStringLiteral("qMainADI"), QStringLiteral("ADI"), en,
         QStringLiteral("First name"));
    // A grid row with empty text and translation; the grid's empty text is still taken from the
    // generic LISTELENECEK KAYIT YOK row below.
    seed(QStringLiteral("FKART"), QStringLiteral("cxGrid1DBTableView1"), QString(), en, QString());
    // A row for a component the form does not have; nothing on the form changes because of it.
    seed(QStringLiteral("FKART"), QStringLiteral("Yok"), QStringLiteral("Yok"), en,
         QStringLiteral("Missing"));
    seed(QString(), QString(), QStringLiteral("LISTELENECEK KAYIT YOK"), en,
         QStringLiteral("No records"));
    // Same component name under another form; the label must take FKART's "Name", not this.
    seed(QStringLiteral("FDIGER"), QStringLiteral("Label1"), QStringLiteral("Adı"), en,
         QStringLiteral("Other form"));

    SetInterfaceLanguage(QStringLiteral("en"));
    // Lower-case "en" still finds the rows seeded under "EN".
    TranslateForm(&form, QStringLiteral("en"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Card"));
    QCOMPARE(label->text(), QStringLiteral("Name"));
    QCOMPARE(check->text(), QStringLiteral("Active"));
    QCOMPARE(untouched->text(), QStringLiteral("Soyadı"));
    QCOMPARE(combo->itemText(0), QStringLiteral("Single"));
    QCOMPARE(combo->itemText(1), QStringLiteral("Double room"));
    QCOMPARE(combo->itemText(2), QStringLiteral("Üç"));
    // Renaming items keeps the current selection, and likewise the current tab.
    QCOMPARE(combo->currentIndex(), 2);
    QCOMPARE(radios->title(), QStringLiteral("Gender"));
    const auto buttons = radios->findChildren<QRadioButton*>();
    QCOMPARE(buttons.at(0)->text(), QStringLiteral("Female"));
    QCOMPARE(buttons.at(1)->text(), QStringLiteral("Male"));
    QCOMPARE(buttons.at(2)->text(), QStringLiteral("Belirsiz"));
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(0), QStringLiteral("List"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Record"));
    QCOMPARE(tabs->currentIndex(), 1);
    QCOMPARE(field->displayLabel(), QStringLiteral("First name"));
    // The grid's empty text comes from the generic untranslated-to-English row and is wrapped in
    // angle brackets; the filter-row hint has no translation and stays Turkish in brackets.
    QCOMPARE(grid->property("emptyText").toString(), QStringLiteral("<No records>"));
    QCOMPARE(grid->property("filterRowHint").toString(),
             QStringLiteral("<Filtrelemek için burayi kullaniniz>"));
    // The grid's texts are recorded for the translators.
    QVERIFY(sourceRows().contains(QStringLiteral("FILTRELEMEK ICIN BURAYI KULLANINIZ||")));
    QVERIFY2(ui.shown.isEmpty(), qPrintable(ui.shown.value(0).text));

    // Recorded but untranslated: the form keeps its designed caption.
    execOrFail(setupDb(),
               QStringLiteral("UPDATE LANGSENTD SET TRANSLATION='' WHERE LANGSENTID IN "
                              "(SELECT LANGSENTID FROM LANGSENT WHERE COMPNAME='FKart')"));
    // Reset first because the earlier pass set "Card"; with an empty stored translation the second
    // pass must leave the designed caption in place.
    form.setWindowTitle(QStringLiteral("Kart"));
    TranslateForm(&form, QStringLiteral("EN"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Kart"));
}

// A form's own rows win over the standard base form's rows for the same component, base rows fill
// components the form has no row for, and the caption row sets both the window title and the
// mnuFormCaption action.
void TstTranslation::standardFormOwnRowsWinOverBase()
{
    TFStdDev form;
    form.setObjectName(QStringLiteral("FMisafir"));
    // Buttons of this test's own stand in for the form's actions.
    for (const char* name : {"AEkle", "ASil", "mnuFormCaption"})
        delete form.findChild<QObject*>(QString::fromLatin1(name));
    auto* add = new QPushButton(QStringLiteral("Ekle"), &form);
    add->setObjectName(QStringLiteral("AEkle"));
    auto* del = new QPushButton(QStringLiteral("Sil"), &form);
    del->setObjectName(QStringLiteral("ASil"));
    auto* caption = new QAction(QStringLiteral("Misafir"), &form);
    caption->setObjectName(QStringLiteral("mnuFormCaption"));
    const QString en = QStringLiteral("EN");
    // The form's own row is stored first, the base form's after it.
    seed(QStringLiteral("FMISAFIR"), QStringLiteral("AEkle"), QStringLiteral("Ekle"), en,
         QStringLiteral("New guest"));
    // Also covers AEkle, but the FMISAFIR row wins, giving "New guest" rather than "Add".
    seed(QStringLiteral("FSTDDEV"), QStringLiteral("AEkle"), QStringLiteral("Ekle"), en,
         QStringLiteral("Add"));
    seed(QStringLiteral("FSTDDEV"), QStringLiteral("ASil"), QStringLiteral("Sil"), en,
         QStringLiteral("Delete"));
    seed(QStringLiteral("FMISAFIR"), QStringLiteral("FMisafir"), QStringLiteral("Misafir"), en,
         QStringLiteral("Guests"));
    SetInterfaceLanguage(QStringLiteral("en"));
    TranslateForm(&form, en);
    QCOMPARE(add->text(), QStringLiteral("New guest"));
    QCOMPARE(del->text(), QStringLiteral("Delete"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Guests"));
    QCOMPARE(caption->text(), QStringLiteral("Guests"));

    // Base rows apply to standard forms only.
    QWidget plain;
    // A plain QWidget with an ASil button does not take the FSTDDEV row.
    plain.setObjectName(QStringLiteral("FMisafir2"));
    auto* plainDel = new QPushButton(QStringLiteral("Sil"), &plain);
    plainDel->setObjectName(QStringLiteral("ASil"));
    TranslateForm(&plain, en);
    QCOMPARE(plainDel->text(), QStringLiteral("Sil"));
}

// Rows seeded under FZUREDUR reach FZuredub and FZUREDU3, but FZUREDU2 keeps its designed text.
void TstTranslation::frontOfficeFormsShareTranslations_data()
{
    QTest::addColumn<QString>("formName");
    QTest::addColumn<QString>("expected");
    QTest::newRow("FZuredub") << "FZuredub"
                              << "Rooms";
    QTest::newRow("FZUREDU3") << "FZUREDU3"
                              << "Rooms";
    QTest::newRow("FZUREDU2 keeps its own") << "FZUREDU2"
                                            << "Odalar";
}

void TstTranslation::frontOfficeFormsShareTranslations()
{
    QFETCH(QString, formName);
    QFETCH(QString, expected);
    QWidget form;
    form.setObjectName(formName);
    auto* label = new QLabel(QStringLiteral("Odalar"), &form);
    label->setObjectName(QStringLiteral("lblOda"));
    seed(QStringLiteral("FZUREDUR"), QStringLiteral("lblOda"), QStringLiteral("Odalar"),
         QStringLiteral("EN"), QStringLiteral("Rooms"));
    SetInterfaceLanguage(QStringLiteral("en"));
    TranslateForm(&form, QStringLiteral("EN"));
    QCOMPARE(label->text(), expected);
}

// For Georgian the font named in the "ka language Font Name" setting is set on the form and every
// widget under it, nested ones included, whether named or not.
void TstTranslation::georgianTakesLanguageFont()
{
    WriteSetting(QStringLiteral("Font"), QStringLiteral("ka language Font Name"),
                 QStringLiteral("DejaVu Serif"));
    QWidget form;
    form.setObjectName(QStringLiteral("FKart"));
    auto* label = new QLabel(QStringLiteral("Adı"), &form);
    auto* box = new QGroupBox(&form);
    auto* inner = new QLabel(QStringLiteral("İç"), box);
    SetInterfaceLanguage(QStringLiteral("ka"));
    TranslateForm(&form, QStringLiteral("ka"));
    for (QWidget* w : QList<QWidget*>{&form, label, box, inner})
        QCOMPARE(w->font().family(), QStringLiteral("DejaVu Serif"));

    // The second translation editor keeps its Latin-text grid as it is.
    QWidget editor;
    // In the form named FLangSentD2 the grid DBGEng and its viewport keep their own font while
    // other children take the language font.
    editor.setObjectName(QStringLiteral("FLangSentD2"));
    auto* latin = new QTableView(&editor);
    latin->setObjectName(QStringLiteral("DBGEng"));
    const QString latinFamily = latin->font().family();
    auto* other = new QLabel(&editor);
    ApplyLanguageFont(&editor, QStringLiteral("DejaVu Serif"));
    QCOMPARE(other->font().family(), QStringLiteral("DejaVu Serif"));
    QCOMPARE(latin->font().family(), latinFamily);
    QCOMPARE(latin->viewport()->font().family(), latinFamily);
}

// A delayMs of 0 answers at once; an empty answer registers nothing, so the server answers 404.
void TstTranslation::machineTranslation_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<QString>("expected");
    // The JSON escape turns into "&amp;", and HTML entities are then decoded, giving "&" and plain
    // quotes.
    QTest::newRow("answer") << QByteArray("{\"responseData\": {\"translatedText\":\"Good "
                                          "morning \\u0026amp; &quot;welcome&quot;\"}, "
                                          "\"responseStatus\": 200}")
                            << 0 << "Good morning & \"welcome\"";
    QTest::newRow("error") << QByteArray() << 0 << "";
    QTest::newRow("answer without a translation")
        << QByteArray("{\"responseData\": null, \"responseStatus\": 400}") << 0 << "";
    // The 4000 ms delay exceeds the one-second time-out set in the test, so nothing is used.
    QTest::newRow("time-out") << QByteArray("{\"responseData\": {\"translatedText\":\"Late\"}, }")
                              << 4000 << "";
}

// When the machine gives nothing the text is shown as given, but the source and an EN row are
// recorded either way, with the machine's answer or empty.
void TstTranslation::machineTranslation()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, delayMs);
    QFETCH(QString, expected);
    ScriptedUi ui;
    // A server of its own: without an answer it says "404 Not Found".
    TestHttpServer service;
    QVERIFY(service.start());
    if (!answer.isEmpty())
        service.answer(QStringLiteral("/ajax/services/language/translate"), answer);
    service.setAnswerDelay(delayMs);
    WriteSetting(QStringLiteral("Sistem"), QStringLiteral("Use Google Translation"),
                 QStringLiteral("1"));
    WriteSetting(QStringLiteral("Sistem"), QStringLiteral("Google Translation Address"),
                 service.baseUrl());
    WriteSetting(QStringLiteral("Sistem"), QStringLiteral("Google Translation Time-out (sn)"),
                 QStringLiteral("1"));
    SetInterfaceLanguage(QStringLiteral("en"));
    const QString text = QStringLiteral("Günaydın & hoş geldiniz %#");
    QElapsedTimer clock;
    clock.start();
    const QString shown = TranslateText(text);
    // The one-second time-out must stop the wait well before the 4000 ms delayed answer; 3000 ms
    // is the bound allowed.
    QVERIFY2(clock.elapsed() < 3000, "the window waited too long");
    QCOMPARE(shown, expected.isEmpty() ? text : expected);
    QCOMPARE(translationRows(), QStringList{"GUNAYDIN & HOS GELDINIZ %#|EN|" + expected + "|0"});
    // Exactly one request per case, the timed-out one included; the recorded query lacks "&" and
    // "%" from the source text.
    QCOMPARE(service.requests().size(), 1);
    QCOMPARE(service.requests().first(),
             QStringLiteral("/ajax/services/language/translate?v=1.0&q=Günaydın  hoş geldiniz "
                            "#&langpair=tr|en")
                 .replace(QStringLiteral("ü"), QStringLiteral("Ü")));
    QVERIFY2(ui.shown.isEmpty(), qPrintable(ui.shown.value(0).text));
}

// With the machine setting off, as init leaves it, nothing is asked and an empty string comes
// back.
void TstTranslation::machineTranslationOffSendsNothing()
{
    WriteSetting(QStringLiteral("Sistem"), QStringLiteral("Google Translation Address"),
                 m_http.baseUrl());
    // This loosely formed answer under "/ajax" is enough to serve the translate request and yield
    // "Hello".
    m_http.answer(QStringLiteral("/ajax"), "{\"translatedText\":\"Hello\"},");
    QCOMPARE(TranslateByMachine(QStringLiteral("Merhaba"), QStringLiteral("EN")), QString());
    WriteSetting(QStringLiteral("Sistem"), QStringLiteral("Use Google Translation"),
                 QStringLiteral("1"));
    QCOMPARE(TranslateByMachine(QStringLiteral("Merhaba"), QStringLiteral("EN")),
             QStringLiteral("Hello"));
    // A text made only of characters dropped from the query sends no request, so the count stays
    // at the single request from "Merhaba".
    QCOMPARE(TranslateByMachine(QStringLiteral("&%"), QStringLiteral("EN")), QString());
    QCOMPARE(m_http.requests().size(), 1);
}

// Four workers, two English and two German, start together and each show the same 15 new texts.
// Afterwards each text must have exactly one source row and exactly one empty row per language,
// with no duplicates from racing inserts.
void TstTranslation::workstationsMeetingNewTextsAtOnce()
{
    QTemporaryDir signal;
    const QStringList languages{"en", "en", "de", "de"};
    const auto workers = StartWorkerCopiesTogether(
        int(languages.size()),
        [&](int i) {
            return QStringList{QStringLiteral("--race-worker"), m_fx->programFolder(), languages[i],
                               signal.path()};
        },
        signal.path(), 120000);
    for (const auto& w : workers) {
        QVERIFY(w->waitForFinished(120000));
        QCOMPARE(w->exitCode(), 0);
    }
    QStringList sources, translations;
    for (int i = 0; i < kRaceTexts; ++i) {
        // Expected keys are built the same way TranslateText builds them: Turkish letters folded,
        // then upper-cased.
        const QString key = FoldTurkishLetters(raceText(i)).toUpper();
        sources << key + QStringLiteral("||");
        translations << key + QStringLiteral("|DE||0") << key + QStringLiteral("|EN||0");
    }
    sources.sort();
    translations.sort();
    QCOMPARE(sourceRows(), sources);
    QCOMPARE(translationRows(), translations);
}

int main(int argc, char** argv)
{
    // A worker copy is recognised by its flag and needs at least the four arguments raceWorker
    // reads; it runs without widgets.
    if (argc >= 5 && qstrcmp(argv[1], "--race-worker") == 0)
        return raceWorker(argc, argv);
    // The test proper needs a QApplication because it creates widgets and modal forms.
    QApplication app(argc, argv);
    TstTranslation t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_translation.moc"
