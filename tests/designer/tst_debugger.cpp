// The script IDE driven the way a user drives it while a script waits at a
// breakpoint: every command below runs from a timer inside the engine's
// nested event loop, as the IDE's buttons would.

#include "DataFixture.h"
#include "DbProbe.h"
#include "FormOpeners.h"
#include "FormsOnDatabase.h"
#include "LoginState.h"
#include "ModalAnswer.h"
#include "ScriptEngine.h"
#include "ScriptText.h"
#include "ScriptedUi.h"
#include "TDDSet.h"
#include "TFDebugForm.h"
#include "TFDesignerWindows.h"
#include "TFFindReplace.h"
#include "TFSDM.h"
#include "TFStdDev.h"
#include "TFWatchList.h"
#include "TOrvanixDesigner.h"
#include "TestDatabases.h"

#include <QAction>
#include <QDockWidget>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <Qsci/qsciscintilla.h>

#include <functional>
#include <memory>

using kjx::script::ScriptEngine;

namespace {

// Collects the stops of a debug session (0-based editor lines, as the IDE
// shows them) and runs `onStop` for each from the event loop.
struct Stops
{
    // Editor lines (0-based) recorded at each pause, in order, read at the moment of the pause so
    // a later step cannot move them.
    QList<int> lines;
    // Called with the 1-based number of the stop; unset means the stop is only recorded. The
    // handlers in this file resume with Run or Step over, or end the session by closing or
    // deleting.
    std::function<void(int count)> onStop;
    // Kept so the destructor can drop the connection: the slot captures `this`, and a pause after
    // the Stops object is gone would otherwise write through a dangling pointer.
    QMetaObject::Connection watch;
    Stops(TFDebugForm* ide, ScriptEngine* e)
    {
        // The IDE is the connection's context, so the slot also stops firing once the IDE is
        // destroyed.
        watch = QObject::connect(e, &ScriptEngine::paused, ide, [this, ide] {
            lines << ide->executionLine();
            const int count = int(lines.size());
            // A zero timer runs the handler on the next turn of the loop the paused engine spins,
            // as a button press would, instead of inside the paused signal. `count` is captured by
            // value so each deferred call sees its own stop number.
            QTimer::singleShot(0, ide, [this, count] {
                if (onStop)
                    onStop(count);
            });
        });
    }
    // The connection has to go before `this`, or a later pause would write into freed memory.
    ~Stops() { QObject::disconnect(watch); }
};

// The position of `word` on a 0-based editor line.
int positionOf(QsciScintilla* memo, int line, const QString& word)
{
    // Gives -1 when the word is not on the line. Example: on "  i := i + 1;" the first "i" is at
    // index 2, which is then turned into a document position.
    const int index = memo->text(line).indexOf(word);
    return index < 0 ? -1 : memo->positionFromLineIndex(line, index);
}

const char* kCounting = "var i, touched: Integer;\n"                        // 0
                        "function Touch: Integer;\n"                        // 1
                        "begin touched := touched + 1; Result := 1; end;\n" // 2
                        "begin\n"                                           // 3
                        "  i := 3;\n"                                       // 4
                        "  // the next line adds one\n"                     // 5
                        "  i := i + 1;\n"                                   // 6
                        "\n"                                                // 7
                        "  print(i);\n"                                     // 8
                        "end.\n";                                           // 9

} // namespace

// QtTest runs each private slot between init and cleanup. An `_data` slot feeds rows to the slot
// of the same name without the suffix.
class TstDebugger : public QObject
{
    Q_OBJECT

private slots:
    // A fresh ScriptedUi for each test: tests queue answers on it before any command that asks,
    // and read back the texts it recorded.
    void init();
    void cleanup();

    void breakpointRunStepAndWatch();
    void breakpointLines_data();
    void breakpointLines();
    void hintsNeverCall_data();
    void hintsNeverCall();
    void restartQuestion_data();
    void restartQuestion();
    void compileErrorOnLastLine();
    void endlessLoopStoppedByReset();
    void closeIdeWhilePaused_data();
    void closeIdeWhilePaused();
    void deleteFormWhilePaused();
    void standardEvents_data();
    void standardEvents();
    void consoleCollectsWhileHidden();
    void filesAndNew();
    void scriptFileOnlyByOption();
    void findAndReplace();
    void buttonRoutineStopsAtBreakpoint();
    void recordBeforePostStopsAtBreakpoint();
    void closeFormWhilePausedInEvent();
    void editorTextIsWhatTheDesignStores();

private:
    // A bare form "FDeneme" with a button "Button1" and a designer whose IDE
    // holds `script`.
    TFDebugForm* plainForm(const QString& script, const QStringList& events = {});
    // Returns null if seeding the database, opening the form or storing the script fails; callers
    // check with QVERIFY.
    TFStdDev* guestFormWithScript(const QString& script, const QString& events);
    TFStdDev* openGuests();

    // Owned by the database start and end calls in init and cleanup.
    std::unique_ptr<DataFixture> m_fx;
    std::unique_ptr<ScriptedUi> m_ui;
    std::unique_ptr<QMainWindow> m_main;
    // A guarded pointer, so cleanup and the tests see null once the form is freed elsewhere.
    QPointer<QWidget> m_form;
    QPointer<TOrvanixDesigner> m_designer;
};

