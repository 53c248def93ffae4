#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <stdexcept>

namespace kjx::script {

class Interpreter;

// Where and why a script failed. `text()` is the form hosts show:
// "Error at line %d: %s".
struct ScriptError
{
    int line = 0;
    int column = 0;
    QString message;
    QString className; // exception class of a run-time error ("Exception", "EConvertError", ...)
    bool compileError = false;
    // The run was stopped by halt() (a debugger's reset, a closing window),
    // not by a fault of the script.
    bool halted = false;

    static ScriptError at(int line, int column, const QString& message, bool compileError = false)
    {
        ScriptError e;
        e.line = line;
        e.column = column;
        e.message = message;
        e.compileError = compileError;
        return e;
    }
    bool isNull() const { return message.isEmpty(); }
    QString text() const;
};

// A host callback may throw this to raise a script exception that script
// code can catch with try/except.
class HostError : public std::runtime_error
{
public:
    explicit HostError(const QString& message,
                       const QString& className = QStringLiteral("Exception"))
        : std::runtime_error(message.toStdString()), m_message(message), m_className(className)
    {
    }
    QString message() const { return m_message; }
    QString className() const { return m_className; }

private:
    QString m_message;
    QString m_className;
};

struct StackEntry
{
    QString routine; // empty for the main block
    int line = 0;
};

// Result of evaluating an expression in the paused frame (hints, watches).
struct Evaluation
{
    bool ok = false;
    QVariant value;
    QString display;  // the value as text
    QString typeName; // "integer", "double", "TDateTime", "boolean", "byte", "string", "array", ...
    QString error;

    // ": integer" and friends, as the IDE appends it to a hint.
    QString typeSuffix() const { return QStringLiteral(": ") + typeName; }
};

// Pascal-subset interpreter. Scripts call UI objects, so an engine belongs to
// the thread that runs it (normally the UI thread); only `halt()` and
// `pause()` may be called from elsewhere. A paused script waits in a nested
// event loop inside the call that runs it: halt() it and use deleteLater()
// rather than deleting an engine that is running.
class ScriptEngine : public QObject
{
    Q_OBJECT
public:
    using Callback = std::function<QVariant(const QVariantList&)>;

    enum class State
    {
        Idle,
        Running,
        Paused
    };
    // What evaluate() may do. Hints and watches read variables, constants
    // and properties only: evaluating what is under the mouse must never
    // run a routine or a method (a Post, a Delete).
    enum class EvalMode
    {
        Full,
        NoCalls
    };
    enum class DebugCommand
    {
        Run,
        StepOver,
        TraceInto,
        RunToLine,
        RunUntilReturn
    };

    explicit ScriptEngine(QObject* parent = nullptr);
    ~ScriptEngine() override;

    // Forgets the compiled script and every registration (halts a running script first).
    void reset();

    // --- host bridge (register before compiling) ---
    // Q_PROPERTYs, Q_INVOKABLE methods, public slots and named children of
    // `object` become reachable as Name.Member.
    void registerObject(const QString& name, QObject* object);
    // Typed parameters are converted before `fn` is called; a QVariant
    // parameter type passes the value unchanged (objects as QObject*, class
    // names such as TFUser as their name). A trailing run of parameters may
    // be left out when `requiredCount` is smaller. `fn` may throw HostError.
    void registerFunction(const QString& name, const QList<QMetaType>& params, QMetaType result,
                          Callback fn, int requiredCount = -1);
    void registerProcedure(const QString& name, const QList<QMetaType>& params, Callback fn,
                           int requiredCount = -1);
    // Makes a class name known to scripts (variable types, arguments that
    // name a class, `TName.Create` for classes with a Q_INVOKABLE constructor).
    void registerClass(const QString& name, const QMetaObject* metaObject);
    void registerConstant(const QString& name, const QVariant& value);

    // --- compile and run ---
    bool compile(const QString& source);
    bool isCompiled() const;
    QString source() const;
    // Runs the main block (or statement list). Returns false on an error,
    // a halt or an uncaught exception; see lastError().
    bool run();
    // Compiles and runs in one go.
    bool execute(const QString& source);

