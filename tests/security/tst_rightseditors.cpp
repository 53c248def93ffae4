/*
 * Tests the user, group and per-form rights editors and the functions behind them against seeded
 * databases. Helpers seed holders and USERD rows, write a Users.Cfg module list into the program
 * folder, and put U1 in as the logged-in user at a chosen level. Each test then calls the function
 * or drives the form, and checks USERD and USER rows, the audit rows in LOG, and the texts
 * ScriptedUi recorded. initTestCase registers the security forms once, before any test opens them
 * by class name; init resets the login before each test.
 */
#include "DBControls.h"
#include "FormMenus.h"
#include "FormOpeners.h"
#include "KjxError.h"
#include "ModalAnswer.h"
#include "Passwords.h"
#include "RightsEditors.h"
#include "RightsGrants.h"
#include "ScriptedUi.h"
#include "SecurityFixture.h"
#include "SettingsStore.h"
#include "TDDSet.h"
#include "TFUser.h"
#include "TFUserGrup.h"
#include "TFYetkiTDev.h"
#include "TField.h"
#include "TFormML.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>

// The user, group and per-form rights editors on real databases.
class TstRightsEditors : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all tests; userEditorLevel opens TFUser and TFUserGrup by class name only.
    void initTestCase() { RegisterSecurityForms(); }
    // logInAt and several tests change the login, so each test starts from the reset state.
    void init() { resetLogin(); }

    void addHolders_data();
    void addHolders();
    void addAllModules_data();
    void addAllModules();
    void storeFilter_data();
    void storeFilter();
    void userEditorLevel_data();
    void userEditorLevel();
    void grantAndRevokeMoveOn_data();
    void grantAndRevokeMoveOn();
    void userRecordPage();
    void editorCommands_data();
    void editorCommands();
};