void TstDebugger::init()
{
    RegisterStandardForms();
    m_ui = std::make_unique<ScriptedUi>();
    // Resets the global login to a default state, with rights not enforced, so no earlier test's
    // login carries over.
    Login() = LoginState();
    Login().rightsEnforced = false;
    // A failed QVERIFY in init skips the test function.
    QVERIFY(StartFormsOnDatabase(SqlEngine::SQLite, m_fx, m_main));
}

void TstDebugger::cleanup()
{
    // The form is deleted before the database is ended. It is null and skipped when a test already
    // freed it.
    delete m_form.data();
    EndFormsOnDatabase(m_fx, m_main);
    // The UI stub goes last, after everything that could still ask it something.
    m_ui.reset();
}

TFDebugForm* TstDebugger::plainForm(const QString& script, const QStringList& events)
{
    // The designer below is the form's child, so deleting the form frees the designer as well.
    m_form = new QWidget;
    m_form->setObjectName(QStringLiteral("FDeneme"));
    auto* button = new QPushButton(QStringLiteral("Button1"), m_form);
    button->setObjectName(QStringLiteral("Button1"));
    m_designer = new TOrvanixDesigner(m_form);
    m_designer->setConnection(FSDM->DB);
    m_designer->setScriptSource(script);
    m_designer->setScriptEvents(events);
    QString error;
    // A script that does not compile only warns: compileErrorOnLastLine still needs an IDE holding
    // that text.
    if (!m_designer->applyScript(&error))
        qWarning("%s", qPrintable(error));
    m_designer->StartDesign(false);
    // The IDE the designer made while its design started.
    return m_designer->scriptIDE();
}

TFStdDev* TstDebugger::openGuests()
{
    OpenFormByName(QStringLiteral("FMisafir"), OpenList, false);
    // Null when no form of that name is open or it is not a TFStdDev.
    return qobject_cast<TFStdDev*>(FindOpenForm(QStringLiteral("FMisafir")));
}

// The guest form with a button "BitBtn1" on its record page and the given
// script and bindings, opened with its designer's IDE made.
TFStdDev* TstDebugger::guestFormWithScript(const QString& script, const QString& events)
{
    QString error;
    // Seeds guest row MID 1 ("Ali", "Veli") and a design row putting a TBitBtn named BitBtn1 on
    // Panel3. The button tests later look it up as a QPushButton, and the record test edits MID 1.
    if (!FSDM->DB->execCommand(
            QStringLiteral("INSERT INTO MISAFIR (MID,AD,SOYAD) VALUES (1,'Ali','Veli')"), &error) ||
        !FSDM->DB->execCommand(
            QStringLiteral("INSERT INTO FORMDETAY (FORMDETAYID,FORMADI,OBJEADI,CLASSNAME,PARENT,"
                           "UST,SOL,YUKSEKLIK,GENISLIK,GORUNUR) VALUES (1,'FMisafir','BitBtn1',"
                           "'TBitBtn','Panel3',300,10,25,75,1)"),
            &error))
        return nullptr;
    // The form registers itself on its first open.
    if (QWidget* f = openGuests()) {
        // The first instance is closed and freed, so the open after the UPDATE builds a new form
        // that reads the stored script and bindings.
        f->close();
        delete f;
    }
    QSqlQuery q = FSDM->DB->newQuery();
    // Binds script and events positionally to FSCRIPT and SCRIPTEVENTS. The FORMLAR row exists
    // only after the first open above.
    if (!FSDM->DB->exec(
            q,
            QStringLiteral("UPDATE FORMLAR SET FSCRIPT=?, SCRIPTEVENTS=? WHERE FORMADI='FMisafir'"),
            {script, events}))
        return nullptr;
    TFStdDev* form = openGuests();
    if (!form)
        return nullptr;
    // Set so cleanup frees this form.
    m_form = form;
    // The designer's script command opens the IDE; design mode then ends
    // and the breakpoints stay with the form's scripter.
    form->trigger(QStringLiteral("AFormDizayn"));
    // The designer exists only after the design action above.
    TOrvanixDesigner* d = form->designer();
    // Triggered by its caption; after this, callers find the IDE through d->scriptIDE().
    d->toolForm()->command(QStringLiteral("Load from file"))->trigger();
    return form;
}

// --- the IDE on its own script ---------------------------------------------

