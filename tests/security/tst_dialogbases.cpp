/*
 * Checks the security behaviour shared by the dialog bases with Qt Test: per-form rights that
 * disable data-aware editors and the post button, a Ctrl+Alt+Y hot key that opens the rights
 * editor only after the system password, operation passwords, form scripts run around show and
 * close, Enter moving between editors, and the password-change dialog. Data-driven tests add the
 * engine as first column and build a DataFixture for it on each row, guarded by
 * KJX_FIXTURE_OR_SKIP. ScriptedUi collects the messages the code shows, read back by kind through
 * texts(), and supplies queued answers, while ModalAnswer answers a modal dialog of one given
 * type. Login state is reset before every test function and row.
 */
#include "DBControls.h"
#include "KjxError.h"
#include "ModalAnswer.h"
#include "Passwords.h"
#include "ScriptEngine.h"
#include "ScriptedUi.h"
#include "SecurityFixture.h"
#include "SettingsStore.h"
#include "TFSimple.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A simple dialog with data-aware editors and one plain edit in its design
// area.
struct RoomDialog
{
    // The editors go into Panel3, the design area, while BtnPost, BtnVazgec and Panel2Caption come
    // from TFSimple itself.
    TFSimple form;
    TDBEdit* name;
    TDBCheckBox* active;
    // A plain Qt edit, not data-aware, which the rights are expected to leave enabled.
    QLineEdit* plain;

    RoomDialog()
    {
        // FOdaT is the name formScriptEvents stores its script under in FORMLAR, and the title is
        // what the heading, the status line and the rights filter show as the form's caption.
        form.setObjectName("FOdaT");
        form.setWindowTitle("Oda Tanımları");
        auto* layout = new QVBoxLayout(form.Panel3);
        name = new TDBEdit(form.Panel3);
        active = new TDBCheckBox(form.Panel3);
        plain = new QLineEdit(form.Panel3);
        layout->addWidget(name);
        layout->addWidget(active);
        layout->addWidget(plain);
    }
};

} // namespace

class TstDialogBases : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { RegisterSecurityDialogs(); }
    // Every test and every data row starts logged out with empty rights, so a level or rights code
    // set by one row never reaches the next.
    void init() { resetLogin(); }

    void simpleDialogRights_data();
    void simpleDialogRights();
    void rightsHotKeyAsksSystemPassword_data();
    void rightsHotKeyAsksSystemPassword();
    void operationPassword();
    void formScriptEvents();
    void enterMovesToTheNextEditor();
    void passwordChange_data();
    void passwordChange();
};

// The second of the nine numbers is EKLE. The rows expect a USERD row, when present, to decide
// over the level: EKLE 0 disables even at level 7, and EKLE -1 enables at level 0. Without a row,
// level 0 disables and level 1 enables, and setting "0" turns the check off. FORM is stored in
// capitals while the caption is mixed case, and the row still applies.
void TstDialogBases::simpleDialogRights_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("enabled");
    const QString room = QStringLiteral("ODA TANIMLARI");
    for (SqlEngine e : testEngines()) {
        const char* n = engineName(e);
        QTest::addRow("%s: EKLE 0 at level 7", n)
            << int(e) << "1" << QStringList{userdRow("G", room, "1,0,1,1,1,1,1,1,1")} << 7 << false;
        QTest::addRow("%s: EKLE -1 at level 0", n)
            << int(e) << "1" << QStringList{userdRow("G", room, "0,-1,0,0,0,0,0,0,0")} << 0 << true;
        QTest::addRow("%s: no row, level 0", n) << int(e) << "1" << QStringList{} << 0 << false;
        QTest::addRow("%s: no row, level 1", n) << int(e) << "1" << QStringList{} << 1 << true;
        QTest::addRow("%s: rights off", n)
            << int(e) << "0" << QStringList{userdRow("G", room, "1,0,1,1,1,1,1,1,1")} << 7 << true;
    }
}

