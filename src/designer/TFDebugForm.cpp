/*
 * Provides the script editor and debugger window for a designed form: a QScintilla editor with a
 * Pascal lexer drives the form's ScriptEngine, obtained from the designer, through menu and
 * toolbar actions. Each edit is pushed to the designer as the form's script source and restarts a
 * short timer that rebuilds the routine list in the code explorer. Debug commands pass through
 * execute, which calls prepare to compile or to ask about a restart, then either steps a paused
 * engine or calls start to run it. The engine's paused, resumed and finished signals move the
 * execution-point markers and re-enable actions. Breakpoints live as gutter markers and are copied
 * into the engine on each compile; m_pending and m_restartAnswer carry a restart from prepare over
 * to onFinished.
 */
#include "TFDebugForm.h"

#include "Messages.h"
#include "ScriptEngine.h"
#include "ScriptText.h"
#include "TFFindReplace.h"
#include "TFWatchList.h"
#include "TOrvanixDesigner.h"

#include <Qsci/qscilexerpascal.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolTip>
#include <QTreeWidget>

using kjx::script::ScriptEngine;

namespace {

// Markers of the editor's gutter and lines.
enum Marker
{
    // Each marker number is also a bit position, so a mask is built as 1 << marker. The symbol
    // margin shows only the first three; the two Background markers colour the whole line instead.
    kExecutable = 0,
    kBreakpoint = 1,
    kCurrent = 2,
    kBreakLine = 3,
    kCurrentLine = 4
};

// Holds a path set through setStartupFile before a window exists; the constructor takes it out
// again, so only the first window built afterwards loads it.
QString& startupFile()
{
    static QString path;
    return path;
}

// The standard form calls these routines when the script has them.
struct StandardEvent
{
    // Text of the menu action under "Standart Events".
    const char* caption;
    // Routine name searched for in the script, or inserted into it when absent.
    const char* routine;
};
constexpr StandardEvent kStandardEvents[] = {
    {"Before Show", "onFormBeforeShow"},        {"After Show", "onFormAfterShow"},
    {"Before Close", "onFormBeforeClose"},      {"Before Record Post", "onRecordBeforePost"},
    {"After Record Post", "onRecordAfterPost"}, {"Before Delete", "onRecordBeforeDelete"},
    {"After Delete", "onRecordAfterDelete"},
};

// A lock key's lamp as the kernel lights it ("numlock", "capslock",
// "scrolllock"); off when the machine does not say.
bool lockLampOn(const QString& led)
{
    // Linux exposes LED state under sysfs; each lamp is a directory named like "input3::numlock",
    // which the pattern "*::" plus the key name matches.
    const QDir leds(QStringLiteral("/sys/class/leds"));
    for (const QString& name : leds.entryList({QStringLiteral("*::") + led})) {
        QFile f(leds.filePath(name) + QStringLiteral("/brightness"));
        // Any matching lamp with a brightness above zero counts as lit; a missing or unreadable
        // file leaves the lamp off.
        if (f.open(QIODevice::ReadOnly) && f.readAll().trimmed().toInt() > 0)
            return true;
    }
    return false;
}

// The 0-based lines that carry `marker`.
QList<int> markedLines(QsciScintilla* memo, int marker)
{
    QList<int> out;
    // markerFindNext takes a bit mask and returns -1 when no later line carries it, which ends the
    // loop; searching again from l + 1 keeps the same line from being found twice.
    for (int l = memo->markerFindNext(0, 1 << marker); l >= 0;
         l = memo->markerFindNext(l + 1, 1 << marker))
        out << l;
    return out;
}

// A line of the editor without its line break.
QString lineText(QsciScintilla* memo, int line)
{
    QString text = memo->text(line);
    // QScintilla returns a line with its line break included; both '\r' and '\n' are removed, so a
    // "\r\n" ending goes too and column indexes match the visible text.
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text;
}

QString plainCaption(QString caption)
{
    // Removes the '&' mnemonic marker, so "&Find" and "Find" both map to the key "Find" in
    // m_actions.
    return caption.remove(QLatin1Char('&'));
}

} // namespace

void TFDebugForm::setStartupFile(const QString& path)
{
    startupFile() = path;
}