void TstDebugger::breakpointRunStepAndWatch()
{
    TFDebugForm* ide = plainForm(QString::fromUtf8(kCounting));
    QVERIFY(ide);
    ScriptEngine* e = m_designer->Scripter();
    // The IDE just took the form's script, so it starts unmodified.
    QVERIFY(!ide->modified());
    // executable lines are marked after the compile
    QCOMPARE(ide->executableMarks(), QList<int>({2, 4, 6, 8}));
    ide->ScriptMemo()->setCursorPosition(6, 0);
    ide->action(QStringLiteral("Toggle breakpoint"))->trigger();
    QCOMPARE(ide->breakpointLines(), QList<int>({6}));
    // The same breakpoint in the engine's 1-based numbering.
    QCOMPARE(e->breakpoints(), QList<int>({7}));
    // Queued before "Add watch", which asks for the expression.
    m_ui->inputAnswers.enqueue(QStringLiteral("i"));
    ide->action(QStringLiteral("Add watch"))->trigger();
    QVERIFY(ide->watchList()->isVisible());
    QCOMPARE(ide->watchList()->windowTitle(), QStringLiteral("ScripterStudio - Watch List"));

    // Must be connected before Run. Run returns only when the session is over, and every stop is
    // handled inside it.
    Stops stops(ide, e);
    QStringList seen;
    stops.onStop = [&](int count) {
        seen << ide->watchList()->valueText(0) << ide->hintAt(positionOf(ide->ScriptMemo(), 6, "i"))
             << QString::number(ide->action(QStringLiteral("Run until return"))->isEnabled())
             << QString::number(ide->action(QStringLiteral("Pause"))->isEnabled());
        ide->action(count == 1 ? QStringLiteral("Step over") : QStringLiteral("Run"))->trigger();
    };
    ide->action(QStringLiteral("Run"))->trigger();
    QCOMPARE(stops.lines, QList<int>({6, 8}));
    // Four strings per stop. "1" and "0" mean "Run until return" is enabled and "Pause" is not
    // while paused.
    QCOMPARE(seen, QStringList({"3: integer", "value = 3: integer", "1", "0", "4: integer",
                                "value = 4: integer", "1", "0"}));
    QCOMPARE(ide->Memo1()->toPlainText(), QStringLiteral("4"));
    QCOMPARE(e->state(), ScriptEngine::State::Idle);
    // -1 means no execution line once the session is over.
    QCOMPARE(ide->executionLine(), -1);
    QVERIFY(ide->action(QStringLiteral("Run"))->isEnabled());
    QVERIFY(!ide->action(QStringLiteral("Script reset"))->isEnabled());
    QVERIFY(m_ui->texts(QStringLiteral("error")).isEmpty());
}

void TstDebugger::breakpointLines_data()
{
    // The 0-based line to toggle, and whether a breakpoint is expected to be set there.
    QTest::addColumn<int>("line");
    QTest::addColumn<bool>("set");
    QTest::newRow("statement") << 4 << true;
    QTest::newRow("comment") << 5 << false;
    QTest::newRow("blank line") << 7 << false;
    QTest::newRow("begin of the main block") << 3 << false;
    QTest::newRow("past the end") << 40 << false;
    QTest::newRow("before the start") << -1 << false;
}

void TstDebugger::breakpointLines()
{
    QFETCH(int, line);
    QFETCH(bool, set);
    TFDebugForm* ide = plainForm(QString::fromUtf8(kCounting));
    // Reports whether a breakpoint is now set.
    QCOMPARE(ide->toggleBreakpoint(line), set);
    QCOMPARE(ide->breakpointLines(), set ? QList<int>{line} : QList<int>{});
    QCOMPARE(m_designer->Scripter()->breakpoints(), set ? QList<int>{line + 1} : QList<int>{});
    // a gutter mark on a line the next compile cannot hold goes then
    ide->ScriptMemo()->insertAt(QStringLiteral("\n"), 0, 0);
    QVERIFY(ide->modified());
    QVERIFY(ide->toggleBreakpoint(6)); // "  // the next line adds one" after the shift
    QVERIFY(ide->compileScript());
    QCOMPARE(ide->breakpointLines(), set ? QList<int>{line + 1} : QList<int>{});
}

void TstDebugger::hintsNeverCall_data()
{
    // The 0-based line, the word hovered on it, and the hint expected at the stop.
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("hint");
    QTest::newRow("variable") << 6 << "i"
                              << "value = 3: integer";
    // Touch is a function: evaluating it for a hint would run it and bump `touched`.
    QTest::newRow("function name") << 1 << "Touch"
                                   << "";
    QTest::newRow("method of a control") << 6 << "click"
                                         << "";
    // Reading a property is allowed and shows its value; calling a method or a function is not.
    QTest::newRow("property of a control") << 6 << "enabled"
                                           << "value = True: boolean";
    QTest::newRow("keyword") << 3 << "begin"
                             << "";
    QTest::newRow("number") << 4 << "3"
                            << "";
}