void TstDialogBases::simpleDialogRights()
{
    QFETCH(int, engine);
    QFETCH(QString, setting);
    QFETCH(QStringList, rows);
    QFETCH(int, level);
    QFETCH(bool, enabled);
    DataFixture fx{SqlEngine(engine)};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    fx.startSharedModule();
    // Rows, setting and login are all in place before show(), where the checks below expect the
    // rights to have been applied.
    QVERIFY(execAll(rows));
    WriteSetting("Sipmle Formlar", "Yetkilendirme", setting);
    Login().rightsCode = "G";
    Login().level = level;
    RoomDialog d;
    d.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d.form));
    QCOMPARE(d.form.BtnPost->isEnabled(), enabled);
    QCOMPARE(d.name->isEnabled(), enabled);
    QCOMPARE(d.active->isEnabled(), enabled);
    // Only the data-aware editors and BtnPost follow the rights; the plain edit and the cancel
    // button stay enabled in every row.
    QVERIFY(d.plain->isEnabled());
    QVERIFY(d.form.BtnVazgec->isEnabled());
    QCOMPARE(d.form.Panel2Caption->text(), QStringLiteral("Oda Tanımları"));
    // With rights on, the status line names the rights code, the caption, and the caption followed
    // by " Menu".
    if (setting == QLatin1String("1"))
        QVERIFY(ui.texts("status").contains(
            "User : G    Form : Oda Tanımları  ve  Oda Tanımları Menu "));
    QVERIFY2(ui.texts("error").isEmpty(), qPrintable(ui.texts("error").join('\n')));
    // Cancelling rejects the dialog in every row, whether rights are on or off.
    d.form.BtnVazgec->click();
    QCOMPARE(d.form.result(), int(QDialog::Rejected));
}

// The password holds a quote to cover quoting. A longer typed text is refused, so a matching start
// is not enough. With no password set the dialog is still shown, and the empty text opens the
// editor only when confirmed.
void TstDialogBases::rightsHotKeyAsksSystemPassword_data()
{
    QTest::addColumn<QString>("systemPassword");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<bool>("opens");
    QTest::newRow("right password") << "k'1"
                                    << "k'1" << true << true;
    QTest::newRow("wrong password") << "k'1"
                                    << "k'2" << true << false;
    QTest::newRow("longer than the password") << "k'1"
                                              << "k'1x" << true << false;
    QTest::newRow("none set, confirmed empty") << ""
                                               << "" << true << true;
    QTest::newRow("none set, cancelled") << ""
                                         << "" << false << false;
}