TFDebugForm::TFDebugForm(TOrvanixDesigner* owner) : QMainWindow(nullptr), m_owner(owner)
{
    setObjectName(QStringLiteral("DebugForm"));
    // The engine has to exist before it is fetched; m_engine may still be null, and every use goes
    // through engine() and checks for that.
    m_owner->EnsureScripter();
    m_engine = m_owner->Scripter();
    // buildEditor comes first because buildWindows hands m_memo to the find dialog, and
    // buildActions needs the docks made by buildWindows.
    buildEditor();
    buildWindows();
    buildActions();
    buildStatusBar();
    if (ScriptEngine* e = engine()) {
        // print output reaches the console even while it is hidden
        connect(e, &ScriptEngine::output, this,
                [this](const QString& t) { m_console->appendPlainText(t); });
        // The engine reports 1-based lines; onPaused turns them into the editor's 0-based lines.
        connect(e, &ScriptEngine::paused, this, &TFDebugForm::onPaused);
        connect(e, &ScriptEngine::resumed, this, [this] {
            hideExecutionPoint();
            updateActions();
        });
        connect(e, &ScriptEngine::started, this, &TFDebugForm::updateActions);
        connect(e, &ScriptEngine::finished, this, &TFDebugForm::onFinished);
    }
    updateCaption();
    updateActions();
    resize(800, 600);
    // Only a file the user named on the command line, and only once: the
    // program's first argument is the database, never a script.
    const QString file = std::exchange(startupFile(), QString());
    if (!file.isEmpty() && QFileInfo(file).isFile())
        loadFile(file);
}

TFDebugForm::~TFDebugForm() = default;

ScriptEngine* TFDebugForm::engine() const
{
    return m_engine;
}

void TFDebugForm::buildEditor()
{
    m_memo = new QsciScintilla(this);
    m_memo->setObjectName(QStringLiteral("ScriptMemo"));
    auto* lexer = new QsciLexerPascal(m_memo);
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    lexer->setDefaultFont(mono);
    lexer->setFont(mono);
    m_memo->setLexer(lexer);
    m_memo->setUtf8(true);
    m_memo->setMarginType(0, QsciScintilla::NumberMargin);
    // The sample string sets the margin width to fit five digits.
    m_memo->setMarginWidth(0, QStringLiteral("00000"));
    m_memo->setMarginLineNumbers(0, true);
    m_memo->setMarginType(1, QsciScintilla::SymbolMargin);
    m_memo->setMarginWidth(1, 16);
    // A sensitive margin sends marginClicked instead of placing the cursor, which lets a click on
    // margin 1 toggle a breakpoint.
    m_memo->setMarginSensitivity(1, true);
    m_memo->setMarginMarkerMask(1, (1 << kExecutable) | (1 << kBreakpoint) | (1 << kCurrent));
    m_memo->markerDefine(QsciScintilla::SmallRectangle, kExecutable);
    m_memo->setMarkerBackgroundColor(QColor(0, 128, 0), kExecutable);
    m_memo->markerDefine(QsciScintilla::Circle, kBreakpoint);
    m_memo->setMarkerBackgroundColor(QColor(220, 0, 0), kBreakpoint);
    m_memo->markerDefine(QsciScintilla::RightArrow, kCurrent);
    m_memo->setMarkerBackgroundColor(QColor(0, 0, 200), kCurrent);
    m_memo->markerDefine(QsciScintilla::Background, kBreakLine);
    m_memo->setMarkerBackgroundColor(QColor(255, 200, 200), kBreakLine);
    m_memo->markerDefine(QsciScintilla::Background, kCurrentLine);
    m_memo->setMarkerBackgroundColor(QColor(170, 200, 255), kCurrentLine);
    m_memo->setAutoIndent(true);
    m_memo->setIndentationsUseTabs(false);
    m_memo->setTabWidth(2);
    m_memo->setBraceMatching(QsciScintilla::SloppyBraceMatch);
    // After the mouse rests for 600 ms Scintilla sends SCN_DWELLSTART, which shows a value hint
    // while the script is paused.
    m_memo->SendScintilla(QsciScintillaBase::SCI_SETMOUSEDWELLTIME, 600);
    setCentralWidget(m_memo);

    connect(m_memo, &QsciScintilla::marginClicked, this,
            [this](int margin, int line, Qt::KeyboardModifiers) {
                if (margin == 1)
                    toggleBreakpoint(line);
            });
    connect(m_memo, &QsciScintillaBase::SCN_DWELLSTART, this, [this](int position, int x, int y) {
        // Scintilla sends a negative position when the mouse rests outside any text.
        if (position < 0)
            return;
        const QString hint = hintAt(position);
        if (!hint.isEmpty())
            QToolTip::showText(m_memo->viewport()->mapToGlobal(QPoint(x, y)), hint, m_memo);
    });
    connect(m_memo, &QsciScintillaBase::SCN_DWELLEND, this, [] { QToolTip::hideText(); });
    connect(m_memo, &QsciScintilla::cursorPositionChanged, this, &TFDebugForm::updateStatus);
    // What the editor holds is the form's script (saved with the design).
    connect(m_memo, &QsciScintilla::textChanged, this, [this] {
        // Every keystroke updates the designer's copy, so the design always saves what the editor
        // shows.
        if (m_owner)
            m_owner->setScriptSource(text());
        // The single-shot timer restarts on each change, so the explorer is rebuilt only after
        // typing stops for 300 ms.
        m_explorerTimer->start();
    });
}