void TstDebugger::hintsNeverCall()
{
    QFETCH(int, line);
    QFETCH(QString, word);
    QFETCH(QString, hint);
    // The hovered line 6 reads "Button1.click; Button1.enabled" for the
    // control rows: hovering must never press the button.
    QString script = QString::fromUtf8(kCounting);
    // The guard i = 0 is never true, and i := i + 0 leaves i unchanged, so running the script
    // clicks nothing. Any click or change counted below can only come from a hint.
    script.replace(QStringLiteral("  i := i + 1;"),
                   QStringLiteral("  i := i + 1; if i = 0 then Button1.click; "
                                  "if Button1.enabled then i := i + 0;"));
    TFDebugForm* ide = plainForm(script);
    int clicks = 0;
    // Counts every press of the button during the test.
    connect(m_form->findChild<QPushButton*>(QStringLiteral("Button1")), &QPushButton::clicked, this,
            [&] { ++clicks; });
    QVERIFY(ide->toggleBreakpoint(6));
    ScriptEngine* e = m_designer->Scripter();
    // Without a pause there is no value to show, so the hint is empty.
    QCOMPARE(ide->hintAt(positionOf(ide->ScriptMemo(), 6, "i")), QString()); // not paused
    Stops stops(ide, e);
    QString got;
    stops.onStop = [&](int) {
        got = ide->hintAt(positionOf(ide->ScriptMemo(), line, word));
        ide->action(QStringLiteral("Run"))->trigger();
    };
    ide->action(QStringLiteral("Run"))->trigger();
    QCOMPARE(stops.lines.size(), 1);
    QCOMPARE(got, hint);
    // Nonzero would mean Touch was called while building a hint.
    QCOMPARE(e->globalValue(QStringLiteral("touched")).toInt(), 0);
    QCOMPARE(clicks, 0);
}

void TstDebugger::restartQuestion_data()
{
    // The answer to the restart question, the stops expected, the final value of i, and whether
    // the editor stays modified.
    QTest::addColumn<int>("answer");
    QTest::addColumn<QList<int>>("stops");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("stillModified");
    // Yes: the old run ends and Step over starts the new code paused on its
    // first line; No: the old code steps on; Cancel: nothing happens.
    QTest::newRow("Yes") << int(UiServices::Answer::Yes) << QList<int>{3, 2, 3} << 30 << false;
    // No: the old code steps from 3 to 4 and leaves i at 3.
    QTest::newRow("No") << int(UiServices::Answer::No) << QList<int>{3, 4} << 3 << true;
    QTest::newRow("Cancel") << int(UiServices::Answer::Cancel) << QList<int>{3} << 3 << true;
}

void TstDebugger::restartQuestion()
{
    QFETCH(int, answer);
    QFETCH(QList<int>, stops);
    QFETCH(int, result);
    QFETCH(bool, stillModified);
    // The trailing numbers are 0-based editor lines.
    TFDebugForm* ide = plainForm(QStringLiteral("var i: Integer;\n" // 0
                                                "begin\n"           // 1
                                                "  i := 1;\n"       // 2
                                                "  i := 2;\n"       // 3
                                                "  i := 3;\n"       // 4
                                                "end.\n"));         // 5
    ScriptEngine* e = m_designer->Scripter();
    QVERIFY(ide->toggleBreakpoint(3));
    Stops seen(ide, e);
    int questionsAtFirstStop = -1;
    seen.onStop = [&](int count) {
        if (count == 1) {
            // editing while paused, then "Step over"
            ide->ScriptMemo()->setSelection(4, 7, 4, 8);
            ide->ScriptMemo()->replaceSelectedText(QStringLiteral("30"));
            // Queued before Step over, which asks because the source changed while paused.
            m_ui->questionAnswers.enqueue(UiServices::Answer(answer));
            ide->action(QStringLiteral("Step over"))->trigger();
            // Exactly one question by this point, whatever the answer.
            questionsAtFirstStop = int(m_ui->texts(QStringLiteral("question")).size());
            // After Cancel the engine is still paused. The next Run asks again because the text is
            // still modified, so No is queued for it and the old code runs on.
            if (answer == int(UiServices::Answer::Cancel)) {
                QCOMPARE(e->state(), ScriptEngine::State::Paused);
                m_ui->questionAnswers.enqueue(UiServices::Answer::No);
                ide->action(QStringLiteral("Run"))->trigger();
            }
            // Only the first stop edits; every later stop just runs on.
            return;
        }
        ide->action(QStringLiteral("Run"))->trigger();
    };
    ide->action(QStringLiteral("Run"))->trigger();
    // After Yes the restarted run begins from the event loop.
    QTRY_COMPARE(seen.lines, stops);
    QTRY_COMPARE(e->state(), ScriptEngine::State::Idle);
    QCOMPARE(questionsAtFirstStop, 1);
    QCOMPARE(m_ui->texts(QStringLiteral("question")).first(),
             QStringLiteral("Script source has been modified. Start again?"));
    QCOMPARE(e->globalValue(QStringLiteral("i")).toInt(), result);
    QCOMPARE(ide->modified(), stillModified);
    QVERIFY(m_ui->texts(QStringLiteral("error")).isEmpty());
    // Once the session is over, the next command compiles the new code.
    QVERIFY(ide->toggleBreakpoint(3));
    QVERIFY(ide->breakpointLines().isEmpty());
    ide->action(QStringLiteral("Run"))->trigger();
    QCOMPARE(e->globalValue(QStringLiteral("i")).toInt(), 30);
}

void TstDebugger::compileErrorOnLastLine()
{
    TFDebugForm* ide =
        plainForm(QStringLiteral("var i: Integer;\nbegin\n  i := 1;\n  i := ;\nend."));
    // the stored script does not compile: the IDE compiles on Run and shows where
    ide->ScriptMemo()->setCursorPosition(0, 0);
    ide->action(QStringLiteral("Run"))->trigger();
    const QStringList errors = m_ui->texts(QStringLiteral("error"));
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().startsWith(QStringLiteral("Error at line 4: ")),
             qPrintable(errors.first()));
    int line = -1, index = -1;
    ide->ScriptMemo()->getCursorPosition(&line, &index);
    QCOMPARE(line, 3);
    // Past column 0, at the error's place within the line.
    QVERIFY(index > 0);
    QCOMPARE(m_designer->Scripter()->state(), ScriptEngine::State::Idle);
}

