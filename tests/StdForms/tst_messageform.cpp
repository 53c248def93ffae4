/*
 * Tests the modal message form and the widget-based UI services behind the message helpers. Most
 * tests install a local WidgetUiServices as the global service and arm a ModalAnswer. Its callback
 * receives the dialog once it is shown, checks it and clicks a button; the test then calls the
 * helper and reads the recorded failures, and the install is undone before the local goes out of
 * scope. The remaining tests cover form height by text length, trimming of the trace memo in a
 * shown main window, and how exception boxes raised while one is open are merged into it and filed
 * in an error log under a temporary program folder.
 */
#include "Messages.h"
#include "ModalAnswer.h"
#include "ProgramFolder.h"
#include "TFConfirmMsgForm.h"
#include "WidgetUiServices.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

class TstMessageForm : public QObject
{
    Q_OBJECT

private slots:
    void heightGrowsPerFiftyCharacters_data();
    void heightGrowsPerFiftyCharacters();
    void infoHasOnlyConfirmButton();
    void confirmAnswers();
    void secondMessageReplacesFirst();
    void yesNoCancel_data();
    void yesNoCancel();
    void traceMemo();
    void exceptionBoxesDoNotNest();
};

// The expected extra height is 30 for each whole 50 characters: 49 gives 0, 50 gives 30, and 120
// holds two whole blocks, so 60.
void TstMessageForm::heightGrowsPerFiftyCharacters_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("extra");
    QTest::newRow("short") << 10 << 0;
    QTest::newRow("49") << 49 << 0;
    QTest::newRow("50") << 50 << 30;
    QTest::newRow("120") << 120 << 60;
}

void TstMessageForm::heightGrowsPerFiftyCharacters()
{
    QFETCH(int, length);
    QFETCH(int, extra);
    // The message is a run of the letter x of the row's length, so only its length can affect the
    // height.
    TFConfirmMsgForm form(QString(length, QLatin1Char('x')), false);
    QCOMPARE(form.height(), TFConfirmMsgForm::kDesignedHeight + extra);
    QCOMPARE(form.windowTitle(), QStringLiteral("Orvanix Hotel Management Software"));
}

void TstMessageForm::infoHasOnlyConfirmButton()
{
    WidgetUiServices ui;
    UiServices::install(&ui);
    using Answer = ModalAnswer<TFConfirmMsgForm>;
    // The callback records each failed expect under its label in the list; ok() and failures()
    // then report those labels to the test.
    Answer answer([](TFConfirmMsgForm* f, QStringList& failed) {
        Answer::expect(failed, f->LblMsg->text() == QStringLiteral("Kayıt tamam"), "message text");
        Answer::expect(failed, !f->btnNo->isVisible(), "no second button");
        Answer::expect(failed, f->BtnPost->text() == QStringLiteral("&Evet"), "button caption");
        f->BtnPost->click();
    });
    // Returns only after the callback has clicked the confirm button and the modal form has
    // closed.
    ShowInfoMessage(QStringLiteral("Kayıt tamam"));
    QVERIFY2(answer.ok(), qPrintable(answer.failures()));
    UiServices::install(nullptr);
}

void TstMessageForm::confirmAnswers()
{
    WidgetUiServices ui;
    UiServices::install(&ui);
    // Each pass arms a fresh ModalAnswer, so the true and false answers are checked by separate
    // callbacks.
    for (const bool yes : {true, false}) {
        using Answer = ModalAnswer<TFConfirmMsgForm>;
        Answer answer([yes](TFConfirmMsgForm* f, QStringList& failed) {
            Answer::expect(failed, f->btnNo->isVisible(), "the No button is shown");
            (yes ? f->BtnPost : f->btnNo)->click();
        });
        // Clicking BtnPost makes AskConfirm return true, and clicking btnNo makes it return false.
        QCOMPARE(AskConfirm(QStringLiteral("Silinsin mi?")), yes);
        QVERIFY2(answer.ok(), qPrintable(answer.failures()));
    }
    UiServices::install(nullptr);
}

void TstMessageForm::secondMessageReplacesFirst()
{
    WidgetUiServices ui;
    UiServices::install(&ui);
    using Answer = ModalAnswer<TFConfirmMsgForm>;
    // Filled in only from inside the second callback, so a value of 0 would also show that
    // callback never ran.
    int forms = 0;
    std::unique_ptr<Answer> second;
    // The first callback clicks nothing; its form is expected to go away because a second message
    // is shown in its place.
    Answer first([&](TFConfirmMsgForm*, QStringList&) {
        // While the first form is open, a second message arrives.
        second = std::make_unique<Answer>([&](TFConfirmMsgForm* f, QStringList& failed) {
            const auto tops = QApplication::topLevelWidgets();
            forms = int(std::count_if(tops.begin(), tops.end(), [](QWidget* w) {
                return qobject_cast<TFConfirmMsgForm*>(w) && w->isVisible();
            }));
            Answer::expect(failed, f->LblMsg->text() == QStringLiteral("ikinci"), "second text");
            f->BtnPost->click();
        });
        ShowInfoMessage(QStringLiteral("ikinci"));
    });
    // Returns once the nested message is answered, although the first form was never clicked.
    ShowInfoMessage(QStringLiteral("birinci"));
    QVERIFY(first.answered());
    QVERIFY(second);
    QVERIFY2(second->ok(), qPrintable(second->failures()));
    // One visible form means the first was hidden or closed when the second appeared, not stacked
    // under it.
    QCOMPARE(forms, 1);
    UiServices::install(nullptr);
}