void TFDebugForm::buildWindows()
{
    m_console = new QPlainTextEdit;
    m_console->setObjectName(QStringLiteral("Memo1"));
    m_console->setReadOnly(true);
    m_consoleDock = new QDockWidget(QStringLiteral("Console"), this);
    m_consoleDock->setObjectName(QStringLiteral("ConsoleDock"));
    m_consoleDock->setWidget(m_console);
    addDockWidget(Qt::BottomDockWidgetArea, m_consoleDock);
    // The console starts hidden; output is still appended to it and appears once the user opens it
    // from View.
    m_consoleDock->hide();

    m_explorer = new QTreeWidget;
    m_explorer->setObjectName(QStringLiteral("CodeExplorer"));
    m_explorer->setHeaderHidden(true);
    m_explorer->setRootIsDecorated(false);
    m_explorerDock = new QDockWidget(QStringLiteral("Code explorer"), this);
    m_explorerDock->setObjectName(QStringLiteral("ExplorerDock"));
    m_explorerDock->setWidget(m_explorer);
    addDockWidget(Qt::LeftDockWidgetArea, m_explorerDock);
    connect(m_explorer, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* it) { gotoPosition(it->data(0, Qt::UserRole).toInt(), 0); });
    m_explorerTimer = new QTimer(this);
    m_explorerTimer->setSingleShot(true);
    m_explorerTimer->setInterval(300);
    connect(m_explorerTimer, &QTimer::timeout, this, &TFDebugForm::refreshExplorer);

    m_watches = new TFWatchList(this);
    m_find = new TFFindReplace(m_memo, this);
}

QAction* TFDebugForm::makeAction(const QString& caption, const QString& hint)
{
    auto* a = new QAction(caption, this);
    // The stripped caption is the lookup key for action(), the toolbars and updateActions, so two
    // actions with the same caption would replace each other in m_actions.
    a->setObjectName(plainCaption(caption));
    a->setToolTip(hint.isEmpty() ? plainCaption(caption) : hint);
    a->setStatusTip(a->toolTip());
    m_actions.insert(plainCaption(caption), a);
    return a;
}

QAction* TFDebugForm::action(const QString& caption) const
{
    return m_actions.value(plainCaption(caption));
}