void TstDebugger::endlessLoopStoppedByReset()
{
    TFDebugForm* ide =
        plainForm(QStringLiteral("var i: Integer;\nbegin\n  while True do\n    i := i + 1;\nend."));
    ScriptEngine* e = m_designer->Scripter();
    // The loop keeps the event loop turning; the reset arrives from it.
    QTimer reset;
    reset.setSingleShot(true);
    connect(&reset, &QTimer::timeout, this, [&] {
        // While the script runs, "Script reset" and "Pause" are enabled and "Run" is not.
        QVERIFY(ide->action(QStringLiteral("Script reset"))->isEnabled());
        QVERIFY(ide->action(QStringLiteral("Pause"))->isEnabled());
        QVERIFY(!ide->action(QStringLiteral("Run"))->isEnabled());
        ide->action(QStringLiteral("Script reset"))->trigger();
    });
    reset.start(0);
    ide->action(QStringLiteral("Run"))->trigger();
    QCOMPARE(e->state(), ScriptEngine::State::Idle);
    // The reset leaves `halted` set in the last error, and i > 0 shows the loop really ran.
    QVERIFY(e->lastError().halted);
    QVERIFY(e->globalValue(QStringLiteral("i")).toInt() > 0);
    QVERIFY(m_ui->beyondStatusBar().isEmpty());
}

void TstDebugger::closeIdeWhilePaused_data()
{
    // Only Yes to the terminate question closes the IDE and halts the script.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::newRow("Yes") << int(UiServices::Answer::Yes) << true;
    QTest::newRow("No") << int(UiServices::Answer::No) << false;
    QTest::newRow("Cancel") << int(UiServices::Answer::Cancel) << false;
}

void TstDebugger::closeIdeWhilePaused()
{
    QFETCH(int, answer);
    QFETCH(bool, closes);
    TFDebugForm* ide = plainForm(QString::fromUtf8(kCounting));
    ScriptEngine* e = m_designer->Scripter();
    QVERIFY(ide->toggleBreakpoint(6));
    Stops stops(ide, e);
    bool visibleAfterClose = false;
    // Close asks the queued question. The IDE's visibility right after it shows whether the close
    // went through. When it did not, Run finishes the old session.
    stops.onStop = [&](int) {
        m_ui->questionAnswers.enqueue(UiServices::Answer(answer));
        ide->close();
        visibleAfterClose = ide->isVisible();
        if (!closes)
            ide->action(QStringLiteral("Run"))->trigger();
    };
    ide->action(QStringLiteral("Run"))->trigger();
    QCOMPARE(m_ui->texts(QStringLiteral("question")),
             QStringList{QStringLiteral("Script debug session in progress. Terminate?")});
    QCOMPARE(visibleAfterClose, !closes);
    QCOMPARE(e->state(), ScriptEngine::State::Idle);
    // halted before print, or run to the end
    QCOMPARE(ide->Memo1()->toPlainText(), closes ? QString() : QStringLiteral("4"));
    // the engine is the form's: closing the IDE leaves it working
    QVERIFY(m_designer->Scripter() == e);
    // The breakpoint is still set, so this second run stops again and runs on.
    stops.onStop = [&](int) { ide->action(QStringLiteral("Run"))->trigger(); };
    ide->action(QStringLiteral("Run"))->trigger();
    // Only the last character, because the console can still hold the "4" from the first run when
    // it was not halted.
    QCOMPARE(ide->Memo1()->toPlainText().right(1), QStringLiteral("4"));
}

void TstDebugger::deleteFormWhilePaused()
{
    // The form (with its designer, engine and IDE) is freed while its
    // script waits in the IDE's run: both must outlive the nested loop.
    TFDebugForm* ide = plainForm(QString::fromUtf8(kCounting));
    // Guarded pointers show when the IDE and the engine are actually freed.
    QPointer<TFDebugForm> ideGuard(ide);
    QPointer<ScriptEngine> engine(m_designer->Scripter());
    QVERIFY(ide->toggleBreakpoint(6));
    bool runReturned = false;
    bool engineFreedDuringRun = false;
    // Records whether the engine died before Run returned.
    const auto freed = connect(engine.data(), &QObject::destroyed, this,
                               [&] { engineFreedDuringRun = !runReturned; });
    Stops stops(ide, engine);
    // Frees the form from inside the stop, while the nested loop still runs.
    stops.onStop = [&](int) { delete m_form.data(); };
    ide->action(QStringLiteral("Run"))->trigger();
    runReturned = true;
    QVERIFY(m_form.isNull());
    QVERIFY(!engineFreedDuringRun);
    QVERIFY(engine);
    QCOMPARE(engine->state(), ScriptEngine::State::Idle);
    QVERIFY(m_ui->beyondStatusBar().isEmpty());
    // and then nothing is left behind
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    disconnect(freed);
    QVERIFY(engine.isNull());
    QVERIFY(ideGuard.isNull());
}