void TstDialogBases::rightsHotKeyAsksSystemPassword()
{
    QFETCH(QString, systemPassword);
    QFETCH(QString, typed);
    QFETCH(bool, confirm);
    QFETCH(bool, opens);
    DataFixture fx{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    fx.startSharedModule();
    WriteSetting("Sistem", "Sistem Şifresi", systemPassword);
    QStringList filters;
    // The hook takes the place of the rights editor and records the filter it would get; it is
    // cleared below so later tests get the real editor.
    TFormML::rightsEditorHook = [&filters](TFormML&, const QString& f) { filters << f; };
    RoomDialog d;
    d.form.show();
    QVERIFY(QTest::qWaitForWindowActive(&d.form));
    using Answer = ModalAnswer<TFSifreGir>;
    // Armed before the key press so that the password dialog, which runs modally, is answered when
    // it appears.
    Answer answer([&](TFSifreGir* g, QStringList& failed) {
        Answer::expect(failed, g->windowTitle() == QStringLiteral("Please Enter System Password"),
                       "caption");
        g->ESifre->setText(typed);
        (confirm ? g->BtnPost : g->BtnVazgec)->click();
    });
    // Ctrl+Alt+Y is the rights hot key.
    QTest::keyClick(&d.form, Qt::Key_Y, Qt::ControlModifier | Qt::AltModifier);
    QTRY_VERIFY(answer.answered());
    QVERIFY2(answer.ok(), qPrintable(answer.failures()));
    TFormML::rightsEditorHook = nullptr;
    if (opens) {
        // The filter covers both the caption and the caption followed by " Menu", the same pair
        // the status line names.
        QCOMPARE(filters, QStringList{"(FORM='Oda Tanımları' OR FORM='Oda Tanımları Menu')"});
        QCOMPARE(Login().rightsFormCaption, QStringLiteral("Oda Tanımları"));
        QVERIFY(ui.texts("form").isEmpty());
    } else {
        QVERIFY(filters.isEmpty());
        // A refusal shows this message and never reaches the hook.
        QCOMPARE(ui.texts("form"), QStringList{"Bu İşlemi Yapmak İçin Yetkiniz Yok !"});
    }
}

// AskOperationPassword takes the name of a setting in the Sistem section; the dialog's caption is
// that name followed by " Giriniz".
void TstDialogBases::operationPassword()
{
    DataFixture fx{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    fx.startSharedModule();
    // No password set: allowed without a dialog.
    QVERIFY(AskOperationPassword("Raporlama Şifresi"));
    QVERIFY(ui.shown.isEmpty());

    WriteSetting("Sistem", "Rapor Tasarıma Giriş Şifresi", "Ağaç");
    // The comparison keeps case: "ağaç" is refused, so after both tries exactly one refusal
    // message has been shown.
    for (const QString& typed : {QStringLiteral("Ağaç"), QStringLiteral("ağaç")}) {
        using Answer = ModalAnswer<TFSifreGir>;
        Answer answer([&](TFSifreGir* g, QStringList& failed) {
            Answer::expect(
                failed, g->windowTitle() == QStringLiteral("Rapor Tasarıma Giriş Şifresi Giriniz"),
                "caption");
            g->ESifre->setText(typed);
            g->BtnPost->click();
        });
        QCOMPARE(AskOperationPassword("Rapor Tasarıma Giriş Şifresi"), typed == "Ağaç");
        QVERIFY2(answer.ok(), qPrintable(answer.failures()));
    }
    QCOMPARE(ui.texts("form"), QStringList{"Bu İşlemi Yapmak İçin Yetkiniz Yok !"});
}

void TstDialogBases::formScriptEvents()
{
    DataFixture fx{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    fx.startSharedModule();
    // The script doubles its quotes to sit in an SQL string. onFormBeforeShow retitles the form,
    // and onFormBeforeClose sets a script global and then raises; the test expects that exception
    // to be swallowed without an error message.
    QVERIFY(execAll({"INSERT INTO FORMLAR (FORMADI,FSCRIPT) VALUES ('FOdaT', "
                     "'var Closed: Integer;\nprocedure onFormBeforeShow; begin "
                     "Self.windowTitle := ''Betikli Oda''; end;\nprocedure onFormBeforeClose; "
                     "begin Closed := 1; raise Exception.Create(''yok sayılır''); end;\n')"}));
    RoomDialog d;
    d.form.show();
    // The script ran before the heading took the caption.
    QCOMPARE(d.form.Panel2Caption->text(), QStringLiteral("Betikli Oda"));
    d.form.BtnVazgec->click();
    // The global outlives the close and is read from the form's script engine.
    QCOMPARE(d.form.script()->globalValue("Closed").toInt(), 1);
    QVERIFY(ui.texts("error").isEmpty());

    // A failing show event is shown as a message.
    RoomDialog broken;
    broken.form.setObjectName("FBozuk");
    // The script is set directly on the form rather than through FORMLAR.
    QVERIFY(broken.form.setFormScript(
        "procedure onFormBeforeShow; begin raise Exception.Create('Eksik ayar'); end;"));
    broken.form.show();
    QCOMPARE(ui.texts("error"), QStringList{"Error at line 1: Eksik ayar"});
}

void TstDialogBases::enterMovesToTheNextEditor()
{
    // No database is needed; only focus handling is exercised.
    ScriptedUi ui;
    RoomDialog d;
    d.form.show();
    QVERIFY(QTest::qWaitForWindowActive(&d.form));
    d.name->setFocus();
    // Return in a data-aware editor moves focus to the next one without closing the dialog.
    QTest::keyClick(d.name, Qt::Key_Return);
    QCOMPARE(d.form.focusWidget(), d.active);
    QVERIFY(d.form.isVisible());
    // On a button Enter presses it.
    d.form.BtnPost->setFocus();
    // Return on a focused button presses it, so BtnPost accepts and hides the dialog; QTRY_VERIFY
    // waits for that.
    QTest::keyClick(d.form.BtnPost, Qt::Key_Return);
    QTRY_VERIFY(!d.form.isVisible());
    QCOMPARE(d.form.result(), int(QDialog::Accepted));
}

void TstDialogBases::passwordChange_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("oldPassword");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("repeat");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("refusal");
    struct Case
    {
        const char* name;
        QString code, oldPw, newPw, repeat;
        bool confirm;
        QString refusal;
    };
    // An empty code keeps the logged-in user A that the form shows. A repeat differing only in a
    // dotless ı, an old password differing in case, and a code differing in case ("b" against B)
    // are all refused, so each comparison keeps case. Reusing the old password and declining the
    // confirmation both end without a refusal.
    const QList<Case> cases = {
        {"own password", "", "eski'1", "yeni'2", "yeni'2", true, ""},
        {"another user's, old one known", "B", "b1", "Çay", "Çay", true, ""},
        {"same old and new", "", "eski'1", "eski'1", "eski'1", true, ""},
        {"repetition differs", "", "eski'1", "yeni", "yenı", true,
         "Kontrol Amacıyla Girdiğiniz Yeni Şifre Yanlış; Lütfen Düzeltiniz."},
        {"wrong old password", "", "Eski'1", "yeni", "yeni", true, "Eski Şifreniz Hatalı"},
        {"unknown user", "Z", "", "yeni", "yeni", true, "Kullanıcı Kodu Geçersiz."},
        {"code differs in case", "b", "b1", "yeni", "yeni", true, "Kullanıcı Kodu Geçersiz."},
        {"not confirmed", "", "eski'1", "yeni", "yeni", false, ""},
    };
    for (SqlEngine e : testEngines())
        for (const Case& c : cases)
            QTest::addRow("%s: %s", engineName(e), c.name)
                << int(e) << c.code << c.oldPw << c.newPw << c.repeat << c.confirm << c.refusal;
}

void TstDialogBases::passwordChange()
{
    QFETCH(int, engine);
    QFETCH(QString, code);
    QFETCH(QString, oldPassword);
    QFETCH(QString, newPassword);
    QFETCH(QString, repeat);
    QFETCH(bool, confirm);
    QFETCH(QString, refusal);
    DataFixture fx{SqlEngine(engine)};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    fx.startSharedModule();
    // The doubled quote stores A's password as eski'1.
    QVERIFY(execAll({"INSERT INTO [USER] (KODU,SIFRESI) VALUES ('A','eski''1')",
                     "INSERT INTO [USER] (KODU,SIFRESI) VALUES ('B','b1')"}));
    Login().userCode = "A";
    // Record changes are audited while the connection carries a user.
    FSDM->DB->setEUserCode("A (pc)");
    TFSifreD form;
    form.show();
    QCOMPARE(form.EUser->text(), QStringLiteral("A"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Sifre Degistirme"));
    if (!code.isEmpty())
        form.EUser->setText(code);
    form.EESifre->setText(oldPassword);
    form.EYSifre->setText(newPassword);
    form.EYSifre2->setText(repeat);
    // The answer to the confirmation question that ChangePassword asks.
    ui.formAnswers.enqueue(confirm);
    QString error;
    // Refusals arrive as a thrown KjxError whose text is compared below; an empty text means none.
    try {
        form.ChangePassword();
    } catch (const KjxError& e) {
        error = e.text();
    }
    QCOMPARE(error, refusal);
    // The code is upper-cased for the lookup, so the "b" row reads B's row, which still holds b1
    // because that change is refused.
    const QString who = code.isEmpty() ? QStringLiteral("A") : code;
    const bool changed = refusal.isEmpty() && confirm;
    const QString stored =
        scalar(QStringLiteral("SELECT SIFRESI FROM [USER] WHERE KODU='%1'").arg(who.toUpper()))
            .toString();
    if (changed) {
        QCOMPARE(stored, newPassword);
        QVERIFY(!form.isVisible());
        QCOMPARE(ui.texts("form").last(), QStringLiteral("Şifreniz Başarı ile Değiştirildi"));
        // Saving the same password again writes no YENILE line, while a real change writes exactly
        // one.
        if (newPassword != oldPassword)
            QCOMPARE(scalar("SELECT COUNT(*) FROM LOG WHERE ISLEM='YENILE'").toInt(), 1);
    } else {
        // Refused or declined: the form stays open and neither user's password has moved.
        QVERIFY(form.isVisible());
        QCOMPARE(scalar("SELECT SIFRESI FROM [USER] WHERE KODU='A'").toString(),
                 QStringLiteral("eski'1"));
        QCOMPARE(scalar("SELECT SIFRESI FROM [USER] WHERE KODU='B'").toString(),
                 QStringLiteral("b1"));
    }
    // Neither password reaches the audit log.
    QSqlQuery q = FSDM->DB->newQuery();
    // Both columns of every LOG row are searched for the new password and for "eski", the start of
    // A's stored password.
    QVERIFY(FSDM->DB->exec(q, "SELECT DEGISIKLIK, ICERIK1 FROM LOG"));
    while (q.next())
        for (int i = 0; i < 2; ++i) {
            const QString text = q.value(i).toString();
            QVERIFY2(!text.contains(newPassword), qPrintable(text));
            QVERIFY2(!text.contains(QLatin1String("eski")), qPrintable(text));
        }
}

QTEST_MAIN(TstDialogBases)
#include "tst_dialogbases.moc"