namespace {

// Returns the first column of the first result row as an int.
int count(const QString& sql)
{
    return scalar(sql).toInt();
}

// Counts audit rows in LOG whose ISLEM equals operation; the name is spliced into the SQL
// unescaped.
int auditEntries(const QString& operation)
{
    return count(QStringLiteral("SELECT COUNT(*) FROM LOG WHERE ISLEM='%1'").arg(operation));
}

// Three users (one in a group, one whose group flag is unset), two groups,
// and rows for the caption under another spelling and under no holder.
QStringList holderRows(const QString& caption)
{
    // U1 already has a row for the caption in capitals, so the fold counts it as listed. U2 has a
    // NULL group flag and still counts as a user, so the users missing a row are U2 and U3, and
    // the groups missing one are G1 and G2.
    return {
        QStringLiteral("INSERT INTO [USER] (KODU,ADI,YETKISI,YGRUBU,GRUBU) VALUES "
                       "('U1','Bir',2,0,NULL)"),
        QStringLiteral("INSERT INTO [USER] (KODU,ADI,YETKISI,YGRUBU,GRUBU) VALUES "
                       "('U2','İki',2,NULL,'G1')"),
        QStringLiteral("INSERT INTO [USER] (KODU,ADI,YETKISI,YGRUBU) VALUES ('U3','Üç',1,0)"),
        QStringLiteral("INSERT INTO [USER] (KODU,ADI,YETKISI,YGRUBU) VALUES ('G1','Grup',2,1)"),
        QStringLiteral("INSERT INTO [USER] (KODU,ADI,YETKISI,YGRUBU) VALUES ('G2','Grup2',3,1)"),
        userdRow(QStringLiteral("U1"), caption.toUpper(), QStringLiteral("0,0,0,0,0,0,0,0,0")),
        // A row without a holder: NOT IN over it must not hide the others.
        QStringLiteral("INSERT INTO USERD (KODU,FORM) VALUES (NULL,'x')"),
    };
}

// The folder is joined to the file name as given, so it must end in a separator. Captions are
// written UTF-8, one per line with a final newline; false means the file could not be opened.
bool writeModules(const QString& folder, const QStringList& captions)
{
    QFile f(folder + QStringLiteral("Users.Cfg"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    f.write(captions.join(QLatin1Char('\n')).toUtf8() + '\n');
    return true;
}

// Rights are enforced here; tests that must open an editor freely switch rightsEnforced off
// afterwards.
void logInAt(int level)
{
    Login().loggedIn = true;
    Login().userCode = QStringLiteral("U1");
    Login().rightsCode = QStringLiteral("U1");
    Login().level = level;
    Login().rightsEnforced = true;
}

} // namespace

// holders carries the RightsHolders value as an int; expected lists the holders that lack a row
// for the caption.
void TstRightsEditors::addHolders_data()
{
    addEngineColumn();
    QTest::addColumn<int>("holders");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("expected");
    for (SqlEngine e : testEngines()) {
        QTest::addRow("%s: users", engineName(e))
            << int(e) << int(RightsHolders::Users) << QStringLiteral("Misafir Listesi")
            << QStringList{QStringLiteral("U2"), QStringLiteral("U3")};
        QTest::addRow("%s: groups", engineName(e))
            << int(e) << int(RightsHolders::Groups) << QStringLiteral("Misafir Listesi")
            << QStringList{QStringLiteral("G1"), QStringLiteral("G2")};
        QTest::addRow("%s: apostrophe in caption", engineName(e))
            << int(e) << int(RightsHolders::Users) << QStringLiteral("O'Brien Listesi")
            << QStringList{QStringLiteral("U2"), QStringLiteral("U3")};
    }
}

void TstRightsEditors::addHolders()
{
    QFETCH(int, engine);
    QFETCH(int, holders);
    QFETCH(QString, caption);
    QFETCH(QStringList, expected);
    DataFixture fx{SqlEngine(engine)};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    fx.startSharedModule();
    QVERIFY(execAll(holderRows(caption)));
    // Each holder kind logs under its own operation name.
    const QString operation = holders == int(RightsHolders::Users)
                                  ? QStringLiteral("KULLANICILARI EKLE")
                                  : QStringLiteral("GRUPLARI EKLE");
    const int rowsBefore = count(QStringLiteral("SELECT COUNT(*) FROM USERD"));

    // The return value is the number of rows added, and every new row must grant LISTE, SIL and
    // RAPOR and match the caption through FormMatchCondition.
    QCOMPARE(AddHoldersForForm(caption, RightsHolders(holders)), int(expected.size()));
    const int rowsAfter = count(QStringLiteral("SELECT COUNT(*) FROM USERD"));
    QCOMPARE(rowsAfter - rowsBefore, int(expected.size()));
    for (const QString& code : expected)
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM USERD WHERE KODU='%1' AND LISTE=1 "
                                      "AND SIL=1 AND RAPOR=1 AND ")
                           .arg(code) +
                       FormMatchCondition(caption)),
                 1);
    // One audit row per run; the second run below logs again even though it adds nothing.
    QCOMPARE(auditEntries(operation), 1);

    // The second run finds every holder listed.
    QCOMPARE(AddHoldersForForm(caption, RightsHolders(holders)), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM USERD")), rowsAfter);
    QCOMPARE(auditEntries(operation), 2);
    QVERIFY2(ui.texts("error").isEmpty(), qPrintable(ui.texts("error").join('\n')));
}

// setting is the value stored for "Hakların Sil haric hepsi TRUE gelsin"; captionRights is the
// expected nine values of a new caption row, empty when all are NULL.
void TstRightsEditors::addAllModules_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("captionRights");
    QTest::addColumn<int>("added");
    for (SqlEngine e : testEngines()) {
        // Rights in the order LISTE,EKLE,YENILE,SIL,SEC,COGALT,YAZDIR,DETAY,RAPOR.
        QTest::addRow("%s: rights by level", engineName(e))
            << int(e) << QStringLiteral("1") << QStringLiteral("1,1,0,0,1,1,1,1,1") << 4;
        QTest::addRow("%s: rights left unset", engineName(e))
            << int(e) << QStringLiteral("0") << QString() << 4;
    }
}