void TstDebugger::standardEvents_data()
{
    // The script to start from, the caption of the event action, the expected text, and the
    // 0-based line where the cursor should land.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("cursorLine");
    QTest::newRow("empty script") << ""
                                  << "Before Show"
                                  << "procedure onFormBeforeShow;\nbegin\n  \nend;\n"
                                  << 2;
    QTest::newRow("before the main block")
        << "var i: Integer;\nbegin\n  i := 1;\nend."
        << "Before Record Post"
        << "var i: Integer;\nprocedure onRecordBeforePost;\nbegin\n  \nend;\n\n"
           "begin\n  i := 1;\nend."
        << 3;
    QTest::newRow("after the routines")
        << "procedure A;\nbegin\nend;"
        << "After Delete"
        << "procedure A;\nbegin\nend;\n\nprocedure onRecordAfterDelete;\nbegin\n  \nend;\n"
        << 6;
    QTest::newRow("already there, other case")
        << "procedure A;\nbegin\nend;\n\nPROCEDURE OnFormBeforeClose;\nbegin\nend;\n"
        << "Before Close"
        << "procedure A;\nbegin\nend;\n\nPROCEDURE OnFormBeforeClose;\nbegin\nend;\n"
        << 4;
}

void TstDebugger::standardEvents()
{
    QFETCH(QString, script);
    QFETCH(QString, caption);
    QFETCH(QString, expected);
    QFETCH(int, cursorLine);
    TFDebugForm* ide = plainForm(script);
    ide->action(caption)->trigger();
    QCOMPARE(ide->text(), expected);
    int line = -1, index = -1;
    ide->ScriptMemo()->getCursorPosition(&line, &index);
    QCOMPARE(line, cursorLine);
    // the editor's text is the form's script at once
    QCOMPARE(m_designer->scriptSource(), expected);
    // the code explorer lists it
    ide->codeExplorer()->clear();
    QTRY_VERIFY(!ide->codeExplorer()
                     ->findItems(ScriptText::Routines(expected).last().name, Qt::MatchExactly)
                     .isEmpty());
}

void TstDebugger::consoleCollectsWhileHidden()
{
    TFDebugForm* ide = plainForm(QStringLiteral("begin print('bir'); print('iki'); end."));
    // The console dock starts hidden inside the IDE.
    QVERIFY(!ide->consoleDock()->isVisibleTo(ide));
    ide->action(QStringLiteral("Run"))->trigger();
    // Each print lands on its own line even with the dock hidden.
    QCOMPARE(ide->Memo1()->toPlainText(), QStringLiteral("bir\niki"));
    ide->show();
    ide->action(QStringLiteral("Console"))->trigger();
    QVERIFY(ide->consoleDock()->isVisible());
    // Showing the console neither loses nor repeats the collected output.
    QCOMPARE(ide->Memo1()->toPlainText(), QStringLiteral("bir\niki"));
}

void TstDebugger::filesAndNew()
{
    QTemporaryDir dir;
    TFDebugForm* ide = plainForm(QStringLiteral("begin print('form'); end."));
    ide->show();
    const QString path = dir.filePath(QStringLiteral("deneme.psc"));
    // "Save" of the form's own script asks where
    ModalAnswer<QFileDialog> save([&](QFileDialog* d, QStringList& failures) {
        ModalAnswer<QFileDialog>::expect(
            failures, d->windowTitle() == QLatin1String("Save file to"), d->windowTitle());
        d->selectFile(path);
        static_cast<QDialog*>(d)->accept();
    });
    ide->action(QStringLiteral("Save"))->trigger();
    QVERIFY2(save.ok(), qPrintable(save.failures()));
    // After saving, the title carries the file path.
    QCOMPARE(ide->windowTitle(), QStringLiteral("Script Studio IDE [%1]").arg(path));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(f.readAll()), QStringLiteral("begin print('form'); end."));
    // "New" asks, and No keeps everything
    m_ui->formAnswers.enqueue(false);
    ide->action(QStringLiteral("New"))->trigger();
    QCOMPARE(ide->fileName(), path);
    // True discards: text, file name and title go back to their blank state.
    m_ui->formAnswers.enqueue(true);
    ide->action(QStringLiteral("New"))->trigger();
    QCOMPARE(m_ui->texts(QStringLiteral("form")).last(),
             QStringLiteral("Discard current script and create a new blank script?"));
    QCOMPARE(ide->text(), QString());
    QCOMPARE(ide->fileName(), QString());
    QCOMPARE(ide->windowTitle(), QStringLiteral("Orvanix Designer IDE"));
    // Reopens the saved file into the now empty editor.
    ModalAnswer<QFileDialog> open([&](QFileDialog* d, QStringList& failures) {
        ModalAnswer<QFileDialog>::expect(failures, d->windowTitle() == QLatin1String("Select file"),
                                         d->windowTitle());
        d->selectFile(path);
        static_cast<QDialog*>(d)->accept();
    });
    ide->action(QStringLiteral("Open"))->trigger();
    QVERIFY2(open.ok(), qPrintable(open.failures()));
    QCOMPARE(ide->text(), QStringLiteral("begin print('form'); end."));
    QCOMPARE(ide->fileName(), path);
}

