// The framework's list windows as an operator meets them: the date bar
// filters as it is set, windows open in view, and message boxes speak the
// language of their text.

#include "FormMenus.h"
#include "FormOpeners.h"
#include "FormsOnDatabase.h"
#include "ModalAnswer.h"
#include "Passwords.h"
#include "ScriptedUi.h"
#include "SqlHelpers.h"
#include "SqlLiterals.h"
#include "TDDSet.h"
#include "TDateCombo.h"
#include "TFConfirmMsgForm.h"
#include "TFSDM.h"
#include "TFStdDev.h"
#include "TextLanguage.h"
#include "WidgetUiServices.h"
#include "WindowPlacement.h"

#include "LoginState.h"
#include "Messages.h"

#include <QCalendarWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

// Qt Test suite for the list windows; tests that start a database keep its fixture and main window
// in m_fx and m_main so cleanup can end them.
class TstListWindows : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before any test, so the standard forms and security dialogs are registered before
    // any later lookup by name.
    void initTestCase();
    void init();
    void cleanup();
    void dateBarFiltersAsItIsSet_data();
    void dateBarFiltersAsItIsSet();
    void calendarOpensAtToday();
    void windowsOpenInView_data();
    void windowsOpenInView();
    void boxButtonsSpeakTheTextsLanguage_data();
    void boxButtonsSpeakTheTextsLanguage();
    void standardBoxButtonsSpeakTheTextsLanguage_data();
    void standardBoxButtonsSpeakTheTextsLanguage();

private:
    // Opens a form by name as a list and returns it as TFStdDev, or null when it is not open or is
    // of another type.
    TFStdDev* openByName(const QString& name);
    // Filled by StartFormsOnDatabase and ended by EndFormsOnDatabase in cleanup; it stays empty in
    // tests that never start a database.
    std::unique_ptr<DataFixture> m_fx;
    // A ScriptedUi made afresh for each test; standardBoxButtonsSpeakTheTextsLanguage drops it
    // early so real message boxes appear.
    std::unique_ptr<ScriptedUi> m_ui;
    std::unique_ptr<QMainWindow> m_main;
};

void TstListWindows::initTestCase()
{
    RegisterStandardForms();
    RegisterSecurityDialogs();
}

void TstListWindows::init()
{
    // A fresh ScriptedUi for every test, so messages and queued answers from one test do not reach
    // the next.
    m_ui = std::make_unique<ScriptedUi>();
    // Login goes back to its default state, then rights checks are switched off so forms open
    // without permission questions.
    Login() = LoginState();
    Login().rightsEnforced = false;
}

void TstListWindows::cleanup()
{
    // QtTest calls cleanup after each test function, even when a check returned early, so the
    // database and main window are ended even after a failure.
    EndFormsOnDatabase(m_fx, m_main);
    m_ui.reset();
}

TFStdDev* TstListWindows::openByName(const QString& name)
{
    // The third argument is passed as false, and the form is then found among the open forms by
    // the same name.
    OpenFormByName(name, OpenList, false);
    return qobject_cast<TFStdDev*>(FindOpenForm(name));
}

void TstListWindows::dateBarFiltersAsItIsSet_data()
{
    // Three rows fall on day, day+1 and day+2. The range day+1 to day+2 keeps two of them; setting
    // only the first date leaves one.
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("rows");
    QTest::newRow("both dates typed") << "typed" << 2;
    QTest::newRow("both dates picked on the calendar") << "calendar" << 2;
    QTest::newRow("first date alone is that day") << "first" << 1;
}

