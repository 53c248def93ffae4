// The phone window as the framework's main window: its menus from TDMENU,
// framework forms as tabs along its bottom, the phone untouched.

#include "PhoneFixture.h"

#include "FormOpeners.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>

namespace {

// Stands in for the password change form where that is not built in.
class PasswordFormDouble : public QDialog
{
public:
    PasswordFormDouble() { setWindowTitle(QStringLiteral("Sifre Degistirme")); }
};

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
};

void TstPhoneMenu::defaultMenuOpensFormsAsTabs()
{
    QFETCH(int, engine);
    Phone p{SqlEngine(engine)};
    KJX_FIXTURE_OR_SKIP(p.fx);
    if (!IsFormClassRegistered(QStringLiteral("TFSifreD")))
        RegisterFormClass(QStringLiteral("TFSifreD"), [] { return new PasswordFormDouble; });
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
    password->trigger();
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