void TstDebugger::scriptFileOnlyByOption()
{
    // The program's first argument is the database: an IDE never loads it.
    QTemporaryDir dir;
    TFDebugForm* ide = plainForm(QStringLiteral("begin end."));
    // Only the form's script; no file is loaded.
    QCOMPARE(ide->text(), QStringLiteral("begin end."));
    QCOMPARE(ide->fileName(), QString());
    // Freed so the next call builds a new form and IDE.
    delete m_form.data();
    // the explicit option opens its file, once
    const QString script = dir.filePath(QStringLiteral("acilis.psc"));
    {
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("begin print('dosya'); end.");
    }
    // The next IDE made loads this file and shows it in the title.
    TFDebugForm::setStartupFile(script);
    ide = plainForm(QStringLiteral("begin end."));
    QCOMPARE(ide->text(), QStringLiteral("begin print('dosya'); end."));
    QCOMPARE(ide->windowTitle(), QStringLiteral("Script Studio IDE [%1]").arg(script));
    delete m_form.data();
    // A third IDE gets no file: the option is used up by one open.
    ide = plainForm(QStringLiteral("begin end."));
    QCOMPARE(ide->fileName(), QString());
}

void TstDebugger::findAndReplace()
{
    TFDebugForm* ide = plainForm(QStringLiteral("var toplam: Integer;\nbegin\n  toplam := 1;\n"
                                                "  Toplam := toplam + 2;\nend."));
    ide->show();
    // The caption includes its mnemonic ampersand.
    ide->action(QStringLiteral("&Replace"))->trigger();
    TFFindReplace* find = ide->findWindow();
    QVERIFY(find->isVisible());
    find->findEdit()->setText(QStringLiteral("toplam"));
    find->replaceEdit()->setText(QStringLiteral("sayi"));
    ide->ScriptMemo()->setCursorPosition(0, 0);
    QVERIFY(find->findNext());
    int line = -1, index = -1;
    ide->ScriptMemo()->getCursorPosition(&line, &index);
    QCOMPARE(line, 0);
    // The search ignores case: three "toplam" and one "Toplam" give 4 replacements, all "sayi".
    QCOMPARE(find->replaceAll(), 4);
    QCOMPARE(ide->text(), QStringLiteral("var sayi: Integer;\nbegin\n  sayi := 1;\n"
                                         "  sayi := sayi + 2;\nend."));
    // No match is left.
    QVERIFY(!find->findNext());
}

// --- breakpoints where the form's script runs ----------------------------------

void TstDebugger::buttonRoutineStopsAtBreakpoint()
{
    // The trailing numbers are 0-based editor lines. The events string binds BitBtn1's OnClick to
    // BitBtn1Click.
    TFStdDev* form =
        guestFormWithScript(QStringLiteral("procedure BitBtn1Click(Sender: TObject);\n" // 0
                                           "var n: Integer;\n"                          // 1
                                           "begin\n"                                    // 2
                                           "  n := 3;\n"                                // 3
                                           "  BitBtn1.Text := 'Oldu ' + IntToStr(n);\n" // 4
                                           "end;\n"),                                   // 5
                            QStringLiteral("BitBtn1,OnClick,BitBtn1Click"));
    QVERIFY(form);
    TOrvanixDesigner* d = form->designer();
    TFDebugForm* ide = d->scriptIDE();
    QVERIFY(ide->isVisible());
    QVERIFY(ide->toggleBreakpoint(4));
    m_ui->inputAnswers.enqueue(QStringLiteral("n"));
    ide->action(QStringLiteral("Add watch"))->trigger();
    // Out of design mode the IDE goes; the breakpoint stays.
    d->CloseDesigner();
    QVERIFY(!ide->isVisible());
    auto* button = form->findChild<QPushButton*>(QStringLiteral("BitBtn1"));
    QVERIFY(button);
    Stops stops(ide, d->Scripter());
    QString watch, textAtStop;
    bool shown = false;
    // At the stop the IDE must be shown again with its watch list. n is 3, and the button text is
    // not yet set.
    stops.onStop = [&](int) {
        shown = ide->isVisible();
        watch = ide->watchList()->valueText(0);
        textAtStop = button->text();
        QVERIFY(!ide->watchList()->isHidden());
        ide->action(QStringLiteral("Run"))->trigger();
    };
    // The click returns only after the routine has run to its end.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(stops.lines, QList<int>{4});
    QVERIFY(shown);
    QCOMPARE(watch, QStringLiteral("3: integer"));
    QVERIFY(textAtStop != QStringLiteral("Oldu 3"));
    QCOMPARE(button->text(), QStringLiteral("Oldu 3"));
    QVERIFY(m_ui->texts(QStringLiteral("error")).isEmpty());
    QVERIFY(m_ui->texts(QStringLiteral("exception")).isEmpty());
}

