/*
 * Implements the script engine's public interface and the interpreter's entry points: compiling
 * source into a shared Program, running its main block or a named routine, binding Qt signals to
 * routines, and the debugger controls. Every entry into the interpreter goes through Entry, which
 * saves and restores the interpreter's context so that runs can nest. Every entry also goes
 * through guarded, which turns any thrown failure into lastError and a false result. Running code
 * holds its own shared_ptr to the program, so a reset or recompile during a run does not free it.
 * Debugger requests are posted as bits in the atomic attention word, and a pause is ended by
 * quitting pauseLoop.
 */
#include "ScriptEngine.h"

#include "ScriptAst.h"

#include <QEventLoop>
#include <QMetaMethod>
#include <QSet>
#include <QThread>

#include <limits>

namespace kjx::script {

QString ScriptError::text() const
{
    return QStringLiteral("Error at line %1: %2").arg(line).arg(message);
}

namespace {

// Installs a program's context for one entry (run, event, watch) and puts
// the previous one back afterwards, so hosts may re-enter the engine from
// inside a script's call.
struct Entry
{
    Interpreter& ex;
    // These hold the interpreter's state from before this entry. The constructor copies them and
    // the destructor writes them back; prog is the outer program, not the parameter p.
    Program* prog;
    Value* globals;
    Value* locals;
    Frame* frame;
    int depth;
    const Stmt* current;
    // Top frame of this entry at depth 0, linked through parent to the outer run's frame. It dies
    // with Entry, so the destructor must restore ex.frame before then.
    Frame mainFrame;