void TstMessageForm::yesNoCancel_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("result");
    QTest::newRow("yes") << int(QMessageBox::Yes) << true;
    QTest::newRow("no") << int(QMessageBox::No) << false;
    // Cancel yields false just as No does, so the boolean result cannot tell the two apart.
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << false;
}

void TstMessageForm::yesNoCancel()
{
    QFETCH(int, button);
    QFETCH(bool, result);
    WidgetUiServices ui;
    UiServices::install(&ui);
    ModalAnswer<QMessageBox> answer([button](QMessageBox* box, QStringList&) {
        box->button(QMessageBox::StandardButton(button))->click();
    });
    QCOMPARE(AskYesNoCancel(QStringLiteral("Yaratılsın mı ?")), result);
    QVERIFY2(answer.ok(), qPrintable(answer.failures()));
    UiServices::install(nullptr);
}

void TstMessageForm::traceMemo()
{
    WidgetUiServices ui;
    // No install here: traceToMemo is called on the services object directly and writes into the
    // memo of this shown window.
    QMainWindow w;
    auto* memo = new QPlainTextEdit(&w);
    memo->setObjectName(QStringLiteral("mmoSQL"));
    w.setCentralWidget(memo);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    for (int i = 0; i < 200; ++i)
        QVERIFY(ui.traceToMemo(QStringLiteral("satır %1").arg(i)));
    // The newest line is at the top, so each line is put in front of the earlier text.
    QVERIFY(memo->toPlainText().startsWith(QStringLiteral("satır 199")));
    // It is emptied once it holds more than 200 lines.
    ui.traceToMemo(QStringLiteral("a"));
    ui.traceToMemo(QStringLiteral("b"));
    // With 200 lines held, the next write passes the limit and empties the memo, so only a few
    // fresh lines remain.
    QVERIFY(memo->blockCount() < 10);
}

void TstMessageForm::exceptionBoxesDoNotNest()
{
    // The temporary folder becomes the program folder, so the error log is written under it and
    // removed along with it.
    QTemporaryDir folder;
    ProgramFolder::setPath(folder.path());
    WidgetUiServices ui;
    UiServices::install(&ui);
    // The guard uninstalls the services on every return, including an early one from a failed
    // check.
    const auto uninstall = qScopeGuard([] { UiServices::install(nullptr); });

    // While the first box waits, two more handlers fail (as line events do
    // under a burst). Whatever opens is looked at, then closed: nested boxes
    // first, the first box once both errors were raised.
    int mostBoxes = 0;
    bool raised = false;
    QString informative;
    auto openBoxes = [] {
        QList<QMessageBox*> boxes;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
                boxes << b;
        return boxes;
    };
    // Polls every 20 ms while the first box's modal loop runs, because that loop blocks the test
    // body until the box closes.
    QTimer watcher;
    watcher.setInterval(20);
    connect(&watcher, &QTimer::timeout, this, [&] {
        const auto boxes = openBoxes();
        mostBoxes = std::max(mostBoxes, int(boxes.size()));
        // A second visible box is nesting: it is closed at once, and mostBoxes has already
        // recorded the 2 that fails the check below.
        if (boxes.size() > 1) {
            QApplication::activeModalWidget()->close();
        } else if (raised && boxes.size() == 1) {
            informative = boxes[0]->informativeText();
            boxes[0]->close();
        }
    });
    watcher.start();
    // Fires 50 ms in, inside the first box's modal loop, so both errors arrive while that box is
    // still open.
    QTimer::singleShot(50, this, [&] {
        ui.exceptionBox(QStringLiteral("ikinci hata"));
        ui.exceptionBox(QStringLiteral("üçüncü hata"));
        raised = true;
    });
    ui.exceptionBox(QStringLiteral("ilk hata"));
    watcher.stop();

    QCOMPARE(mostBoxes, 1);
    // The informative text carries the number of added errors, here 2 between spaces, along with
    // both messages.
    QVERIFY2(informative.contains(QLatin1String(" 2 ")), qPrintable(informative));
    QVERIFY2(informative.contains(QStringLiteral("ikinci hata")), qPrintable(informative));
    QVERIFY2(informative.contains(QStringLiteral("üçüncü hata")), qPrintable(informative));
    QFile log(folder.path() + QStringLiteral("/Errors/ErrorLog.Txt"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    // Every error is filed, the one the box shows as well.
    const QString logged = QString::fromUtf8(log.readAll());
    for (const QString& error :
         {QStringLiteral("ilk hata"), QStringLiteral("ikinci hata"), QStringLiteral("üçüncü hata")})
        QVERIFY2(logged.contains(QLatin1Char('=') + error), qPrintable(logged));

    // Closed, the next error opens a box of its own again, without the old count.
    QTimer::singleShot(50, this, [&] {
        if (auto* b = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            informative = b->informativeText();
            b->close();
        }
    });
    // A sentinel, so an empty result proves the new box was read and had no informative text
    // carried over from the earlier count.
    informative = QStringLiteral("unchanged");
    ui.exceptionBox(QStringLiteral("sonraki"));
    QVERIFY(informative.isEmpty());
}

QTEST_MAIN(TstMessageForm)
#include "tst_messageform.moc"
