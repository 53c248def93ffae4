// The phone window as the framework's main window: its menus from TDMENU,
// framework forms as tabs along its bottom, the phone untouched.

#include "PhoneFixture.h"

#include "FormOpeners.h"
#include "KjxError.h"
#include "Login.h"
#include "LoginState.h"
#include "ModalAnswer.h"
#include "Passwords.h"
#include "ProgramFolder.h"
#include "ReportRunner.h"
#include "ReportScriptBindings.h"
#include "SetupDatabase.h"
#include "SqlHelpers.h"
#include "TFMenuDesigner.h"
#include "TFRSor.h"
#include "TFStdFtp.h"
#include "TestDatabases.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

QAction* item(QMenuBar* bar, const QString& top, const QString& caption)
{
    for (QAction* a : bar->actions())
        if (a->text() == top && a->menu())
            for (QAction* b : a->menu()->actions())
                if (b->text() == caption)
                    return b;
    return nullptr;
}

QStringList topCaptions(QMenuBar* bar)
{
    QStringList tops;
    for (QAction* a : bar->actions())
        tops << a->text();
    return tops;
}

// The seeded menu, then the window's own menu designer and help.
QStringList defaultTops()
{
    return {QStringLiteral("Listeler"), QStringLiteral("Sistem"), QStringLiteral("Raporlar"),
            QStringLiteral("Araçlar"),  QStringLiteral("Yardım"), QStringLiteral("Menü Tasarım"),
            QStringLiteral("Help")};
}

} // namespace

class TstPhoneMenu : public QObject
{
    Q_OBJECT

private slots:
    // As the program does: the setup database comes with the start-up steps.
    void initTestCase() { RegisterSetupStartupSteps(); }
    void defaultMenuOpensFormsAsTabs_data() { addEngines(); }
    void defaultMenuOpensFormsAsTabs();
    void windowMenuDesigned_data() { addEngines(); }
    void windowMenuDesigned();

private:
    // The login reads its languages from the setup database on a server.
    TestDatabases::OwnSetupDatabase m_setup{QStringLiteral("ORVSETUP_M")};
};

void TstPhoneMenu::defaultMenuOpensFormsAsTabs()
{
    QFETCH(int, engine);
    Phone p{SqlEngine(engine)};
    KJX_FIXTURE_OR_SKIP(p.fx);
    RegisterSecurityForms();
    RegisterToolsForms();
    Login() = LoginState();
    // The translations the program brings, for the setup database the start
    // creates on a server.
    QVERIFY(QDir().mkpath(ProgramFolder::path() + QStringLiteral("LANG")));
    QVERIFY(QFile::copy(QStringLiteral(":/install/LANG/LANGSENT.sql"),
                        ProgramFolder::path() + QStringLiteral("LANG/LANGSENT.sql")));
    QVERIFY(p.start(LineConfig{}));
    QMenuBar* bar = p.w->menuBar();
    QCOMPARE(topCaptions(bar), defaultTops());
    QVERIFY(item(bar, QStringLiteral("Listeler"), QStringLiteral("Misafir Listesi")));
    QVERIFY(!p.w->findChild<QTabBar*>(QStringLiteral("PCForms")));

    QAction* password = item(bar, QStringLiteral("Sistem"), QStringLiteral("Şifre Değiştir"));
    QVERIFY(password);
    // Nobody is logged in: the login comes first, and cancelling it returns
    // to the phone with nothing opened.
    {
        ModalAnswer<TFLogin> cancel([](TFLogin* login, QStringList&) { login->reject(); });
        password->trigger();
        QVERIFY(cancel.answered());
    }
    QVERIFY(!Login().loggedIn);
    QVERIFY(!p.w->findChild<QTabBar*>(QStringLiteral("PCForms")));
    QVERIFY(p.w->isVisible());
    // Logging in as the first user (code S, no password) in English opens
    // the form.
    const bool server = SqlEngine(engine) != SqlEngine::SQLite;
    {
        ModalAnswer<TFLogin> logIn([server](TFLogin* login, QStringList& failures) {
            login->EUserKodu->setText(QStringLiteral("S"));
            login->EUserKoduExit();
            if (server) {
                const int english = login->DBLLang->findData(QStringLiteral("EN"));
                ModalAnswer<TFLogin>::expect(failures, english >= 0, QStringLiteral("no EN"));
                login->DBLLang->setCurrentIndex(english);
            }
            login->ESifre->setFocus();
            try {
                login->BtnOkClick();
            } catch (const KjxError& e) {
                failures << e.text();
            }
        });
        password->trigger();
        QVERIFY2(logIn.ok(), qPrintable(logIn.failures()));
    }
    QVERIFY(Login().loggedIn);
    QCOMPARE(Login().userCode, QStringLiteral("S"));
    QCOMPARE(p.w->windowTitle(), QStringLiteral("KJX Phone - Supervisor [S]"));
    // The phone window speaks the chosen language where a translation exists.
    QCOMPARE(p.w->PC->tabText(1),
             server ? QStringLiteral("Incoming Calls") : QStringLiteral("Gelen Aramalar"));
    QVERIFY2(p.ui.texts(QStringLiteral("exception")).isEmpty(),
             qPrintable(p.ui.texts(QStringLiteral("exception")).join('\n')));
    auto* host = p.w->findChild<QTabBar*>(QStringLiteral("PCForms"));
    QVERIFY(host);
    QCOMPARE(host->count(), 1);
    QCOMPARE(host->tabText(0),
             server ? QStringLiteral("Change Password") : QStringLiteral("Sifre Degistirme"));
    QPointer<QWidget> form = FindOpenForm(QStringLiteral("FSifreD"));
    QVERIFY(form && form->isWindow() && form != p.w.get());

    // The FTP window is reached the same way, as a second tab.
    QAction* ftp = item(bar, QStringLiteral("Sistem"), QStringLiteral("FTP Bağlantısı"));
    QVERIFY(ftp);
    ftp->trigger();
    QPointer<QWidget> ftpForm = FindOpenForm(QStringLiteral("FStdFtp"));
    QVERIFY(ftpForm && ftpForm->isWindow());
    QCOMPARE(host->count(), 2);
    ftpForm->close();
    QTRY_COMPARE(host->count(), 1);

    // The guest report: on first use the built-in layout is saved under
    // the report's name and the designer opens on the guests' fields; the
    // saved design then previews the guests.
    RegisterReportScriptBindings();
    const ReportRunHooks hooks = ReportHooks();
    auto restoreHooks = qScopeGuard([hooks] { ReportHooks() = hooks; });
    QStringList designed;
    QStringList fields;
    qsizetype guests = -1;
    ReportHooks().design = [&](const QString& path, const ReportBindings& b) {
        designed << QFileInfo(path).fileName();
        fields = ReportDataOf(b).find(QStringLiteral("frDB"))->fields;
    };
    ReportHooks().preview = [&](const ReportDesign&, const ReportBindings& b) {
        guests = ReportDataOf(b).find(QStringLiteral("frDB"))->rows.size();
    };
    QAction* report = item(bar, QStringLiteral("Raporlar"), QStringLiteral("Misafir Raporu"));
    QVERIFY(report);
    // No download from the FTP site; yes, make the design.
    p.ui.formAnswers << false << true;
    report->trigger();
    QCOMPARE(designed, QStringList{QStringLiteral("Misafirler.FR3")});
    QCOMPARE(fields.size(), 5);
    {
        ModalAnswer<TFRSor> show([](TFRSor* prompt, QStringList&) { prompt->BtnGoster->click(); });
        report->trigger();
        QVERIFY2(show.ok(), qPrintable(show.failures()));
    }
    QCOMPARE(guests, qsizetype(SqlLookup(QStringLiteral("SELECT COUNT(*) FROM MISAFIR")).toInt()));
    QVERIFY2(p.ui.texts(QStringLiteral("exception")).isEmpty(),
             qPrintable(p.ui.texts(QStringLiteral("exception")).join('\n')));

    // The phone pages are as they were.
    QCOMPARE(p.w->centralWidget(), p.w->PC);
    QCOMPARE(p.w->PC->count(), 3);

    // A form that is not built in says which class it lacks; the phone goes on.
    if (!IsFormClassRegistered(QStringLiteral("TFStdDev"))) {
        item(bar, QStringLiteral("Listeler"), QStringLiteral("Misafir Listesi"))->trigger();
        const QStringList shown = p.ui.texts(QStringLiteral("exception"));
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().contains(QStringLiteral("TFStdDev")), qPrintable(shown.first()));
        QCOMPARE(host->count(), 1);
    }
    form->close();
    QTRY_VERIFY(form.isNull());
    QCOMPARE(host->count(), 0);
}