    Entry(Interpreter& ex, Program* p, const QString& routine = QString())
        : ex(ex), prog(ex.prog), globals(ex.globals), locals(ex.locals), frame(ex.frame),
          depth(ex.depth), current(ex.current)
    {
        // Only its address matters: the outermost entry records it as stackBase, and nested
        // entries keep the outer base.
        const char probe = 0;
        // Only the outermost entry resets the step and allocation counters and starts the
        // watchdog, so nested entries share the outer run's budget. With stepLimit 100 and a
        // larger kCheckEvery, the first check comes at 100.
        if (ex.running == 0) {
            ex.stackBase = &probe;
            ex.steps = 0;
            ex.allocated = 0;
            ex.nextCheck = qMin<qint64>(ex.stepLimit, Watchdog::kCheckEvery);
            // Clearing a stale halt here means a halt() made while idle does not abort the next
            // run.
            ex.attention.fetch_and(~Interpreter::HaltBit);
            ex.watchdog.start(routine);
        }
        ++ex.running;
        ex.prog = p;
        ex.globals = p->globalValues.data();
        ex.locals = nullptr;
        mainFrame.depth = 0;
        mainFrame.parent = ex.frame;
        ex.frame = &mainFrame;
        ex.depth = 0;
    }
    ~Entry()
    {
        ex.prog = prog;
        ex.globals = globals;
        ex.locals = locals;
        ex.frame = frame;
        ex.depth = depth;
        ex.current = current;
        // The last entry to leave stops the watchdog and drops any pending step or pause, so the
        // next event runs freely.
        if (--ex.running == 0) {
            ex.stackBase = nullptr;
            ex.watchdog.stop();
            // a finished run leaves no stepping behind for the next event
            ex.attention.fetch_and(~(Interpreter::StepBit | Interpreter::PauseBit));
        }
    }
};

} // namespace

// Runs f and returns true if it finishes. Otherwise it stores the failure in lastError, with a
// class name and a location, and returns false. bad_alloc is caught before std::exception because
// it derives from it.
template <typename F> bool Interpreter::guarded(F&& f)
{
    // Location from the statement being run; col is used only when no statement is current.
    auto here = [this](int col = 0) {
        ScriptError e;
        e.line = current ? current->line : 0;
        e.column = current ? current->col : col;
        return e;
    };
    try {
        f();
        return true;
    } catch (const ScriptThrow& t) {
        ScriptError e;
        e.line = t.line;
        e.column = t.col;
        e.message = toText(t.exception);
        // A thrown value with no text is reported as "Exception", and its class name is taken only
        // from an object value.
        if (e.message.isEmpty())
            e.message = QStringLiteral("Exception");
        const ObjectData* o = t.exception.type() == VType::Object ? t.exception.object() : nullptr;
        e.className = o ? o->className : QStringLiteral("Exception");
        lastError = e;
    } catch (const HaltSignal& h) {
        ScriptError e = here();
        e.line = h.line;
        e.column = h.col;
        // A halt with no message counts as a user halt (fireEvent stays quiet on it). A halt with
        // a message is reported as an EAbort error carrying that text.
        e.halted = h.message.isEmpty();
        e.message = e.halted ? QStringLiteral("Script halted") : h.message;
        e.className = QStringLiteral("EAbort");
        lastError = e;
    } catch (const ValueError& v) {
        ScriptError e = here();
        e.message = v.message;
        e.className = v.className;
        lastError = e;
    } catch (const ScriptError& s) {
        lastError = s;
    } catch (const std::bad_alloc&) {
        ScriptError e = here();
        e.message = QStringLiteral("Out of memory");
        e.className = QStringLiteral("EOutOfMemory");
        lastError = e;
    } catch (const std::exception& x) {
        ScriptError e = here();
        e.message = QString::fromLocal8Bit(x.what());
        e.className = QStringLiteral("Exception");
        lastError = e;
    }
    return false;
}

void Interpreter::resetGlobals(Program& p)
{
    p.globalValues = p.globalInit;
}

bool Interpreter::runMain()
{
    lastError = ScriptError();
    if (!program) {
        lastError.message = QStringLiteral("No script compiled");
        return false;
    }
    if (paused) {
        lastError.message = QStringLiteral("The script is paused");
        return false;
    }
    // Holds the program alive for the whole run even if reset() or compile() replaces d->program
    // meanwhile.
    std::shared_ptr<Program> keep = program;
    // globals are reset in place: a re-entrant run of the same program keeps
    // valid pointers
    for (size_t k = 0; k < keep->globalValues.size(); ++k)
        keep->globalValues[k] = keep->globalInit[k];
    // started and finished are emitted only around the outermost run. finished is emitted even
    // when the run failed.
    const bool outermost = running == 0;
    const bool done = guarded([&] {
        Entry e(*this, keep.get());
        if (outermost)
            emit q->started(); // running from here on
        keep->main->exec(*this);
    });
    if (outermost)
        emit q->finished();
    return done;
}

Value Interpreter::callRoutine(Routine& r, const QVariantList& args, bool* ok)
{
    lastError = ScriptError();
    Value result;
    std::shared_ptr<Program> keep = program;
    const bool outermost = running == 0;
    const bool done = guarded([&] {
        // The count is checked before Entry, so a bad call starts no watchdog and emits no
        // started. With requiredCount 1 and three params, one to three arguments pass and zero or
        // four throw.
        if (args.size() < r.requiredCount || args.size() > qsizetype(r.params.size()))
            throw ScriptError::at(r.line, r.col,
                                  QStringLiteral("Wrong number of arguments for '%1'").arg(r.name));
        Entry e(*this, keep.get(), r.name);
        if (outermost)
            emit q->started();
        std::vector<Value> values;
        // The reserve keeps values from reallocating, so the pointers taken by Value::ref stay
        // valid. By-reference parameters refer to these local copies, and changes are not written
        // back to args.
        values.reserve(size_t(args.size()) * 2);
        ArgBuf buf(size_t(args.size()));
        for (qsizetype k = 0; k < args.size(); ++k) {
            values.push_back(fromVariant(args[k]));
            buf.p[k] = r.params[size_t(k)].byRef ? Value::ref(&values.back()) : values.back();
        }
        result = invoke(r, buf.p, int(args.size()), nullptr);
    });
    if (outermost)
        emit q->finished();
    if (ok)
        *ok = done;
    return result;
}

// Receives one signal of one sender and hands it to the engine. It has no
// moc'd slot: the connection targets the first method index past QObject's,
// which qt_metacall below answers.
class EventRelay : public QObject
{
public:
    EventRelay(ScriptEngine* engine, QObject* sender, const QMetaMethod& signal,
               const QString& routine)
        : QObject(sender), engine(engine), signal(signal), routine(routine)
    {
    }

    // QObject::qt_metacall handles QObject's own methods and shifts id down by their count. A
    // negative id means it was already handled, and id 0 is the method index the connection
    // targets.
    int qt_metacall(QMetaObject::Call call, int id, void** argv) override
    {
        id = QObject::qt_metacall(call, id, argv);
        if (id < 0 || call != QMetaObject::InvokeMetaMethod)
            return id;
        if (id == 0 && engine) {
            // argv[0] is the return slot, so signal arguments start at argv[1]. For clicked(bool),
            // args holds one bool QVariant.
            QVariantList args;
            for (int k = 0; k < signal.parameterCount(); ++k)
                args << QVariant(signal.parameterMetaType(k), argv[k + 1]);
            // parent() is the sender, because the relay was created as the sender's child and is
            // deleted along with it.
            engine->fireEvent(parent(), routine, args);
        }
        return -1;
    }