    bool hasRoutine(const QString& name) const;
    QStringList routineNames() const;
    // Runs a routine of the compiled script. `ok` is false when it is not
    // defined or fails (lastError() says why).
    QVariant callRoutine(const QString& name, const QVariantList& args = {}, bool* ok = nullptr);

    ScriptError lastError() const;

    // Runs `routine` whenever `sender` emits `signal` (a name such as
    // "clicked" or a signature such as "clicked(bool)"). Delphi handlers take
    // the sender first: a routine with one parameter more than the signal
    // gets the sender, then the signal's arguments. Failures are reported
    // through eventFailed(). Returns false when the signal does not exist.
    bool bindEvent(QObject* sender, const QByteArray& signal, const QString& routine);
    // Drops the bindings made for `sender` (every binding when null).
    void unbindEvents(QObject* sender = nullptr);
    // Runs `routine` as a bound event of `sender` would run it (for events
    // the host delivers itself, such as focus changes): nothing when the
    // script does not define it, failures through eventFailed().
    void runEventRoutine(QObject* sender, const QString& routine, const QVariantList& args = {})
    {
        fireEvent(sender, routine, args);
    }

    // Reading and writing the script's global variables (host side).
    QVariant globalValue(const QString& name) const;
    bool setGlobalValue(const QString& name, const QVariant& value);

    // Boolean `and`/`or` evaluate both operands when set (the form
    // scripter's setting); short-circuit otherwise.
    void setCompleteBooleanEval(bool complete);
    // Bounds for untrusted input: statements per run (0 = unlimited) and
    // the largest string or array a script may build.
    void setStatementLimit(qint64 limit);
    void setSizeLimit(qint64 maxElements);
    // Longest time a run may take, in milliseconds of its own work (time
    // spent waiting in a dialog it opened does not count); 0: no limit.
    // Past it the run stops with an error naming `owner` and the routine.
    // Whatever the limit, a long run keeps the event loop turning.
    void setTimeLimit(qint64 ms, const QString& owner = QString());
    // While a run keeps the event loop turning, keyboard and mouse input
    // waits until it ends. With a filter set, input whose receiver the
    // filter accepts is delivered at once (a debugger's "Pause" and
    // "Script reset") and other input is dropped; null: input waits.
    void setInputFilter(std::function<bool(QObject* receiver)> accepts);

    // --- debugger ---
    State state() const;
    bool isRunning() const { return state() != State::Idle; }
    bool isPaused() const { return state() == State::Paused; }
    QList<int> executableLines() const;
    bool isExecutableLine(int line) const;
    // Breakpoints only sit on executable lines; returns false otherwise.
    bool setBreakpoint(int line, bool enabled = true);
    bool toggleBreakpoint(int line);
    QList<int> breakpoints() const;
    void clearBreakpoints();

    // When paused: continue with the command. When idle: the next run
    // starts with it (step commands then stop at the first statement).
    void resume(DebugCommand command = DebugCommand::Run, int line = 0);
    void stepOver() { resume(DebugCommand::StepOver); }
    void traceInto() { resume(DebugCommand::TraceInto); }
    void runToLine(int line) { resume(DebugCommand::RunToLine, line); }
    void runUntilReturn() { resume(DebugCommand::RunUntilReturn); }
    // Pause at the next statement (thread-safe).
    void pause();
    // Stop the running script at its next statement (thread-safe).
    void halt();

    int currentLine() const;
    QList<StackEntry> callStack() const;
    Evaluation evaluate(const QString& expression, EvalMode mode = EvalMode::Full);

signals:
    // The outermost run (main block, routine or event) begins / has
    // returned: nothing of the engine is on the stack any more after
    // finished(), so a host may then delete it.
    void started();
    void finished();
    void paused(int line);
    void resumed();
    // Text of the built-in `print`/`WriteLn`.
    void output(const QString& text);
    // A routine run by a bound event failed.
    void eventFailed(const QString& routine, const QString& message, int line);

private:
    friend class Interpreter;
    friend class EventRelay;
    void fireEvent(QObject* sender, const QString& routine, const QVariantList& args);
    std::unique_ptr<Interpreter> d;
};

} // namespace kjx::script
