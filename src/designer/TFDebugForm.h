#pragma once

#include "UiServices.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <optional>

class QAction;
class QDockWidget;
class QLabel;
class QPlainTextEdit;
class QTimer;
class QTreeWidget;
class QsciScintilla;
class TFFindReplace;
class TFWatchList;
class TOrvanixDesigner;

namespace kjx::script {
class ScriptEngine;
}

// The script editor and debugger "Orvanix Designer IDE" of a designed
// form. It works on the form's own scripter, so a breakpoint stops the
// script wherever it runs: started here, from a button's routine or from
// a record event of the form. While the script is paused the program waits
// in the engine's nested event loop and this window's commands go on.
class TFDebugForm : public QMainWindow
{
    Q_OBJECT
public:
    // The commands that prepare the script first; a restart re-posts them.
    enum Command
    {
        NoCommand = 0,
        CmdRun = 1,
        CmdTraceInto = 2,
        CmdStepOver = 3,
        CmdRunUntilReturn = 4,
        CmdRunToCursor = 5
    };

    explicit TFDebugForm(TOrvanixDesigner* owner);
    ~TFDebugForm() override;

    // A script file the first window opens at creation (the program's
    // "--script" option); an empty name opens none.
    static void setStartupFile(const QString& path);

    QsciScintilla* ScriptMemo() const { return m_memo; }
    QPlainTextEdit* Memo1() const { return m_console; }
    TFWatchList* watchList() const { return m_watches; }
    TFFindReplace* findWindow() const { return m_find; }
    QTreeWidget* codeExplorer() const { return m_explorer; }
    QDockWidget* consoleDock() const { return m_consoleDock; }
    // The action of that caption ("Run", "Step over", "Before Show", ...).
    QAction* action(const QString& caption) const;
    QString text() const;
    void setText(const QString& text);
    QString fileName() const { return m_fileName; }
    // A status bar panel by name: "Position", "Mode", "Clock", "NUM", "CAP", "SCRL".
    QLabel* statusPanel(const QString& name) const;

    // The source changed since the scripter compiled it.
    bool modified() const;
    // Compiles the editor's text into the form's scripter (the prepare
    // algorithm's compile step); false with the error shown.
    bool compileScript();
    // Runs one of the commands through the prepare algorithm.
    void execute(Command command);
    // Sets or clears a breakpoint on a 0-based editor line; false when the
    // compiled script has no statement there.
    bool toggleBreakpoint(int line);
    QList<int> breakpointLines() const;
    QList<int> executableMarks() const;
    // The 0-based line of the execution point, -1 when none is shown.
    int executionLine() const { return m_execLine; }
    // The hint for the text at a position of the editor: "value = 3: integer",
    // or "" when the script is not paused or the token has no value.
    QString hintAt(int position);
    // Inserts a standard event routine when the script lacks it and moves
    // the editor to it.
    void insertStandardEvent(const QString& routine);
    void loadFile(const QString& path);
    bool saveFile(const QString& path);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    kjx::script::ScriptEngine* engine() const;
    void buildEditor();
    void buildWindows();
    void buildActions();
    void buildStatusBar();
    QAction* makeAction(const QString& caption, const QString& hint = QString());
    void updateActions();
    void updateStatus();
    void updateCaption();
    void refreshExplorer();
    void markExecutableLines();
    void showExecutionPoint(int line);
    void hideExecutionPoint();
    void gotoPosition(int line, int column);
    void showScriptError();
    bool prepare(Command command);
    void start(Command command);
    void onPaused(int line);
    void onFinished();
    void addWatch();
    void newScript();
    void openScript();
    void saveScript(bool askName);

    QPointer<TOrvanixDesigner> m_owner; // gone first when its form is freed mid-run
    QPointer<kjx::script::ScriptEngine> m_engine;
    QsciScintilla* m_memo = nullptr;
    QPlainTextEdit* m_console = nullptr;
    QDockWidget* m_consoleDock = nullptr;
    QDockWidget* m_explorerDock = nullptr;
    QTreeWidget* m_explorer = nullptr;
    TFWatchList* m_watches = nullptr;
    TFFindReplace* m_find = nullptr;
    QTimer* m_clock = nullptr;
    QTimer* m_explorerTimer = nullptr;
    QHash<QString, QAction*> m_actions;
    QHash<QString, QLabel*> m_panels;

    QString m_fileName;
    // The answer to the restart question during this debug session.
    std::optional<UiServices::Answer> m_restartAnswer;
    Command m_pending = NoCommand;
    int m_execLine = -1;
};