void TstRightsEditors::addAllModules()
{
    QFETCH(int, engine);
    QFETCH(QString, setting);
    QFETCH(QString, captionRights);
    QFETCH(int, added);
    DataFixture fx{SqlEngine(engine)};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    fx.startSharedModule();
    WriteSetting(QStringLiteral("Yetkilendirme"),
                 QStringLiteral("Hakların Sil haric hepsi TRUE gelsin"), setting);
    // 46 characters: the caption fits, but with " Menu" appended the menu caption would not fit
    // the FORM column.
    const QString longCaption = QString(46, QLatin1Char('K'));
    // The guest list is there in other letters (its menu row is not); the
    // long caption's menu row would not fit the form column.
    QVERIFY(execAll({userdRow(QStringLiteral("G1"), QStringLiteral("MİSAFİR LİSTESİ"),
                              QStringLiteral("0,0,0,0,0,0,0,0,0"))}));
    QVERIFY(writeModules(fx.programFolder(), {QStringLiteral("Misafir Listesi"),
                                              QStringLiteral("Gelen Aramalar"), longCaption}));
    const QStringList captions = ReadModuleCaptions();
    QCOMPARE(captions.size(), 3);

    // Worked count of 4: the guest list gains only its menu row, "Gelen Aramalar" gains two rows,
    // and the long caption gains its caption row only.
    QCOMPARE(AddAllModules(QStringLiteral("G1"), 2, captions), added);
    const int rows = count(QStringLiteral("SELECT COUNT(*) FROM USERD WHERE KODU='G1'"));
    // The extra row is the guest-list row seeded above.
    QCOMPARE(rows, added + 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM USERD WHERE KODU='G1' AND ") +
                   FormMatchCondition(QStringLiteral("Misafir Listesi"))),
             1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM USERD WHERE FORM='") + longCaption +
                   QStringLiteral(" Menu'")),
             0);
    const QString nine = QStringLiteral("LISTE,EKLE,YENILE,SIL,SEC,COGALT,YAZDIR,DETAY,RAPOR");
    QSqlQuery q = FSDM->DB->newQuery();
    QVERIFY(FSDM->DB->exec(q, QStringLiteral("SELECT ") + nine +
                                  QStringLiteral(" FROM USERD WHERE FORM='Gelen Aramalar'")));
    QVERIFY(q.next());
    QStringList got;
    // NULL becomes an empty string, so an all-NULL row joins to eight commas, which the pattern
    // below strips to "".
    for (int i = 0; i < 9; ++i)
        got << (q.value(i).isNull() ? QString() : QString::number(q.value(i).toInt()));
    QCOMPARE(got.join(QLatin1Char(',')).remove(QRegularExpression(QStringLiteral("^,+$"))),
             captionRights);
    QVERIFY(FSDM->DB->exec(q, QStringLiteral("SELECT ") + nine +
                                  QStringLiteral(" FROM USERD WHERE FORM='Gelen Aramalar Menu'")));
    QVERIFY(q.next());
    // The menu row gets 1 in all nine columns, whatever the setting.
    for (int i = 0; i < 9; ++i)
        QCOMPARE(q.value(i).toInt(), 1);
    QCOMPARE(auditEntries(QStringLiteral("TUM MODULLERI EKLE")), 1);

    // A second run changes nothing.
    QCOMPARE(AddAllModules(QStringLiteral("G1"), 2, captions), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM USERD WHERE KODU='G1'")), rows);
    QCOMPARE(auditEntries(QStringLiteral("TUM MODULLERI EKLE")), 2);
}

// codes is a comma-framed list of branch codes; stores is the DEPOIDs expected to pass
// StoreFilter, comma-joined in order.
void TstRightsEditors::storeFilter_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("codes");
    QTest::addColumn<QString>("stores");
    for (SqlEngine e : testEngines()) {
        QTest::addRow("%s: one branch", engineName(e)) << int(e) << ",A,"
                                                       << "1";
        QTest::addRow("%s: two branches", engineName(e)) << int(e) << ",A,B,"
                                                         << "1,2";
        // An empty list sets no limit, so every store passes.
        QTest::addRow("%s: none", engineName(e)) << int(e) << ""
                                                 << "1,2,3";
        QTest::addRow("%s: apostrophe in a code", engineName(e)) << int(e) << ",O'X,"
                                                                 << "3";
        // The whole text stays one code that matches no branch, so no store passes.
        QTest::addRow("%s: quote breaking out", engineName(e)) << int(e) << ",A') OR ('1'='1,"
                                                               << "";
        // B is still found although it comes after the first 50 characters of the list.
        QTest::addRow("%s: list over 50 characters", engineName(e))
            << int(e) << ",AAAAAAAAAA,BBBBBBBBBB,CCCCCCCCCC,DDDDDDDDDD,EEEEEEEEEE,B,"
            << "2";
    }
}