    // Tracks the engine, so a relay that outlives its engine does nothing when the signal fires.
    QPointer<ScriptEngine> engine;
    QMetaMethod signal;
    QString routine;
};

// A signal containing '(' is normalized and matched exactly, and a bare name is matched without
// regard to case. The first matching signal wins, so a bare overloaded name binds only the first
// overload. Returns false for a null sender, no match or a failed connect.
bool ScriptEngine::bindEvent(QObject* sender, const QByteArray& signal, const QString& routine)
{
    if (!sender)
        return false;
    const QMetaObject* mo = sender->metaObject();
    const bool bySignature = signal.contains('(');
    const QByteArray wanted = bySignature ? QMetaObject::normalizedSignature(signal) : signal;
    for (int k = 0; k < mo->methodCount(); ++k) {
        const QMetaMethod m = mo->method(k);
        if (m.methodType() != QMetaMethod::Signal)
            continue;
        if (bySignature ? m.methodSignature() != wanted
                        : m.name().compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        auto* relay = new EventRelay(this, sender, m, routine);
        if (QMetaObject::connect(sender, k, relay, QObject::staticMetaObject.methodCount(),
                                 Qt::DirectConnection)) {
            // Recorded so that unbindEvents(nullptr) can find this sender again; binding twice
            // records it twice.
            d->relaySenders << sender;
            return true;
        }
        delete relay;
        return false;
    }
    return false;
}

void ScriptEngine::unbindEvents(QObject* sender)
{
    // Deletes only this engine's relays among the sender's children; relays of other engines stay.
    auto drop = [this](QObject* o) {
        for (QObject* c : o->children())
            if (auto* r = dynamic_cast<EventRelay*>(c); r && r->engine == this)
                delete r;
    };
    // Unbinding one sender leaves relaySenders unchanged; only the unbind-all path clears it.
    if (sender) {
        drop(sender);
        return;
    }
    // every sender that holds one of our relays
    QSet<QObject*> senders;
    // Null entries are skipped, and the set drops duplicate senders.
    for (QObject* o : d->relaySenders)
        if (o)
            senders.insert(o);
    for (QObject* o : senders)
        drop(o);
    d->relaySenders.clear();
}

void ScriptEngine::fireEvent(QObject* sender, const QString& routine, const QVariantList& args)
{
    // Looks the routine up in the current program, so a recompile after binding changes what runs.
    const Routine* r = d->program ? d->program->routineIndex.value(routine.toLower()) : nullptr;
    if (!r || !r->defined)
        return; // the script no longer defines it: nothing to run
    QVariantList call = args;
    // A routine with exactly one more parameter than the signal gets the sender first. Signal
    // (int) with routine (s, n) gives (sender, n); extra arguments are dropped from the end, and
    // too few fail in callRoutine.
    if (int(r->params.size()) == args.size() + 1)
        call.prepend(QVariant::fromValue(sender));
    while (call.size() > qsizetype(r->params.size()))
        call.removeLast();
    bool ok = false;
    // Goes through the public callRoutine, so a paused engine refuses the event.
    callRoutine(routine, call, &ok);
    // a halt is what the user asked for (a reset, a closing form): no error
    if (!ok && !d->lastError.halted)
        emit eventFailed(routine, d->lastError.message, d->lastError.line);
}

// ---------------------------------------------------------------------------

ScriptEngine::ScriptEngine(QObject* parent) : QObject(parent), d(new Interpreter(this))
{
    // No statement limit until setStatementLimit is called.
    d->stepLimit = std::numeric_limits<qint64>::max();
}

ScriptEngine::~ScriptEngine()
{
    // Sets the halt bit and ends any pause loop, so a paused run can unwind.
    halt();
}

void ScriptEngine::reset()
{
    // A run in progress keeps the program and registrations it started
    // with (they are shared); only new compiles see the fresh state.
    d->program.reset();
    // New registrations go into a fresh environment; the old objects, functions, classes and
    // constants are gone for later compiles.
    d->env = std::make_shared<Environment>();
    d->breakpointLines.clear();
    d->updateAttention();
    d->lastError = ScriptError();
}

void ScriptEngine::registerObject(const QString& name, QObject* object)
{
    Environment& env = *d->env;
    const QString lower = name.toLower();
    // Names are case-insensitive. Registering again only swaps the object and keeps the first
    // spelling of the name.
    if (HostObject* h = env.objectIndex.value(lower)) {
        h->object = object;
        return;
    }
    env.objects.push_back(HostObject{name, object});
    env.objectIndex.insert(lower, &env.objects.back());
}

void ScriptEngine::registerFunction(const QString& name, const QList<QMetaType>& params,
                                    QMetaType result, Callback fn, int requiredCount)
{
    Environment& env = *d->env;
    // A negative requiredCount makes every parameter required, and larger values are capped: three
    // params with 5 or -1 both give 3. An invalid or Void result marks a procedure.
    HostFunction f{name,
                   params,
                   result,
                   std::move(fn),
                   requiredCount < 0 ? int(params.size()) : qMin(requiredCount, int(params.size())),
                   !result.isValid() || result.id() == QMetaType::Void};
    const QString lower = name.toLower();
    // Replaces the entry in place, so the pointer in functionIndex stays valid.
    if (HostFunction* old = env.functionIndex.value(lower)) {
        *old = std::move(f);
        return;
    }
    env.functions.push_back(std::move(f));
    env.functionIndex.insert(lower, &env.functions.back());
}

void ScriptEngine::registerProcedure(const QString& name, const QList<QMetaType>& params,
                                     Callback fn, int requiredCount)
{
    registerFunction(name, params, QMetaType(), std::move(fn), requiredCount);
}

void ScriptEngine::registerClass(const QString& name, const QMetaObject* metaObject)
{
    d->env->classes.insert(name.toLower(), makeClassRef(name, metaObject));
}

void ScriptEngine::registerConstant(const QString& name, const QVariant& value)
{
    try {
        // A value with no script form is stored as its string text.
        d->env->constants.insert(name.toLower(), fromVariant(value));
    } catch (const ValueError&) {
        d->env->constants.insert(name.toLower(), Value(value.toString()));
    }
}

bool ScriptEngine::compile(const QString& source)
{
    d->lastError = ScriptError();
    try {
        // Compiles against the current environment and boolean-evaluation setting, so both must be
        // set before compile.
        std::shared_ptr<Program> p = compileProgram(source, d->env, d->completeBoolEval);
        p->globalValues = p->globalInit;
        d->program = std::move(p);
        // breakpoints that no longer sit on a statement go
        for (auto it = d->breakpointLines.begin(); it != d->breakpointLines.end();)
            it = isExecutableLine(*it) ? std::next(it) : d->breakpointLines.erase(it);
        d->updateAttention();
        return true;
    } catch (const ScriptError& e) {
        d->lastError = e;
    } catch (const std::bad_alloc&) {
        d->lastError = ScriptError::at(0, 0, QStringLiteral("Out of memory"), true);
    }
    // A failed compile discards the previous program; runs in progress keep their own copy.
    d->program.reset();
    return false;
}

bool ScriptEngine::isCompiled() const
{
    return d->program != nullptr;
}

QString ScriptEngine::source() const
{
    return d->program ? d->program->source : QString();
}

bool ScriptEngine::run()
{
    return d->runMain();
}

bool ScriptEngine::execute(const QString& source)
{
    // Runs only if compiling succeeded.
    return compile(source) && run();
}

bool ScriptEngine::hasRoutine(const QString& name) const
{
    if (!d->program)
        return false;
    const Routine* r = d->program->routineIndex.value(name.toLower());
    // Entries whose defined flag is false count as absent, here and in routineNames.
    return r && r->defined;
}

QStringList ScriptEngine::routineNames() const
{
    QStringList out;
    if (d->program)
        for (const auto& r : d->program->routines)
            if (r->defined)
                out << r->name;
    return out;
}

QVariant ScriptEngine::callRoutine(const QString& name, const QVariantList& args, bool* ok)
{
    // ok stays false for an unknown routine or a paused engine, and lastError explains why.
    if (ok)
        *ok = false;
    Routine* r = d->program ? d->program->routineIndex.value(name.toLower()) : nullptr;
    if (!r || !r->defined) {
        d->lastError =
            ScriptError::at(0, 0, QStringLiteral("Undeclared identifier: '%1'").arg(name));
        return QVariant();
    }
    if (d->paused) {
        d->lastError = ScriptError::at(0, 0, QStringLiteral("The script is paused"));
        return QVariant();
    }
    bool done = false;
    const Value v = d->callRoutine(*r, args, &done);
    if (ok)
        *ok = done;
    if (!done)
        return QVariant();
    // A result with no QVariant form is returned as its text.
    try {
        return toVariant(v);
    } catch (const ValueError&) {
        return QVariant(toText(v));
    }
}

ScriptError ScriptEngine::lastError() const
{
    return d->lastError;
}

QVariant ScriptEngine::globalValue(const QString& name) const
{
    if (!d->program)
        return QVariant();
    auto it = d->program->globalIndex.constFind(name.toLower());
    if (it == d->program->globalIndex.constEnd())
        return QVariant();
    try {
        // Reads the values the last run left behind, or those set through setGlobalValue. The
        // result is invalid when there is no program, the name is unknown or the value cannot
        // convert.
        return toVariant(d->program->globalValues[size_t(it.value())]);
    } catch (const ValueError&) {
        return QVariant();
    }
}

bool ScriptEngine::setGlobalValue(const QString& name, const QVariant& value)
{
    if (!d->program)
        return false;
    auto it = d->program->globalIndex.constFind(name.toLower());
    if (it == d->program->globalIndex.constEnd())
        return false;
    const VarInfo& v = d->program->globals[size_t(it.value())];
    try {
        // The value is coerced to the variable's declared type, and a failed coercion sets
        // lastError.
        d->program->globalValues[size_t(it.value())] = coerce(fromVariant(value), *v.type);
        return true;
    } catch (const ValueError& e) {
        d->lastError = ScriptError::at(0, 0, e.message);
        return false;
    }
}

void ScriptEngine::setCompleteBooleanEval(bool complete)
{
    d->completeBoolEval = complete;
}

void ScriptEngine::setStatementLimit(qint64 limit)
{
    // Zero or a negative limit means no limit.
    d->stepLimit = limit > 0 ? limit : std::numeric_limits<qint64>::max();
}

void ScriptEngine::setTimeLimit(qint64 ms, const QString& owner)
{
    d->watchdog.setTimeLimit(ms, owner);
}

void ScriptEngine::setInputFilter(std::function<bool(QObject*)> accepts)
{
    d->watchdog.setInputFilter(std::move(accepts));
}

void ScriptEngine::setSizeLimit(qint64 maxElements)
{
    // Capped at 2^40 elements, which is also the value used for zero or a negative limit: 5e12
    // gives 1099511627776.
    d->sizeLimit = maxElements > 0 ? qMin<qint64>(maxElements, 1LL << 40) : 1LL << 40;
}

// ---- debugger ----

ScriptEngine::State ScriptEngine::state() const
{
    // Paused is tested first because a paused script is also running.
    if (d->paused)
        return State::Paused;
    return d->running ? State::Running : State::Idle;
}

QList<int> ScriptEngine::executableLines() const
{
    QList<int> out;
    if (d->program)
        for (size_t k = 0; k < d->program->executable.size(); ++k)
            if (d->program->executable[k])
                out << int(k);
    return out;
}

bool ScriptEngine::isExecutableLine(int line) const
{
    return d->program && line > 0 && size_t(line) < d->program->executable.size() &&
           d->program->executable[size_t(line)];
}

bool ScriptEngine::setBreakpoint(int line, bool enabled)
{
    // Removing always succeeds, even for a line with no breakpoint; adding is refused on lines
    // with no statement.
    if (!enabled) {
        d->breakpointLines.remove(line);
        d->updateAttention();
        return true;
    }
    if (!isExecutableLine(line))
        return false;
    d->breakpointLines.insert(line);
    d->updateAttention();
    return true;
}

bool ScriptEngine::toggleBreakpoint(int line)
{
    return setBreakpoint(line, !d->breakpointLines.contains(line));
}

QList<int> ScriptEngine::breakpoints() const
{
    QList<int> out(d->breakpointLines.begin(), d->breakpointLines.end());
    // Sorted ascending, since breakpointLines keeps no order.
    std::sort(out.begin(), out.end());
    return out;
}

void ScriptEngine::clearBreakpoints()
{
    d->breakpointLines.clear();
    d->updateAttention();
}

void ScriptEngine::resume(DebugCommand command, int line)
{
    // Without a pause, step commands become TraceInto, so the next run stops at its first
    // statement. Run and RunToLine are kept as given.
    if (!d->paused && command != DebugCommand::Run && command != DebugCommand::RunToLine)
        command = DebugCommand::TraceInto; // not running: stop at the first statement
    d->mode = command;
    d->targetLine = line;
    // The paused frame's depth and line are recorded, or 0 when not paused.
    d->stepDepth = d->paused && d->pausedFrame ? d->pausedFrame->depth : 0;
    d->stepLine = d->paused ? d->pausedLine : 0;
    // Run drops stepping and every other command requests it; the pause loop is quit only if the
    // script is paused.
    if (command == DebugCommand::Run)
        d->attention.fetch_and(~Interpreter::StepBit);
    else
        d->attention.fetch_or(Interpreter::StepBit);
    if (d->paused) {
        d->resumeRequested = true;
        if (d->pauseLoop)
            d->pauseLoop->quit();
    }
}

void ScriptEngine::pause()
{
    // Only posts a request bit; nothing stops inside this call.
    d->attention.fetch_or(Interpreter::PauseBit);
}

void ScriptEngine::halt()
{
    d->attention.fetch_or(Interpreter::HaltBit);
    // The halt bit is atomic and is set from any thread. Quitting pauseLoop is queued to the
    // engine's thread when halt() is called from another thread.
    if (QThread::currentThread() == thread()) {
        if (d->pauseLoop)
            d->pauseLoop->quit();
    } else {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (d->pauseLoop)
                    d->pauseLoop->quit();
            },
            Qt::QueuedConnection);
    }
}