// The call list's date bar: what the operator sets filters the list at
// once, typed or picked.
void TstListWindows::dateBarFiltersAsItIsSet()
{
    QFETCH(QString, how);
    QFETCH(int, rows);
    QVERIFY(StartFormsOnDatabase(SqlEngine::SQLite, m_fx, m_main));
    // All three rows lie ten days back or later, and every one is still before today.
    const QDate day = QDate::currentDate().addDays(-10);
    // Row i is stored on day+i at 13:30 with caller number i, written as a date literal in
    // SQLite's own form.
    for (int i = 0; i < 3; ++i)
        QVERIFY(FSDM->DB->execCommand(
            QStringLiteral("INSERT INTO TAPILOG (TARIH,ARAYANNO) VALUES (%1,'%2')")
                .arg(SqlDateLiteral(SqlEngine::SQLite, QDateTime(day.addDays(i), QTime(13, 30))),
                     QString::number(i))));
    TFStdDev* calls = openByName(QStringLiteral("FTapiLog"));
    QVERIFY(calls);
    // Before any date is set, the list holds all three rows.
    calls->master()->fetchAll();
    QCOMPARE(calls->master()->fetchedCount(), 3);
    // Sets one date edit in the way the row names: through its calendar, or by typing into the
    // edit and pressing Return.
    const auto set = [&](TDateCombo* edit, const QDate& d) {
        if (how == QLatin1String("calendar")) {
            QCalendarWidget* calendar = edit->calendarWidget();
            calendar->setSelectedDate(d);
            // The date is selected first, then clicked is emitted with it, just as a mouse pick on
            // that day would send.
            emit calendar->clicked(d);
        } else {
            edit->setFocus();
            // The day section is selected first, so the typed "dd.MM.yyyy" text starts at the day
            // field and fills the edit from left to right.
            edit->setSelectedSection(QDateTimeEdit::DaySection);
            QTest::keyClicks(edit, d.toString(QStringLiteral("dd.MM.yyyy")));
            QTest::keyClick(edit, Qt::Key_Return);
        }
    };
    set(calls->findChild<TDateCombo*>(QStringLiteral("SDTP1")), day.addDays(1));
    // In the "first" row SDTP2 is left alone; the check below expects it to follow SDTP1 to day+1.
    if (how != QLatin1String("first"))
        set(calls->findChild<TDateCombo*>(QStringLiteral("SDTP2")), day.addDays(2));
    QCOMPARE(calls->findChild<TDateCombo*>(QStringLiteral("SDTP1"))->date(), day.addDays(1));
    QCOMPARE(calls->findChild<TDateCombo*>(QStringLiteral("SDTP2"))->date(),
             how == QLatin1String("first") ? day.addDays(1) : day.addDays(2));
    // QTRY_VERIFY polls until the clause appears or the default timeout runs out, so a filter
    // applied after the key or click events still passes.
    QTRY_VERIFY(calls->dateClause().startsWith(QStringLiteral("(TARIH BETWEEN ")));
    QTRY_VERIFY(calls->master()->active());
    // The list is fetched again after the filter applies, so the count reflects only the rows
    // within the dates.
    calls->master()->fetchAll();
    QCOMPARE(calls->master()->fetchedCount(), rows);
}

// An empty date opens its calendar on today's month, not in 1899; a set
// one on its own month.
void TstListWindows::calendarOpensAtToday()
{
    // Gives the edit a width of 160, so a click 6 pixels from its right edge lands on the arrow.
    const auto openCalendar = [](TDateCombo& edit) {
        edit.resize(160, edit.sizeHint().height());
        edit.show();
        // The arrow at the right end opens the calendar.
        QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(edit.width() - 6, edit.height() / 2));
        return edit.calendarWidget();
    };
    // Today's date is read before and after the calendar opens, so a month change between the two
    // reads still passes.
    const QDate before = QDate::currentDate();
    TDateCombo empty;
    QCalendarWidget* calendar = openCalendar(empty);
    QTRY_VERIFY(calendar->isVisible());
    // The shown month is turned into its first day, so it can be compared with the first day of
    // today's month.
    const QDate shown(calendar->yearShown(), calendar->monthShown(), 1);
    const QDate after = QDate::currentDate();
    QVERIFY2(shown == QDate(before.year(), before.month(), 1) ||
                 shown == QDate(after.year(), after.month(), 1),
             qPrintable(shown.toString()));
    // Opening the calendar must not fill in an empty edit.
    QVERIFY(empty.isEmpty());
    // The popup is hidden before the second edit opens its own calendar.
    calendar->window()->hide();

    TDateCombo set;
    set.setDate(QDate(2020, 5, 10));
    calendar = openCalendar(set);
    QTRY_VERIFY(calendar->isVisible());
    QCOMPARE(calendar->yearShown(), 2020);
    QCOMPARE(calendar->monthShown(), 5);
}

void TstListWindows::windowsOpenInView_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<int>("storedWidth");
    QTest::addColumn<int>("storedHeight");
    // A stored size of 0 leaves the FORMLAR row as it is; 3000x2500 stands for a size saved on a
    // larger screen.
    QTest::newRow("guest list as designed") << "FMisafir" << 0 << 0;
    QTest::newRow("size stored on a larger screen") << "FMisafir" << 3000 << 2500;
    QTest::newRow("call list") << "FTapiLog" << 0 << 0;
    QTest::newRow("log list") << "FLog" << 0 << 0;
}

