// The phone window as the framework's main window: its menus from TDMENU,
// framework forms as tabs along its bottom, the phone untouched.

#include "PhoneFixture.h"

#include "FormOpeners.h"
#include "KjxError.h"
#include "Login.h"
#include "LoginState.h"
#include "ModalAnswer.h"
#include "Passwords.h"
#include "TestDatabases.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>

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

} // namespace

class TstPhoneMenu : public QObject
{
    Q_OBJECT

private slots:
    void defaultMenuOpensFormsAsTabs_data() { addEngines(); }
    void defaultMenuOpensFormsAsTabs();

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
    Login() = LoginState();
    QVERIFY(p.start(LineConfig{}));
    QMenuBar* bar = p.w->menuBar();
    QStringList tops;
    for (QAction* a : bar->actions())
        tops << a->text();
    QCOMPARE(tops, (QStringList{QStringLiteral("Listeler"), QStringLiteral("Sistem")}));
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
    // Logging in as the first user (code S, no password) opens the form.
    {
        ModalAnswer<TFLogin> logIn([](TFLogin* login, QStringList& failures) {
            login->EUserKodu->setText(QStringLiteral("S"));
            login->EUserKoduExit();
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
    QVERIFY2(p.ui.texts(QStringLiteral("exception")).isEmpty(),
             qPrintable(p.ui.texts(QStringLiteral("exception")).join('\n')));
    auto* host = p.w->findChild<QTabBar*>(QStringLiteral("PCForms"));
    QVERIFY(host);
    QCOMPARE(host->count(), 1);
    QCOMPARE(host->tabText(0), QStringLiteral("Sifre Degistirme"));
    QPointer<QWidget> form = FindOpenForm(QStringLiteral("FSifreD"));
    QVERIFY(form && form->isWindow() && form != p.w.get());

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

QTEST_MAIN(TstPhoneMenu)
#include "tst_phonemenu.moc"