int ScriptEngine::currentLine() const
{
    if (d->paused)
        return d->pausedLine;
    return d->running && d->frame ? d->frame->line : 0;
}

QList<StackEntry> ScriptEngine::callStack() const
{
    QList<StackEntry> out;
    if (!d->running)
        return out;
    for (const Frame* f = d->frame; f; f = f->parent) {
        out << StackEntry{f->routine ? f->routine->name : QString(), f->line};
        // mainFrame links to the frames of outer runs, so the walk stops at this run's own top
        // frame.
        if (!f->routine && f->depth == 0)
            break; // the main frame of this run; older runs are not this script's stack
    }
    return out;
}

Evaluation ScriptEngine::evaluate(const QString& expression, EvalMode mode)
{
    Evaluation ev;
    if (!d->program) {
        ev.error = QStringLiteral("No script compiled");
        return ev;
    }
    std::shared_ptr<Program> keep = d->program;
    // locals only when the paused frame belongs to this program (a nested
    // run of another program may have replaced it since)
    const bool inFrame = d->paused && d->pausedFrame && d->prog == keep.get();
    const Routine* r = inFrame ? d->pausedFrame->routine : nullptr;
    ExprPtr e;
    try {
        e = compileExpression(expression, *keep, r, d->completeBoolEval);
    } catch (const ScriptError& err) {
        ev.error = err.message;
        return ev;
    }
    // lastError and the evaluation flags are restored afterwards, so an evaluation, nested or
    // failing, leaves the script's own error and settings as they were.
    const ScriptError saved = d->lastError;
    const bool wasEvaluating = d->evaluating;
    const bool hadNoCalls = d->noCalls;
    d->evaluating = true;
    // NoCalls is combined with OR, so a nested evaluation cannot lift an outer evaluation's ban on
    // calls.
    d->noCalls = hadNoCalls || mode == EvalMode::NoCalls;
    Value v;
    const bool ok = d->guarded([&] {
        if (inFrame) {
            v = e->eval(*d); // the paused frame is the current one
        } else {
            Entry entry(*d, keep.get());
            v = e->eval(*d);
        }
    });
    d->evaluating = wasEvaluating;
    d->noCalls = hadNoCalls;
    if (!ok) {
        ev.error = d->lastError.message;
        d->lastError = saved;
        return ev;
    }
    ev.ok = true;
    try {
        ev.value = toVariant(v);
    } catch (const ValueError&) {
        ev.value = toText(v);
    }
    ev.display = toText(v);
    const TypeInfo* t = e->declaredType();
    // A declared byte type is reported as "byte", which the runtime value alone would not show.
    ev.typeName = t && t->kind == TypeInfo::Byte ? QStringLiteral("byte") : watchTypeName(v);
    return ev;
}

} // namespace kjx::script