// A form opens wholly on the screen of the main window, never larger than
// it.
void TstListWindows::windowsOpenInView()
{
    QFETCH(QString, form);
    QFETCH(int, storedWidth);
    QFETCH(int, storedHeight);
    QVERIFY(StartFormsOnDatabase(SqlEngine::SQLite, m_fx, m_main));
    // Only rows with a stored size overwrite the form's saved width and height before it opens.
    if (storedWidth > 0)
        QVERIFY(FSDM->DB->execCommand(
            QStringLiteral("UPDATE FORMLAR SET WIDTH=%1, HEIGHT=%2 WHERE FORMADI=%3")
                .arg(storedWidth)
                .arg(storedHeight)
                .arg(QuoteSql(form))));
    FCSR(form, OpenList);
    QWidget* w = FindOpenForm(form);
    QVERIFY(w);
    QTRY_VERIFY(w->isVisible());
    // The frame geometry, title bar included, must fit inside the placement area of the main
    // window's screen.
    const QRect area = PlacementArea(m_main.get());
    QVERIFY(!area.isEmpty());
    QVERIFY2(area.contains(w->frameGeometry()),
             qPrintable(QStringLiteral("%1,%2 %3x%4 not in %5x%6")
                            .arg(w->x())
                            .arg(w->y())
                            .arg(w->width())
                            .arg(w->height())
                            .arg(area.width())
                            .arg(area.height())));
}

void TstListWindows::boxButtonsSpeakTheTextsLanguage_data()
{
    QTest::addColumn<QString>("interface");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("turkish");
    // Columns: interface language, message text, and whether the buttons should be Turkish. The
    // words decide, as the "Query Calismadi" row shows; a text with no words falls back to the
    // interface language.
    QTest::newRow("English text") << "tr"
                                  << "As the first User Code \"S\" Added!" << false;
    QTest::newRow("Turkish letters") << "tr"
                                     << "İlk Kullanıcı Kodu S Olarak Eklenmiştir !" << true;
    QTest::newRow("Turkish without its letters") << "en"
                                                 << "Query Calismadi : x" << true;
    QTest::newRow("English error") << "tr"
                                   << "Error opening line device: busy" << false;
    QTest::newRow("no words, Turkish interface") << "tr"
                                                 << "12345" << true;
    QTest::newRow("no words, English interface") << "en"
                                                 << "12345" << false;
}

void TstListWindows::boxButtonsSpeakTheTextsLanguage()
{
    QFETCH(QString, interface);
    QFETCH(QString, text);
    QFETCH(bool, turkish);
    // The interface language is set first, because the two digits-only rows show that it alone
    // decides when a text has no words.
    SetInterfaceLanguage(interface);
    QCOMPARE(TextIsTurkish(text), turkish);
    // The box's button captions must match what TextIsTurkish reports for the same text.
    TFConfirmMsgForm form(text, true);
    QCOMPARE(form.BtnPost->text(), turkish ? QStringLiteral("&Evet") : QStringLiteral("&Yes"));
    QCOMPARE(form.btnNo->text(), turkish ? QStringLiteral("&Hayır") : QStringLiteral("&No"));
    // Turkish is restored as the interface language for the rows that follow.
    SetInterfaceLanguage(QStringLiteral("tr"));
}

void TstListWindows::standardBoxButtonsSpeakTheTextsLanguage_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("yes");
    QTest::newRow("Turkish question") << "Kayıt silinsin mi?"
                                      << "&Evet";
    QTest::newRow("English question") << "Do you want to save the record?"
                                      << "&Yes";
}

// The standard boxes too, and a box opened over a modal window belongs to
// that window, so it comes above it.
void TstListWindows::standardBoxButtonsSpeakTheTextsLanguage()
{
    QFETCH(QString, text);
    QFETCH(QString, yes);
    // With ScriptedUi gone and WidgetUiServices installed, askYesNoCancel shows a real
    // QMessageBox.
    m_ui.reset();
    WidgetUiServices ui;
    // Installed only for this test and removed again at its end.
    UiServices::install(&ui);
    QDialog modal;
    modal.setModal(true);
    modal.show();
    // Waits until the dialog really is the active modal widget, so the box's parent can be checked
    // against it.
    QTRY_COMPARE(QApplication::activeModalWidget(), &modal);
    // The callback runs on the box while it is open. It records failures instead of asserting,
    // then clicks No to end the box's loop.
    ModalAnswer<QMessageBox> answer([&](QMessageBox* box, QStringList& failures) {
        ModalAnswer<QMessageBox>::expect(failures, box->button(QMessageBox::Yes)->text() == yes,
                                         box->button(QMessageBox::Yes)->text());
        ModalAnswer<QMessageBox>::expect(failures, box->parentWidget() == &modal,
                                         QStringLiteral("not over the modal window"));
        box->button(QMessageBox::No)->click();
    });
    // No comes back because the callback clicked No.
    QCOMPARE(ui.askYesNoCancel(text), UiServices::Answer::No);
    QVERIFY2(answer.ok(), qPrintable(answer.failures()));
    UiServices::install(nullptr);
}

QTEST_MAIN(TstListWindows)
#include "tst_listwindows.moc"
