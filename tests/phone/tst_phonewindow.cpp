/*
 * Builds the phone's main window, TFMain, without a database and checks its static layout: control
 * names and captions, the guest card editors, the tab pages, the confirmation radio group, the
 * device list, the tray menu and its icon animation, and hiding and showing. initTestCase points
 * the program folder at a temporary directory first, since the window reads its defaults from it.
 * The last test installs a fresh program folder and drives the simulated call centre through
 * TFMain::FetchUrlText, restoring the shared folder when it ends.
 */
#include "TFMain.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "AgentUrls.h"
#include "ProgramFolder.h"

class TstPhoneWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void controlsByName_data();
    void controlsByName();
    void guestCardEditors();
    void pagesAndStart();
    void confirmationGroup();
    void deviceListStartsWithNone();
    void trayMenuAndAnimation();
    void minimizeAndRestore();
    void freshInstallationAsksTheSimulatedCallCentre();

private:
    // Program folder used by every test; the fresh-installation test swaps in its own folder and
    // restores this one through a scope guard.
    QTemporaryDir m_dir;
};

void TstPhoneWindow::initTestCase()
{
    ProgramFolder::setPath(m_dir.path());
}

void TstPhoneWindow::controlsByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::newRow("Button2") << "Button2"
                             << "Kaydet";
    QTest::newRow("btnLogin") << "btnLogin"
                              << "Oturum Aç";
    QTest::newRow("btnLogOff") << "btnLogOff"
                               << "Oturum Kapat";
    QTest::newRow("btnDurumKontrol") << "btnDurumKontrol"
                                     << "Durum Kontrol";
    QTest::newRow("Button1") << "Button1"
                             << "Kaydet";
    QTest::newRow("cbOtoLogin") << "cbOtoLogin"
                                << "Açılışta Otomatik LOGIN";
    QTest::newRow("cbOtoLogOff") << "cbOtoLogOff"
                                 << "Kapanışta Otomatik LOGOFF";
    // rgOnayla is a group box, so its title is compared rather than a button text.
    QTest::newRow("rgOnayla") << "rgOnayla"
                              << "Bu numarayı";
}

void TstPhoneWindow::controlsByName()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    TFMain w;
    QWidget* c = w.findChild<QWidget*>(name);
    QVERIFY2(c, qPrintable(name));
    QString text;
    // Only buttons and group boxes yield a caption; any other widget leaves text empty, and the
    // compare then fails.
    if (auto* b = qobject_cast<QAbstractButton*>(c))
        text = b->text();
    else if (auto* g = qobject_cast<QGroupBox*>(c))
        text = g->title();
    QCOMPARE(text, caption);
}

void TstPhoneWindow::guestCardEditors()
{
    TFMain w;
    const QStringList fields{"AD",     "SOYAD",  "EMAIL",  "TEL1",   "TEL2",  "TEL3", "TEL4",
                             "ISYERI", "FUNVAN", "ADRES1", "ADRES2", "SEHIR", "ULKE"};
    // One editor for each of the thirteen card fields, and no more.
    QCOMPARE(w.cardEditors.size(), fields.size());
    for (const QString& f : fields)
        QVERIFY2(w.cardEditor(f), qPrintable(f));
    // FUNVAN is captioned "UNVAN".
    auto* label = qobject_cast<QLabel*>(
        w.tbMisafir->findChildren<QLabel*>().value(fields.indexOf(QStringLiteral("FUNVAN"))));
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("UNVAN"));
    QVERIFY(w.edtArayanNo->isReadOnly());
    QCOMPARE(w.edtDahili->text(), QStringLiteral("4060"));
    // The login and status addresses keep their [ICHAT] placeholders; only their endings are
    // compared, because the server part comes from the program folder.
    QVERIFY(w.edtLogin->text().endsWith(
        QStringLiteral("/yonetim/service/orvanix.php?action=login&agent=1[ICHAT]&exten=[ICHAT]")));
    QVERIFY(w.edtState->text().endsWith(
        QStringLiteral("/yonetim/service/orvanix.php?action=status&agent=1[ICHAT]")));
    QVERIFY(w.DBG->editTriggers() == QAbstractItemView::NoEditTriggers);
    QVERIFY(w.LDurum->text().isEmpty());
}

void TstPhoneWindow::pagesAndStart()
{
    TFMain w;
    QCOMPARE(w.windowTitle(), QStringLiteral("KJX Phone"));
    QCOMPARE(w.PC->count(), 3);
    QCOMPARE(w.PC->tabText(0), QStringLiteral("Misafir Bilgileri"));
    QCOMPARE(w.PC->tabText(1), QStringLiteral("Gelen Aramalar"));
    QCOMPARE(w.PC->tabText(2), QStringLiteral("Ayarlar"));
    QCOMPARE(w.PC->currentWidget(), w.tbMisafir);
    QCOMPARE(w.tbGelenArama->objectName(), QStringLiteral("tbGelenArama"));
    QCOMPARE(w.tbAyarlar->objectName(), QStringLiteral("tbAyarlar"));
}