void TstPhoneMenu::windowMenuDesigned()
{
    QFETCH(int, engine);
    Phone p{SqlEngine(engine)};
    KJX_FIXTURE_OR_SKIP(p.fx);
    Login() = LoginState();
    Login().loggedIn = true;
    Login().rightsEnforced = false;
    QVERIFY(p.start(LineConfig{}));
    QMenuBar* bar = p.w->menuBar();
    QAction* design = p.w->findChild<QAction*>(QStringLiteral("AMenuTasarim"));
    QVERIFY(design && bar->actions().contains(design));

    const QString script = QStringLiteral("Confirm('Notlar acilsin mi');");
    p.ui.formAnswers << true;
    ModalAnswer<TFMenuDesigner> designer([&](TFMenuDesigner* d, QStringList& failures) {
        QTreeWidget* tree = d->tree();
        QStringList tops;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            tops << tree->topLevelItem(i)->text(TFMenuDesigner::ColCaption);
        // The window's own commands are not entries to design.
        ModalAnswer<TFMenuDesigner>::expect(
            failures, tops == QStringList({"Listeler", "Sistem", "Raporlar", "Araçlar", "Yardım"}),
            tops.join(','));
        QTreeWidgetItem* lists = tree->topLevelItem(0);
        ModalAnswer<TFMenuDesigner>::expect(failures, lists && lists->childCount() > 0,
                                            QStringLiteral("no stored children"));
        if (!lists)
            return;
        tree->setCurrentItem(lists);
        d->updateCommands();
        d->command(QStringLiteral("mnuYeniAltMenu"))->trigger();
        tree->currentItem()->setText(TFMenuDesigner::ColCaption, QStringLiteral("Arama Notları"));
        tree->currentItem()->setText(TFMenuDesigner::ColScript, script);
        d->accept();
    });
    design->trigger();
    QVERIFY2(designer.ok(), qPrintable(designer.failures()));
    QCOMPARE(topCaptions(bar), defaultTops());
    QAction* notes = item(bar, QStringLiteral("Listeler"), QStringLiteral("Arama Notları"));
    QVERIFY(notes);
    QVERIFY(item(bar, QStringLiteral("Listeler"), QStringLiteral("Misafir Listesi")));
    p.ui.shown.clear();
    notes->trigger();
    QVERIFY2(p.ui.texts(QStringLiteral("form")).join('\n').contains("Notlar acilsin mi"),
             qPrintable(p.ui.texts(QStringLiteral("form")).join('\n')));
}

QTEST_MAIN(TstPhoneMenu)
#include "tst_phonemenu.moc"