void TFDebugForm::buildActions()
{
    // Connects a handler and returns the action, so one expression can create, wire and add it to
    // a menu.
    auto on = [this](QAction* a, auto&& fn) {
        connect(a, &QAction::triggered, this, std::forward<decltype(fn)>(fn));
        return a;
    };
    // File
    QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
    file->addAction(
        on(makeAction(QStringLiteral("New"), QStringLiteral("New file")), [this] { newScript(); }));
    file->addAction(on(makeAction(QStringLiteral("Open"), QStringLiteral("Open file")),
                       [this] { openScript(); }));
    file->addAction(on(makeAction(QStringLiteral("Save"), QStringLiteral("Save file")),
                       [this] { saveScript(false); }));
    file->addAction(on(makeAction(QStringLiteral("Save as...")), [this] { saveScript(true); }));
    // Edit
    QMenu* edit = menuBar()->addMenu(QStringLiteral("Edit"));
    edit->addAction(on(makeAction(QStringLiteral("Undo")), [this] { m_memo->undo(); }));
    edit->addAction(on(makeAction(QStringLiteral("Redo")), [this] { m_memo->redo(); }));
    edit->addSeparator();
    edit->addAction(on(makeAction(QStringLiteral("Cut")), [this] { m_memo->cut(); }));
    edit->addAction(on(makeAction(QStringLiteral("Copy")), [this] { m_memo->copy(); }));
    edit->addAction(on(makeAction(QStringLiteral("Paste")), [this] { m_memo->paste(); }));
    edit->addSeparator();
    QAction* find = on(makeAction(QStringLiteral("&Find")), [this] { m_find->open(false); });
    find->setShortcut(QKeySequence::Find);
    edit->addAction(find);
    QAction* replace = on(makeAction(QStringLiteral("&Replace")), [this] { m_find->open(true); });
    replace->setShortcut(QKeySequence::Replace);
    edit->addAction(replace);
    // View
    QMenu* view = menuBar()->addMenu(QStringLiteral("View"));
    // The dock's own toggle action keeps its check state in step with the dock; it is registered
    // in m_actions by hand because makeAction did not create it.
    QAction* explorer = m_explorerDock->toggleViewAction();
    explorer->setText(QStringLiteral("Code explorer"));
    explorer->setObjectName(QStringLiteral("Code explorer"));
    m_actions.insert(QStringLiteral("Code explorer"), explorer);
    view->addAction(explorer);
    view->addAction(on(makeAction(QStringLiteral("View watches")), [this] {
        m_watches->refresh(engine());
        m_watches->show();
        m_watches->raise();
    }));
    view->addAction(makeAction(QStringLiteral("View breakpoints")));
    QAction* console = m_consoleDock->toggleViewAction();
    console->setText(QStringLiteral("Console"));
    console->setObjectName(QStringLiteral("Console"));
    m_actions.insert(QStringLiteral("Console"), console);
    view->addAction(console);
    // Standart Events
    QMenu* events = menuBar()->addMenu(QStringLiteral("Standart Events"));
    for (const StandardEvent& ev : kStandardEvents) {
        // The routine name is copied into a QString so each lambda holds its own value.
        const QString routine = QString::fromLatin1(ev.routine);
        events->addAction(on(makeAction(QString::fromLatin1(ev.caption)),
                             [this, routine] { insertStandardEvent(routine); }));
    }
    // Debug
    QMenu* debug = menuBar()->addMenu(QStringLiteral("&Debug"));
    // Creates a debug action that sends its Command through execute and gives it a shortcut; the
    // lambda captures by reference only for the length of buildActions.
    auto command = [&](const QString& caption, Command c, const QKeySequence& key) {
        QAction* a = on(makeAction(caption), [this, c] { execute(c); });
        a->setShortcut(key);
        debug->addAction(a);
    };
    command(QStringLiteral("Run"), CmdRun, Qt::Key_F9);
    QAction* pause = on(makeAction(QStringLiteral("Pause")), [this] {
        if (engine())
            engine()->pause();
    });
    debug->addAction(pause);
    command(QStringLiteral("Step over"), CmdStepOver, Qt::Key_F8);
    command(QStringLiteral("Trace into"), CmdTraceInto, Qt::Key_F7);
    command(QStringLiteral("Run to cursor"), CmdRunToCursor, Qt::Key_F4);
    command(QStringLiteral("Run until return"), CmdRunUntilReturn, Qt::SHIFT | Qt::Key_F8);
    debug->addAction(on(makeAction(QStringLiteral("Show execution point")), [this] {
        if (engine() && engine()->isPaused())
            showExecutionPoint(engine()->currentLine() - 1);
    }));
    QAction* reset = on(makeAction(QStringLiteral("Script reset")), [this] {
        if (engine())
            engine()->halt();
        // Markers are cleared here without waiting for a finished signal, so the arrow leaves as
        // soon as a reset is asked for.
        hideExecutionPoint();
    });
    reset->setShortcut(Qt::CTRL | Qt::Key_F2);
    debug->addAction(reset);
    debug->addSeparator();
    debug->addAction(makeAction(QStringLiteral("Evaluate/modify")));
    QAction* watch = on(makeAction(QStringLiteral("Add watch")), [this] { addWatch(); });
    watch->setShortcut(Qt::CTRL | Qt::Key_F5);
    debug->addAction(watch);
    QAction* toggle = on(makeAction(QStringLiteral("Toggle breakpoint")), [this] {
        int line = 0, index = 0;
        // Only the line is used; the column is filled in but ignored.
        m_memo->getCursorPosition(&line, &index);
        toggleBreakpoint(line);
    });
    toggle->setShortcut(Qt::Key_F5);
    debug->addAction(toggle);
    // Help
    QMenu* help = menuBar()->addMenu(QStringLiteral("Help"));
    help->addAction(on(makeAction(QStringLiteral("About")), [] {
        UiServices::instance().messageBox(
            UiServices::BoxKind::Information,
            QStringLiteral("Orvanix Designer IDE\nPascal script editor and debugger"));
    }));

    QToolBar* fileBar = addToolBar(QStringLiteral("File"));
    fileBar->setObjectName(QStringLiteral("FileBar"));
    // Toolbars reuse the actions the menus already hold, so enabling and shortcuts stay the same
    // in both places.
    for (const char* name : {"New", "Open", "Save", "Cut", "Copy", "Paste", "Undo", "Redo", "Find"})
        fileBar->addAction(action(QString::fromLatin1(name)));
    QToolBar* debugBar = addToolBar(QStringLiteral("Debug"));
    debugBar->setObjectName(QStringLiteral("DebugBar"));
    for (const char* name : {"Run", "Pause", "Step over", "Trace into", "Run to cursor",
                             "Run until return", "Script reset", "Toggle breakpoint", "Add watch"})
        debugBar->addAction(action(QString::fromLatin1(name)));
}