void TstDebugger::recordBeforePostStopsAtBreakpoint()
{
    TFStdDev* form = guestFormWithScript(QStringLiteral("procedure onRecordBeforePost;\n"    // 0
                                                        "begin\n"                            // 1
                                                        "  tDBG.SOYAD.asString := 'Kaya';\n" // 2
                                                        "end;\n"),                           // 3
                                         QString());
    QVERIFY(form);
    TOrvanixDesigner* d = form->designer();
    TFDebugForm* ide = d->scriptIDE();
    QVERIFY(ide->toggleBreakpoint(2));
    // The watch is a field expression, evaluated while paused.
    m_ui->inputAnswers.enqueue(QStringLiteral("tDBG.AD.asString"));
    ide->action(QStringLiteral("Add watch"))->trigger();
    d->CloseDesigner();
    // The seeded row MID 1, "Ali" "Veli".
    form->master()->first();
    // Puts the record into Edit, as the check below confirms.
    form->trigger(QStringLiteral("AYenile"));
    QCOMPARE(form->master()->state(), TDDSet::State::Edit);
    form->master()->fieldByName(QStringLiteral("AD"))->setAsString(QStringLiteral("Zeynep"));
    Stops stops(ide, d->Scripter());
    QString watch, hint;
    stops.onStop = [&](int) {
        watch = ide->watchList()->valueText(0);
        hint = ide->hintAt(positionOf(ide->ScriptMemo(), 2, "asString"));
        // Step over runs the assignment; the post then completes.
        ide->action(QStringLiteral("Step over"))->trigger();
    };
    form->trigger(QStringLiteral("AKaydet"));
    QCOMPARE(stops.lines, QList<int>{2});
    QCOMPARE(watch, QStringLiteral("Zeynep: string"));
    QCOMPARE(hint, QStringLiteral("value = Veli: string"));
    // Both the user's edit and the script's assignment reach the database.
    QCOMPARE(scalar(FSDM->DB, QStringLiteral("SELECT AD FROM MISAFIR WHERE MID=1")).toString(),
             QStringLiteral("Zeynep"));
    QCOMPARE(scalar(FSDM->DB, QStringLiteral("SELECT SOYAD FROM MISAFIR WHERE MID=1")).toString(),
             QStringLiteral("Kaya"));
}

void TstDebugger::closeFormWhilePausedInEvent()
{
    TFStdDev* form = guestFormWithScript(QStringLiteral("procedure BitBtn1Click(Sender: TObject);\n"
                                                        "begin\n"
                                                        "  BitBtn1.Text := 'Oldu';\n"
                                                        "end;\n"),
                                         QStringLiteral("BitBtn1,OnClick,BitBtn1Click"));
    QVERIFY(form);
    TOrvanixDesigner* d = form->designer();
    TFDebugForm* ide = d->scriptIDE();
    QVERIFY(ide->toggleBreakpoint(2));
    d->CloseDesigner();
    QPointer<ScriptEngine> engine(d->Scripter());
    bool clickReturned = false;
    bool engineFreedUnderTheRun = false;
    // Records whether the engine died before the click returned.
    const auto freed = connect(engine.data(), &QObject::destroyed, this,
                               [&] { engineFreedUnderTheRun = !clickReturned; });
    Stops stops(ide, engine);
    bool openAfterClose = false;
    stops.onStop = [&](int) {
        // The close comes from inside the stop, while the click's routine is halted.
        form->close();
        // the form waits for the halted routine to leave the stack
        openAfterClose = form->isVisible();
    };
    // Guarded, because the button can go with the form.
    QPointer<QPushButton> button = form->findChild<QPushButton*>(QStringLiteral("BitBtn1"));
    const QString before = button->text();
    QPointer<QWidget> formGuard(form);
    QTest::mouseClick(button, Qt::LeftButton);
    clickReturned = true;
    disconnect(freed);
    QVERIFY(openAfterClose);
    QVERIFY(!engineFreedUnderTheRun);
    QVERIFY(engine);
    QCOMPARE(engine->state(), ScriptEngine::State::Idle);
    QVERIFY(m_ui->beyondStatusBar().isEmpty());
    // halted before the assignment, then the close goes through
    QTRY_VERIFY(formGuard.isNull() || !formGuard->isVisible());
    // If the button survived, its text was never changed.
    if (button)
        QCOMPARE(button->text(), before);
}

void TstDebugger::editorTextIsWhatTheDesignStores()
{
    TFStdDev* form = guestFormWithScript(QStringLiteral("begin end."), QString());
    QVERIFY(form);
    TOrvanixDesigner* d = form->designer();
    TFDebugForm* ide = d->scriptIDE();
    // typed, never compiled, not even compilable: the editor's text is stored
    ide->ScriptMemo()->setText(
        QStringLiteral("procedure onFormAfterShow;\nbegin\n  x := ;\nend;\n"));
    // Storing the design writes the editor's current text to FSCRIPT.
    d->SaveDesign();
    QCOMPARE(
        scalar(FSDM->DB, QStringLiteral("SELECT FSCRIPT FROM FORMLAR WHERE FORMADI='FMisafir'"))
            .toString(),
        ide->text());
}

// Builds main() for this test. The .moc include is needed because Q_OBJECT is declared in this
// .cpp file.
QTEST_MAIN(TstDebugger)
#include "tst_debugger.moc"