void TstPhoneWindow::confirmationGroup()
{
    TFMain w;
    // -1 means no radio button is checked.
    QCOMPARE(w.rgOnaylaIndex(), -1);
    const auto buttons = w.rgOnayla->findChildren<QRadioButton*>();
    QCOMPARE(buttons.size(), 2);
    // No guest on the card yet: nothing to confirm. A guest's card turns
    // the choice on.
    QVERIFY(!w.rgOnayla->isEnabled());
    w.rgOnayla->setEnabled(true);
    // Button id 1 is "Onaylıyorum" and id 0 is "Onaylamıyorum", so clicking id 1 makes the index
    // 1.
    w.rgOnaylaButtons->button(1)->click();
    QCOMPARE(w.rgOnaylaIndex(), 1);
    QCOMPARE(w.rgOnaylaButtons->button(1)->text(), QStringLiteral("Onaylıyorum"));
    QCOMPARE(w.rgOnaylaButtons->button(0)->text(), QStringLiteral("Onaylamıyorum"));
    // Setting -1 clears the choice again.
    w.setRgOnaylaIndex(-1);
    QCOMPARE(w.rgOnaylaIndex(), -1);
}

void TstPhoneWindow::deviceListStartsWithNone()
{
    TFMain w;
    w.FormCreate({});
    QCOMPARE(w.cbbDevice->count(), 1);
    QCOMPARE(w.cbbDevice->itemText(0), QStringLiteral("- none -"));
    // A second FormCreate replaces the list instead of adding to it: "- none -" plus two devices
    // gives three items, not four.
    w.FormCreate({QStringLiteral("sim: Hat 1"), QStringLiteral("sip: 4060@127.0.0.1")});
    QCOMPARE(w.cbbDevice->count(), 3);
    QCOMPARE(w.cbbDevice->itemText(0), QStringLiteral("- none -"));
    QCOMPARE(w.cbbDevice->itemText(2), QStringLiteral("sip: 4060@127.0.0.1"));
    // The selection stays on "- none -" even when devices are offered.
    QCOMPARE(w.cbbDevice->currentIndex(), 0);
}

void TstPhoneWindow::trayMenuAndAnimation()
{
    TFMain w;
    QCOMPARE(w.clTRY->contextMenu(), w.PopupMenu1);
    const auto actions = w.PopupMenu1->actions();
    QCOMPARE(actions.size(), 3);
    QCOMPARE(actions[0]->text(), QStringLiteral("Minimize"));
    QCOMPARE(actions[1]->text(), QStringLiteral("Göster"));
    QCOMPARE(actions[2]->text(), QStringLiteral("Kapat"));
    QCOMPARE(actions[1]->objectName(), QStringLiteral("Gster1"));
    // The animation has at least eleven frames and starts on frame 10; the 100 ms timer moves it
    // on, which the QTRY waits for.
    QVERIFY(w.trayIconCount() >= 11);
    QCOMPARE(w.trayIconIndex(), 10);
    QCOMPARE(w.trayAnimation->interval(), 100);
    QVERIFY(w.trayAnimation->isActive());
    QTRY_VERIFY(w.trayIconIndex() != 10);
}

void TstPhoneWindow::minimizeAndRestore()
{
    TFMain w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The tray menu's Minimize action, the double-click handler, the direct Gizle1Click call and
    // the balloon-click handler are tried in turn, each hiding or showing the same window.
    w.Gizle1->trigger();
    QTRY_VERIFY(!w.isVisible());
    w.clTRYDblClick();
    QTRY_VERIFY(w.isVisible());
    QVERIFY(!w.isMinimized());
    w.Gizle1Click();
    QTRY_VERIFY(!w.isVisible());
    w.clTRYBalloonHintClick();
    QTRY_VERIFY(w.isVisible());
    // "Kapat" closes the window.
    w.Kapat1->trigger();
    QTRY_VERIFY(!w.isVisible());
}

void TstPhoneWindow::freshInstallationAsksTheSimulatedCallCentre()
{
    QTemporaryDir fresh;
    ProgramFolder::setPath(fresh.path());
    // Puts m_dir back as the program folder when the test ends, even if a check returns early.
    const auto back = qScopeGuard([this] { ProgramFolder::setPath(m_dir.path()); });
    QString error;
    QVERIFY2(ProgramFolder::install(&error), qPrintable(error));
    // A freshly installed folder names "sim" as the call-centre server, so the window's addresses
    // start with "sim/".
    QCOMPARE(DefaultCallCentreServer(), QStringLiteral("sim"));
    TFMain w;
    QVERIFY(w.edtState->text().startsWith(QLatin1String("sim/yonetim/")));
    // Answered in the program, with no network and no error.
    QVERIFY(TFMain::FetchUrlText(QStringLiteral("sim/x?action=status&agent=14060"))
                .startsWith(QLatin1String("FALSE")));
    TFMain::FetchUrlText(QStringLiteral("sim/x?action=login&agent=14060&exten=4060"));
    QVERIFY(TFMain::FetchUrlText(QStringLiteral("sim/x?action=status&agent=14060"))
                .startsWith(QLatin1String("TRUE")));
    TFMain::FetchUrlText(QStringLiteral("sim/x?action=logoff&agent=14060"));
    QVERIFY(TFMain::FetchUrlText(QStringLiteral("sim/x?action=status&agent=14060"))
                .startsWith(QLatin1String("FALSE")));
}

QTEST_MAIN(TstPhoneWindow)
#include "tst_phonewindow.moc"