void TFDebugForm::buildStatusBar()
{
    for (const char* name : {"Position", "Mode", "Clock", "NUM", "CAP", "SCRL"}) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setFrameShape(QFrame::StyledPanel);
        // Only the short lock names ("NUM", "CAP", "SCRL") get fixed text; Position, Mode and
        // Clock are filled in by updateStatus.
        if (QByteArray(name).size() <= 4 && QByteArray(name) != "Mode")
            l->setText(QString::fromLatin1(name));
        statusBar()->addPermanentWidget(l);
        m_panels.insert(QString::fromLatin1(name), l);
    }
    // The one-second clock is started only in showEvent and stopped in hideEvent, so a hidden
    // window does not poll sysfs.
    m_clock = new QTimer(this);
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, &TFDebugForm::updateStatus);
    updateStatus();
}

QLabel* TFDebugForm::statusPanel(const QString& name) const
{
    return m_panels.value(name);
}

void TFDebugForm::updateStatus()
{
    // cursorPositionChanged can fire while the editor is being built, before the panels exist.
    if (m_panels.isEmpty())
        return; // still being built
    int line = 0, index = 0;
    m_memo->getCursorPosition(&line, &index);
    m_panels.value(QStringLiteral("Position"))
        ->setText(QStringLiteral("%1:%2").arg(line + 1).arg(index + 1));
    m_panels.value(QStringLiteral("Mode"))
        ->setText(m_memo->overwriteMode() ? QStringLiteral("Overwrite") : QStringLiteral("Insert"));
    m_panels.value(QStringLiteral("Clock"))
        ->setText(QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
    // A lamp that is off disables its label, which shows it greyed instead of hiding it.
    m_panels.value(QStringLiteral("NUM"))->setEnabled(lockLampOn(QStringLiteral("numlock")));
    m_panels.value(QStringLiteral("CAP"))->setEnabled(lockLampOn(QStringLiteral("capslock")));
    m_panels.value(QStringLiteral("SCRL"))->setEnabled(lockLampOn(QStringLiteral("scrolllock")));
}

void TFDebugForm::updateActions()
{
    ScriptEngine* e = engine();
    const bool running = e && e->isRunning();
    const bool paused = e && e->isPaused();
    for (const char* name : {"Run", "Step over", "Trace into", "Run to cursor"})
        action(QString::fromLatin1(name))->setEnabled(!running || paused);
    action(QStringLiteral("Pause"))->setEnabled(running && !paused);
    for (const char* name : {"Run until return", "Show execution point", "Evaluate/modify"})
        action(QString::fromLatin1(name))->setEnabled(paused);
    action(QStringLiteral("Script reset"))->setEnabled(running);
    action(QStringLiteral("View breakpoints"))->setEnabled(false);
}

void TFDebugForm::updateCaption()
{
    // With no file name the window shows a plain title; otherwise the path appears in brackets.
    setWindowTitle(m_fileName.isEmpty() ? QStringLiteral("Orvanix Designer IDE")
                                        : QStringLiteral("Script Studio IDE [%1]").arg(m_fileName));
}

QString TFDebugForm::text() const
{
    return m_memo->text();
}

void TFDebugForm::setText(const QString& text)
{
    m_memo->setText(text);
    // After replacing the text the editor no longer matches the compiled source, so
    // markExecutableLines clears the green marks; the explorer is rebuilt at once rather than
    // after the timer.
    markExecutableLines();
    refreshExplorer();
}

void TFDebugForm::refreshExplorer()
{
    m_explorer->clear();
    for (const ScriptText::RoutineAt& r : ScriptText::Routines(text())) {
        auto* it = new QTreeWidgetItem(m_explorer, {r.name});
        it->setData(0, Qt::UserRole, r.line);
    }
}

// --- compiling and running ---------------------------------------------------

bool TFDebugForm::modified() const
{
    ScriptEngine* e = engine();
    if (!e)
        return true;
    // The source counts as modified when it differs from what the engine holds, or when the engine
    // has nothing compiled for a non-blank text. Without an engine it always counts as modified.
    return e->source() != text() || (!e->isCompiled() && !text().trimmed().isEmpty());
}

bool TFDebugForm::compileScript()
{
    ScriptEngine* e = engine();
    // Compiling is refused while a run is active, because the program in use would be replaced
    // under it.
    if (!e || e->isRunning() || !m_owner)
        return false;
    m_owner->setScriptSource(text());
    // The designer compiles with the form's components and binds the
    // events again; an empty script still replaces the old program.
    bool ok = m_owner->applyScript();
    // applyScript runs first; only for a blank text is the engine also compiled directly, so the
    // old program is replaced by an empty one.
    if (ok && text().trimmed().isEmpty())
        ok = e->compile(text());
    if (!ok) {
        // On failure the executable marks are cleared, because modified() is still true, and the
        // cursor moves to the error.
        markExecutableLines();
        updateActions();
        showScriptError();
        return false;
    }
    // Breakpoints the compiled code cannot hold go from the gutter.
    e->clearBreakpoints();
    for (int line : breakpointLines())
        if (!e->setBreakpoint(line + 1)) {
            m_memo->markerDelete(line, kBreakpoint);
            m_memo->markerDelete(line, kBreakLine);
        }
    markExecutableLines();
    updateActions();
    return true;
}

void TFDebugForm::showScriptError()
{
    ScriptEngine* e = engine();
    if (!e)
        return;
    const kjx::script::ScriptError err = e->lastError();
    gotoPosition(err.line - 1, qMax(0, err.column - 1));
    ShowError(err.text());
}

bool TFDebugForm::prepare(Command command)
{
    ScriptEngine* e = engine();
    if (!e)
        return false;
    // Once the user has answered No, the engine keeps running the old code without asking again
    // until onFinished clears the answer.
    if (modified() && m_restartAnswer != UiServices::Answer::No) {
        // An idle engine is simply recompiled; the question is only asked when a run would have to
        // be thrown away.
        if (!e->isRunning())
            return compileScript();
        const UiServices::Answer answer = UiServices::instance().askYesNoCancel(
            QStringLiteral("Script source has been modified. Start again?"));
        m_restartAnswer = answer;
        if (answer == UiServices::Answer::Yes) {
            // Started afresh once the halted run has left the stack.
            m_pending = command;
            e->halt();
            hideExecutionPoint();
            return false;
        }
        // No continues with the code already loaded; Cancel gives false and drops the command.
        return answer == UiServices::Answer::No;
    }
    if (!e->isRunning() && !e->isCompiled())
        return compileScript();
    return true;
}

void TFDebugForm::execute(Command command)
{
    if (!prepare(command))
        return;
    ScriptEngine* e = engine();
    int line = 0, index = 0;
    m_memo->getCursorPosition(&line, &index);
    if (e->isPaused()) {
        switch (command) {
        case CmdRun:
            e->resume(ScriptEngine::DebugCommand::Run);
            break;
        case CmdTraceInto:
            e->traceInto();
            break;
        case CmdStepOver:
            e->stepOver();
            break;
        case CmdRunUntilReturn:
            e->runUntilReturn();
            break;
        case CmdRunToCursor:
            e->runToLine(line + 1);
            break;
        case NoCommand:
            break;
        }
        return;
    }
    // Run until return has no meaning before a run starts, so it is ignored when idle. A run that
    // is active but not paused is left alone.
    if (!e->isRunning() && command != CmdRunUntilReturn)
        start(command);
}

void TFDebugForm::start(Command command)
{
    ScriptEngine* e = engine();
    int line = 0, index = 0;
    m_memo->getCursorPosition(&line, &index);
    // The debug mode is set through resume before run() is called, so the first stop follows the
    // chosen command; Run and every other command run freely.
    switch (command) {
    case CmdTraceInto:
        e->resume(ScriptEngine::DebugCommand::TraceInto);
        break;
    case CmdStepOver:
        e->resume(ScriptEngine::DebugCommand::StepOver);
        break;
    case CmdRunToCursor:
        e->resume(ScriptEngine::DebugCommand::RunToLine, line + 1);
        break;
    default:
        e->resume(ScriptEngine::DebugCommand::Run);
        break;
    }
    // The run may outlive this window (its form closed while paused): the
    // designer then deletes both only after the run has returned.
    QPointer<TFDebugForm> self(this);
    QPointer<ScriptEngine> guard(e);
    // run() returns only when the script ends or is halted; events are handled while it runs, so
    // this window or the engine may be deleted meanwhile, and the QPointers are checked before
    // anything else is touched.
    const bool ok = e->run();
    if (!self || !guard)
        return;
    // A halt from Script reset or from a restart is not shown as an error.
    if (!ok && !e->lastError().halted)
        showScriptError();
}

void TFDebugForm::onPaused(int line)
{
    // A stop in a form's event brings the window up wherever it was.
    if (!isVisible())
        show();
    raise();
    activateWindow();
    // The engine's 1-based line becomes the editor's 0-based line.
    showExecutionPoint(line - 1);
    // Every stop refreshes the watches, shown or not: they read without calls.
    if (!m_watches->expressions().isEmpty()) {
        m_watches->refresh(engine());
        m_watches->show();
    }
    updateActions();
}

void TFDebugForm::onFinished()
{
    // Clears the remembered restart answer, so the next modified run asks again.
    m_restartAnswer.reset();
    hideExecutionPoint();
    updateActions();
    if (m_pending != NoCommand) {
        const Command again = std::exchange(m_pending, NoCommand);
        // The pending command is posted with a zero-delay timer instead of being called here, so
        // the new run starts only after the finished run has returned from run().
        QTimer::singleShot(0, this, [this, again] { execute(again); });
    }
}

// --- gutter ------------------------------------------------------------------

bool TFDebugForm::toggleBreakpoint(int line)
{
    if (line < 0 || line >= m_memo->lines())
        return false;
    // markersAtLine returns a bit set of the markers on that line; this tests the breakpoint bit.
    const bool has = m_memo->markersAtLine(line) & (1 << kBreakpoint);
    ScriptEngine* e = engine();
    // When the compiled code matches the editor, the engine decides: a new breakpoint is refused
    // on a line that is not executable, and the engine's breakpoint is changed to match.
    if (!modified() && e && e->isCompiled()) {
        if (!has && !e->isExecutableLine(line + 1))
            return false;
        e->setBreakpoint(line + 1, !has);
    } else if (!has && m_memo->text(line).trimmed().isEmpty()) {
        return false; // the next compile decides for other lines
    }
    // The circle and the line shading are always added and removed together, so kBreakpoint alone
    // is enough to find breakpoints.
    if (has) {
        m_memo->markerDelete(line, kBreakpoint);
        m_memo->markerDelete(line, kBreakLine);
    } else {
        m_memo->markerAdd(line, kBreakpoint);
        m_memo->markerAdd(line, kBreakLine);
    }
    return true;
}

QList<int> TFDebugForm::breakpointLines() const
{
    return markedLines(m_memo, kBreakpoint);
}

QList<int> TFDebugForm::executableMarks() const
{
    return markedLines(m_memo, kExecutable);
}

void TFDebugForm::markExecutableLines()
{
    // Old marks are cleared first, so a modified or uncompiled text shows no green marks at all.
    m_memo->markerDeleteAll(kExecutable);
    ScriptEngine* e = engine();
    if (!e || modified())
        return;
    for (int line : e->executableLines())
        m_memo->markerAdd(line - 1, kExecutable);
}

void TFDebugForm::showExecutionPoint(int line)
{
    // Only one execution point is shown at a time; a negative line just clears it.
    hideExecutionPoint();
    if (line < 0)
        return;
    m_execLine = line;
    m_memo->markerAdd(line, kCurrent);
    m_memo->markerAdd(line, kCurrentLine);
    // Moves the cursor to the stopped line and scrolls it into view.
    gotoPosition(line, 0);
}

void TFDebugForm::hideExecutionPoint()
{
    m_memo->markerDeleteAll(kCurrent);
    m_memo->markerDeleteAll(kCurrentLine);
    // -1 means no execution point is shown.
    m_execLine = -1;
}

void TFDebugForm::gotoPosition(int line, int column)
{
    if (line < 0)
        return;
    // A negative column is raised to 0; a negative line is ignored, as for an error without a
    // position.
    m_memo->setCursorPosition(line, qMax(0, column));
    m_memo->ensureLineVisible(line);
    updateStatus();
}

// --- hints and watches ---------------------------------------------------------

QString TFDebugForm::hintAt(int position)
{
    ScriptEngine* e = engine();
    // Hints exist only while paused, when variables have values to read.
    if (!e || !e->isPaused())
        return QString();
    int line = 0, index = 0;
    m_memo->lineIndexFromPosition(position, &line, &index);
    // The identifier under the mouse is taken from the line without its line break, so the index
    // lines up with the characters.
    const QString name = ScriptText::NameAt(lineText(m_memo, line), index);
    if (name.isEmpty())
        return QString();
    // NoCalls keeps a hover from running script routines that could change state.
    const kjx::script::Evaluation v = e->evaluate(name, ScriptEngine::EvalMode::NoCalls);
    if (!v.ok)
        return QString();
    // For example, a paused integer variable may show as "value = 5" followed by its type suffix.
    return QStringLiteral("value = ") + v.display + v.typeSuffix();
}

void TFDebugForm::addWatch()
{
    QString expression = m_memo->selectedText();
    // A selection is used only if it is non-empty and within one line; otherwise the identifier at
    // the cursor is offered.
    if (expression.isEmpty() || expression.contains(QLatin1Char('\n'))) {
        int line = 0, index = 0;
        m_memo->getCursorPosition(&line, &index);
        expression = ScriptText::NameAt(lineText(m_memo, line), index);
    }
    // The user can edit the expression; cancelling adds nothing.
    if (!UiServices::instance().inputQuery(QStringLiteral("Watch Properties"),
                                           QStringLiteral("Expression:"), expression))
        return;
    m_watches->addWatch(expression);
    m_watches->refresh(engine());
    m_watches->show();
    m_watches->raise();
}

// --- standard events and files -------------------------------------------------

void TFDebugForm::insertStandardEvent(const QString& routine)
{
    // Syncs the designer's copy before the text is searched, so the lookup and the designer agree.
    if (m_owner)
        m_owner->setScriptSource(text());
    // An existing routine is only jumped to; a missing one gets a skeleton at the computed place,
    // with the cursor at column 2 of its body, matching the two-space indentation.
    int line = ScriptText::RoutineLine(text(), routine);
    if (line < 0) {
        const ScriptText::Insertion at = ScriptText::RoutineInsertion(text(), routine);
        m_memo->insertAt(at.text, at.line, at.index);
        line = at.bodyLine;
        gotoPosition(line, 2);
    } else {
        gotoPosition(line, 0);
    }
    m_memo->setFocus();
}

void TFDebugForm::newScript()
{
    // Clearing the editor sends textChanged, so the designer's script source becomes empty too.
    if (!AskConfirm(QStringLiteral("Discard current script and create a new blank script?")))
        return;
    m_memo->clear();
    m_fileName.clear();
    updateCaption();
}

void TFDebugForm::openScript()
{
    QFileDialog dialog(this, QStringLiteral("Select file"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(
        {QStringLiteral("Scripts (*.psc *.pas *.txt)"), QStringLiteral("All files (*)")});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // Only the first selected file is loaded; ExistingFile mode allows a single choice.
    loadFile(dialog.selectedFiles().constFirst());
}

void TFDebugForm::loadFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ShowError(QStringLiteral("Cannot open file %1").arg(path));
        return;
    }
    // The file is read as UTF-8. setText sends textChanged, so the loaded file also becomes the
    // form's script source.
    setText(QString::fromUtf8(f.readAll()));
    // The file name changes only after a successful read; a failed open keeps the old name and
    // text.
    m_fileName = path;
    updateCaption();
}

void TFDebugForm::saveScript(bool askName)
{
    QString path = m_fileName;
    // Save without a file name behaves as Save as; the dialog adds ".psc" when no suffix is typed.
    if (askName || path.isEmpty()) {
        QFileDialog dialog(this, QStringLiteral("Save file to"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("psc"));
        if (!m_fileName.isEmpty())
            dialog.selectFile(m_fileName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        path = dialog.selectedFiles().constFirst();
    }
    saveFile(path);
}

bool TFDebugForm::saveFile(const QString& path)
{
    QFile f(path);
    // Truncate removes old content beyond the new text; a failed open or write keeps the previous
    // file name.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text().toUtf8()) < 0) {
        ShowError(QStringLiteral("Cannot write file %1").arg(path));
        return false;
    }
    m_fileName = path;
    updateCaption();
    return true;
}

// --- window --------------------------------------------------------------------

void TFDebugForm::closeEvent(QCloseEvent* event)
{
    ScriptEngine* e = engine();
    // A running or paused script must be halted before closing; any answer but Yes keeps the
    // window open.
    if (e && e->isRunning()) {
        if (UiServices::instance().askYesNoCancel(QStringLiteral(
                "Script debug session in progress. Terminate?")) != UiServices::Answer::Yes) {
            event->ignore();
            return;
        }
        // Only the window closes; the engine is the form's and lives on.
        e->halt();
        hideExecutionPoint();
    }
    // Watches and find-replace are separate windows, so they are hidden with this one.
    m_watches->hide();
    m_find->hide();
    event->accept();
}

void TFDebugForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    updateStatus();
    m_clock->start();
    // While this window is up, a running script lets the user reach it
    // ("Pause", "Script reset"); input to other windows is dropped then.
    if (ScriptEngine* e = engine())
        e->setInputFilter([self = QPointer<TFDebugForm>(this)](QObject* receiver) {
            auto* w = qobject_cast<QWidget*>(receiver);
            if (!w || !self)
                return true; // window-system windows pass on to their widgets
            // A modal dialog or popup, such as the confirmation asked by closeEvent, keeps its
            // input so it can be answered.
            for (QWidget* modal :
                 {QApplication::activeModalWidget(), QApplication::activePopupWidget()})
                if (modal && (modal == w || modal->isAncestorOf(w)))
                    return true;
            // A widget inside this window passes; any other widget's input is dropped while the
            // script runs.
            for (; w; w = w->parentWidget())
                if (w == self)
                    return true;
            return false;
        });
}

void TFDebugForm::hideEvent(QHideEvent* event)
{
    m_clock->stop();
    if (ScriptEngine* e = engine())
        e->setInputFilter(nullptr);
    QMainWindow::hideEvent(event);
}