void TstRightsEditors::storeFilter()
{
    QFETCH(int, engine);
    QFETCH(QString, codes);
    QFETCH(QString, stores);
    DataFixture fx{SqlEngine(engine)};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    fx.startSharedModule();
    // DEPO is created here and linked to SUBELER through SUBEID; store 3 belongs to branch O'X.
    QVERIFY(execAll({
        QStringLiteral("CREATE TABLE DEPO (DEPOID INTEGER, DEPOADI VARCHAR(30), SUBEID INTEGER)"),
        QStringLiteral("INSERT INTO SUBELER (SUBEID,SUBEKODU,SUBEADI) VALUES (1,'A','Bir')"),
        QStringLiteral("INSERT INTO SUBELER (SUBEID,SUBEKODU,SUBEADI) VALUES (2,'B','İki')"),
        QStringLiteral("INSERT INTO SUBELER (SUBEID,SUBEKODU,SUBEADI) VALUES (3,'O''X','Üç')"),
        QStringLiteral("INSERT INTO DEPO VALUES (1,'D1',1)"),
        QStringLiteral("INSERT INTO DEPO VALUES (2,'D2',2)"),
        QStringLiteral("INSERT INTO DEPO VALUES (3,'D3',3)"),
    }));
    QSqlQuery q = FSDM->DB->newQuery();
    QVERIFY(FSDM->DB->exec(q, QStringLiteral("SELECT DEPOID FROM DEPO WHERE ") +
                                  StoreFilter(codes) + QStringLiteral(" ORDER BY DEPOID")));
    QStringList got;
    while (q.next())
        got << q.value(0).toString();
    QCOMPARE(got.join(QLatin1Char(',')), stores);
}

// Both editors, each of the four openers, at levels 1 and 4: the refusal text asks for a level
// above 4.
void TstRightsEditors::userEditorLevel_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("opener");
    QTest::addColumn<int>("level");
    for (SqlEngine e : testEngines())
        for (const char* cls : {"TFUser", "TFUserGrup"})
            for (const char* opener : {"OpenForm", "OpenPickerForm", "OpenDialogForm", "FCSR"}) {
                QTest::addRow("%s: %s by %s, level 1", engineName(e), cls, opener)
                    << int(e) << QString::fromLatin1(cls) << QString::fromLatin1(opener) << 1;
                QTest::addRow("%s: %s by %s, level 4", engineName(e), cls, opener)
                    << int(e) << QString::fromLatin1(cls) << QString::fromLatin1(opener) << 4;
            }
}

// Full rights rows ensure only the level can refuse. Depending on the opener, the refusal arrives
// as a KjxError, an info text or a form text, and any of them is accepted.
void TstRightsEditors::userEditorLevel()
{
    QFETCH(int, engine);
    QFETCH(QString, className);
    QFETCH(QString, opener);
    QFETCH(int, level);
    DataFixture fx{SqlEngine(engine)};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    fx.startSharedModule();
    QVERIFY(execAll({QStringLiteral("INSERT INTO FORMLAR (FORMADI,CAPTION,CLASSNAME) "
                                    "SELECT 'FUserGrup','Grup Tanımları','TFUserGrup' WHERE NOT "
                                    "EXISTS (SELECT 1 FROM FORMLAR WHERE FORMADI='FUserGrup')"),
                     // Full rights on both forms: only the level may refuse.
                     userdRow(QStringLiteral("U1"), QStringLiteral("Kullanıcı Tanımları"),
                              QStringLiteral("1,1,1,1,1,1,1,1,1")),
                     userdRow(QStringLiteral("U1"), QStringLiteral("Grup Tanımları"),
                              QStringLiteral("1,1,1,1,1,1,1,1,1"))}));
    logInAt(level);
    const QString refusal = QStringLiteral("Yetki Seviyeniz 4 ten büyük olmalıdır");
    QString raised;
    QPointer<QWidget> form;
    try {
        if (opener == QLatin1String("OpenForm"))
            OpenForm(className, &form, OpenList, false, QString());
        else if (opener == QLatin1String("OpenPickerForm"))
            OpenPickerForm(className, &form, QString());
        else if (opener == QLatin1String("OpenDialogForm"))
            OpenDialogForm(className, &form, 0);
        else
            FCSR(className.mid(1), 0);
    } catch (const KjxError& e) {
        raised = e.text();
    }
    QVERIFY(raised == refusal || ui.texts("info").contains(refusal) ||
            ui.texts("form").contains(refusal));
    // Whatever the path, no form may be left created or open.
    QVERIFY(!form);
    QVERIFY(!FindOpenForm(className.mid(1)));
}

void TstRightsEditors::grantAndRevokeMoveOn_data()
{
    addEngineColumn();
    for (SqlEngine e : testEngines())
        QTest::addRow("%s", engineName(e)) << int(e);
}

void TstRightsEditors::grantAndRevokeMoveOn()
{
    QFETCH(int, engine);
    DataFixture fx{SqlEngine(engine)};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    fx.startSharedModule();
    QVERIFY(execAll({
        QStringLiteral("INSERT INTO [USER] (KODU,ADI,YETKISI,YGRUBU) VALUES ('G1','Grup',2,1)"),
        userdRow(QStringLiteral("G1"), QStringLiteral("A"), QStringLiteral("0,0,0,0,0,0,0,0,0")),
        userdRow(QStringLiteral("G1"), QStringLiteral("B"), QStringLiteral("1,1,1,1,1,1,1,1,1")),
        userdRow(QStringLiteral("G1"), QStringLiteral("C"), QStringLiteral("0,0,0,0,0,0,0,0,0")),
    }));
    logInAt(7);
    // Enforcement is off so the editor opens for the rights under test.
    Login().rightsEnforced = false;
    TFUserGrup form;
    form.show();
    QVERIFY(form.master()->active());
    QCOMPARE(form.master()->fieldByName("KODU")->asString(), QStringLiteral("G1"));
    // Switching to the detail page and calling PCChange is what opens the detail set.
    form.pages()->setCurrentIndex(form.pages()->indexOf(form.detailView()->parentWidget()));
    form.PCChange();
    QVERIFY(form.detail()->active());
    QCOMPARE(form.detail()->recordCount(), 3);
    // The cursor starts on A: Ver grants all nine there (sum 9) and moves to B; Kaldır clears B
    // (sum 0) and moves to C, record 3, which stays 0.
    form.BtnVer->click();
    form.BtnKaldir->click();
    QCOMPARE(form.detail()->recNo(), 3);
    const auto sum = [](const char* f) {
        return count(QStringLiteral("SELECT LISTE+EKLE+YENILE+SIL+SEC+COGALT+YAZDIR+DETAY+RAPOR "
                                    "FROM USERD WHERE FORM='%1'")
                         .arg(QLatin1String(f)));
    };
    QCOMPARE(sum("A"), 9);
    QCOMPARE(sum("B"), 0);
    QCOMPARE(sum("C"), 0);
    QVERIFY2(ui.texts("error").isEmpty(), qPrintable(ui.texts("error").join('\n')));

    // "Tüm Modülleri Ekle": without the module list a clear refusal; with
    // it two rows per new caption, and nothing on a second click.
    form.BtnModul->click();
    QCOMPARE(ui.texts("error").size(), 1);
    QVERIFY(ui.texts("error").first().startsWith(
        QStringLiteral("Modül Tanımlama Dosyası Users.Cfg Bulunamıyor")));
    QVERIFY(writeModules(fx.programFolder(), {QStringLiteral("A"), QStringLiteral("Yeni Form")}));
    form.BtnModul->click();
    // With captions A and "Yeni Form": A gains only "A Menu", and "Yeni Form" gains two rows, so 3
    // + 3 = 6.
    QCOMPARE(form.detail()->recordCount(), 6);
    form.BtnModul->click();
    QCOMPARE(form.detail()->recordCount(), 6);
    // The repeat click adds nothing and raises no further error.
    QCOMPARE(ui.texts("error").size(), 1);
}

void TstRightsEditors::userRecordPage()
{
    // Runs on SQLite only.
    DataFixture fx{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    fx.startSharedModule();
    QVERIFY(execAll({QStringLiteral("INSERT INTO [USER] (KODU,ADI,SIFRESI,YETKISI,YGRUBU) VALUES "
                                    "('U1','Bir','gizli',2,0)")}));
    logInAt(7);
    Login().rightsEnforced = false;
    TFUser form;
    form.show();
    QCOMPARE(form.ESifre->echoMode(), QLineEdit::Password);
    QCOMPARE(form.ESifre->text(), QStringLiteral("gizli"));
    // The password never shows in the list.
    QVERIFY(!form.master()->fieldByName("SIFRESI")->visible());
    // Printing the user list is refused with a form message.
    form.action("AYazdir")->trigger();
    QVERIFY(
        ui.texts("form").contains(QStringLiteral("Güvenlik Açısından Bu Bilgiler Yazdırılamaz")));
}

// command is the objectName of the QAction to trigger; confirm is the answer to its question.
void TstRightsEditors::editorCommands_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("confirm");
    for (SqlEngine e : testEngines()) {
        QTest::addRow("%s: users", engineName(e))
            << int(e) << QStringLiteral("AKullanicilariEkle") << true;
        QTest::addRow("%s: users, answered no", engineName(e))
            << int(e) << QStringLiteral("AKullanicilariEkle") << false;
        QTest::addRow("%s: groups", engineName(e))
            << int(e) << QStringLiteral("AGruplariEkle") << true;
    }
}

void TstRightsEditors::editorCommands()
{
    QFETCH(int, engine);
    QFETCH(QString, command);
    QFETCH(bool, confirm);
    DataFixture fx{SqlEngine(engine)};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    fx.startSharedModule();
    const QString caption = QStringLiteral("Misafir Listesi");
    // U1 and G1 already have a row for the caption; U2 and G2 lack one.
    QVERIFY(execAll({
        QStringLiteral("INSERT INTO [USER] (KODU,ADI,YETKISI,YGRUBU) VALUES ('U1','Bir',2,0)"),
        QStringLiteral("INSERT INTO [USER] (KODU,ADI,YETKISI,YGRUBU) VALUES ('U2','İki',2,0)"),
        QStringLiteral("INSERT INTO [USER] (KODU,ADI,YETKISI,YGRUBU) VALUES ('G1','Grup',2,1)"),
        QStringLiteral("INSERT INTO [USER] (KODU,ADI,YETKISI,YGRUBU) VALUES ('G2','Grup',2,1)"),
        userdRow(QStringLiteral("U1"), caption, QStringLiteral("0,0,0,0,0,0,0,0,0")),
        userdRow(QStringLiteral("G1"), caption, QStringLiteral("0,0,0,0,0,0,0,0,0")),
    }));
    logInAt(7);
    Login().rightsEnforced = false;
    Login().rightsFormCaption = caption;
    TFYetkiTDev form;
    // The rights filter limits the list to the caption's rows: U1 and G1, so 2.
    form.master()->setEFilter(TFormML::RightsFilter(caption));
    form.show();
    QCOMPARE(form.LBaslik->text(), caption + QStringLiteral(" Yetkileri"));
    QCOMPARE(form.master()->recordCount(), 2);
    ui.formAnswers.enqueue(confirm);
    form.findChild<QAction*>(command)->trigger();
    // A yes adds the missing holder (U2 or G2), giving 3; a no leaves 2.
    QCOMPARE(form.master()->recordCount(), confirm ? 3 : 2);
    // Once more (yes): the one holder without a row has one now, and only one.
    ui.formAnswers.enqueue(true);
    form.findChild<QAction*>(command)->trigger();
    QCOMPARE(form.master()->recordCount(), 3);
    QVERIFY2(ui.texts("error").isEmpty(), qPrintable(ui.texts("error").join('\n')));
}

QTEST_MAIN(TstRightsEditors)
#include "tst_rightseditors.moc"
