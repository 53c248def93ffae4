// Execution of the compiled tree.

#include "ScriptAst.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QThread>

#include <cmath>
#include <limits>

namespace kjx::script {

namespace {

// checkStack refuses any call made once this many script calls are active, however little native
// stack they use.
constexpr int kMaxDepth = 5000;
// checkStack measures native stack use as stackBase minus the address of a local, so the 2 MiB
// budget is counted only for a stack that grows toward lower addresses.
constexpr std::ptrdiff_t kStackBudget = 2 * 1024 * 1024;

// The sum is taken in unsigned 64-bit arithmetic so that overflow wraps around instead of being
// undefined signed overflow; e.g. wrapAdd(INT64_MAX, 1) gives INT64_MIN. wrapSub and wrapMul do
// the same.
inline qint64 wrapAdd(qint64 a, qint64 b)
{
    return qint64(quint64(a) + quint64(b));
}
inline qint64 wrapSub(qint64 a, qint64 b)
{
    return qint64(quint64(a) - quint64(b));
}
inline qint64 wrapMul(qint64 a, qint64 b)
{
    return qint64(quint64(a) * quint64(b));
}

// Follows exactly one Ref hop (a by-reference argument points at the caller's storage), so arith
// sees the stored value; any other value is returned as it is.
const Value& deref(const Value& v)
{
    return v.type() == VType::Ref ? *v.target() : v;
}

bool isNullish(const Value& v)
{
    return v.type() == VType::Null;
}

} // namespace

// The name is lowercased before lookup, so "EDivByZero" and "edivbyzero" both match the fixed set.
bool isExceptionClass(const QString& name)
{
    static const QSet<QString> known = {
        QStringLiteral("exception"),        QStringLiteral("eabort"),
        QStringLiteral("econverterror"),    QStringLiteral("edivbyzero"),
        QStringLiteral("ezerodivide"),      QStringLiteral("erangeerror"),
        QStringLiteral("eintoverflow"),     QStringLiteral("einvalidop"),
        QStringLiteral("evarianterror"),    QStringLiteral("estackoverflow"),
        QStringLiteral("eaccessviolation"), QStringLiteral("einvalidcast"),
        QStringLiteral("eoutofmemory"),     QStringLiteral("escripterror"),
        QStringLiteral("edatabaseerror"),   QStringLiteral("einvalidargument"),
    };
    return known.contains(name.toLower());
}

// A handler for Exception catches every class; any other handler catches only the exact class
// name, ignoring case. No class hierarchy is consulted, so a thrown EDivByZero is not caught by an
// ERangeError handler.
bool exceptionMatches(const QString& thrown, const QString& handler)
{
    return handler.compare(QLatin1String("Exception"), Qt::CaseInsensitive) == 0 ||
           handler.compare(thrown, Qt::CaseInsensitive) == 0;
}

// Copy-on-write for arrays: when the ArrayData has more than one holder, v is rebound to a fresh
// copy of the items, low bound and element type before anything writes through it, so the other
// holders keep the old contents. The copy is counted against the size budget first. Unshared
// arrays and non-arrays are left alone.
void detach(Exec& ex, const Node* at, Value& v)
{
    if (v.type() == VType::Array && v.array()->refs > 1) {
        const ArrayData* src = v.array();
        ex.checkSize(at, qint64(src->items.size()));
        auto* copy = new ArrayData;
        copy->items = src->items;
        copy->low = src->low;
        copy->element = src->element;
        v = Value(copy, VType::Array);
    }
}

// Assignment to typed storage; the common exact matches skip coerce().
static inline void store(Value& dst, Value&& v, const TypeInfo& t)
{
    // Variant storage takes any value as it is, and Int or String storage takes an exact match by
    // move; every other case, such as a Double stored into an Int slot, goes through coerce(v, t).
    switch (t.kind) {
    case TypeInfo::Variant:
        dst = std::move(v);
        return;
    case TypeInfo::Int:
        if (v.isInt()) {
            dst = std::move(v);
            return;
        }
        break;
    case TypeInfo::String:
        if (v.isString()) {
            dst = std::move(v);
            return;
        }
        break;
    default:
        break;
    }
    dst = coerce(v, t);
}

// ---- interpreter services ----

void Interpreter::fail(const Node* at, const QString& message, const QString& className) const
{
    // With no node given, the error is placed at the node now running; with neither, line and col
    // are 0. The thrown ScriptThrow carries an exception object built from className and message,
    // so a script's try/except can catch it.
    const Node* pos = at ? at : current;
    throw ScriptThrow{makeException(className, message), pos ? pos->line : 0, pos ? pos->col : 0};
}

void Interpreter::rethrowValueError(const Node* at, const ValueError& e) const
{
    // Turns a ValueError from a value conversion into a script exception with the same message and
    // class.
    fail(at, e.message, e.className);
}

void Interpreter::checkStack(const Node* at)
{
    // The address of this local marks how far the native stack has grown at this call.
    const char probe = 0;
    // Two limits apply: the script call depth, and the native stack used since stackBase; a null
    // stackBase turns the second off.
    if (depth >= kMaxDepth || (stackBase && stackBase - &probe > kStackBudget))
        fail(at, QStringLiteral("Stack overflow"), QStringLiteral("EStackOverflow"));
}

void Interpreter::checkSize(const Node* at, qint64 n, qint64 added)
{
    // The budget bounds what a run may build in all (many large strings or
    // array copies), beside the size of any single one.
    allocated += added < 0 ? n : added;
    // A single item over sizeLimit, a negative size (such as SetLength(a, -1)), or a running total
    // above 256 times sizeLimit all fail. A negative added counts the whole n; AppendStmt passes
    // only the appended length, so appending 10 characters to 1000 tests 1010 against the item
    // limit but adds 10 to the total.
    if (n > sizeLimit || n < 0 || allocated > sizeLimit * 256)
        fail(at, QStringLiteral("Out of memory"), QStringLiteral("EOutOfMemory"));
}

Value Interpreter::invoke(const Routine& r, Value* args, int argc, const Node* at)
{
    // Both checks run before any frame is built, so a refused or too-deep call leaves frame,
    // locals and depth as they were.
    checkCallAllowed(at);
    checkStack(at);
    // A routine declared forward that never got a body fails only when it is called, with a
    // message naming it.
    if (!r.body)
        fail(at, QStringLiteral("Unsatisfied forward declaration: '%1'").arg(r.name));
    // Slot values for up to 8 slots sit in an inline array on the native stack; larger routines
    // get a heap array that is freed when heap goes out of scope.
    const int n = r.slotCount;
    Value inl[8];
    std::unique_ptr<Value[]> heap;
    Value* vars = inl;
    if (n > 8) {
        heap.reset(new Value[size_t(n)]);
        vars = heap.get();
    }
    const int np = int(r.params.size());
    // A by-ref parameter receives the Ref itself so that writes reach the caller; a by-value one
    // is converted to the declared type by store. A missing trailing argument takes the
    // parameter's default expression, evaluated while frame and locals still belong to the caller.
    for (int k = 0; k < np; ++k) {
        const Param& prm = r.params[size_t(k)];
        if (k < argc) {
            if (prm.byRef)
                vars[k] = std::move(args[k]);
            else
                store(vars[k], std::move(args[k]), *prm.type);
        } else
            vars[k] = prm.defaultValue->eval(*this);
    }
    // Slots after the parameters start from copies of initialSlots, so each call gets fresh locals
    // and a fresh result slot.
    for (int k = np; k < n; ++k)
        vars[k] = r.initialSlots[size_t(k)];

    // The frame lives on the native stack for the call's duration and links to the caller's frame
    // through parent.
    Frame f;
    f.routine = &r;
    f.vars = vars;
    f.parent = frame;
    f.line = r.line;
    f.depth = depth + 1;
    // Restore puts back the caller's frame, locals and depth when invoke is left, both on return
    // and when an exception unwinds through it.
    struct Restore
    {
        Interpreter& ex;
        Frame* frame;
        Value* locals;
        ~Restore()
        {
            ex.frame = frame;
            ex.locals = locals;
            --ex.depth;
        }
    } restore{*this, frame, locals};
    // The switch to the new frame happens only after every argument and default is in place.
    frame = &f;
    locals = vars;
    ++depth;
    r.body->exec(*this);
    // The Flow returned by the body is not used: a function's result is whatever its result slot
    // holds, moved out because vars dies with the call; a procedure returns an empty Value.
    if (r.isFunction)
        return std::move(vars[r.resultSlot]);
    return Value();
}

void Interpreter::updateAttention()
{
    // Rebuilds the per-line table that breaksAt reads: an entry is 1 for each breakpoint line, and
    // the table is one longer than the largest line. Negative lines are skipped. E.g. breakpoints
    // {3, 10} give 11 entries with 3 and 10 set.
    breakFlags.clear();
    for (int line : std::as_const(breakpointLines)) {
        if (line < 0)
            continue;
        if (size_t(line) >= breakFlags.size())
            breakFlags.resize(size_t(line) + 1, 0);
        breakFlags[size_t(line)] = 1;
    }
}

void Interpreter::slowStep(const Stmt* s)
{
    // Past stepLimit the run is halted with a message; TryFinally passes a HaltSignal straight
    // through without running its finally part.
    if (steps > stepLimit)
        throw HaltSignal{QStringLiteral("Statement limit exceeded"), s->line, s->col};
    // Between watchdog visits only this counter comparison is paid; watch moves nextCheck on.
    if (steps > nextCheck)
        watch(s);
    // attention is loaded once, atomically, so a halt, pause or step request set from elsewhere is
    // acted on at the next statement.
    const int a = attention.load();
    if (a & HaltBit)
        throw HaltSignal{QString(), s->line, s->col};
    // A pause needs this thread to be the engine object's thread and an application to exist.
    // While evaluating, or when either condition fails, only the halt and the limits above apply.
    if (evaluating || !QCoreApplication::instance() || QThread::currentThread() != q->thread())
        return;
    bool stop = false;
    if (a & PauseBit) {
        stop = true;
    } else if (a & StepBit) {
        // stepDepth and stepLine record where the step command was given. TraceInto stops at any
        // new line or depth, which includes entering a callee; StepOver runs through deeper calls
        // and stops at a new line on the same level or on return; RunUntilReturn stops once depth
        // drops below the start; RunToLine stops at targetLine at any depth.
        switch (mode) {
        case ScriptEngine::DebugCommand::TraceInto:
            stop = depth != stepDepth || s->line != stepLine;
            break;
        case ScriptEngine::DebugCommand::StepOver:
            stop = depth < stepDepth || (depth == stepDepth && s->line != stepLine);
            break;
        case ScriptEngine::DebugCommand::RunUntilReturn:
            stop = depth < stepDepth;
            break;
        case ScriptEngine::DebugCommand::RunToLine:
            stop = s->line == targetLine;
            break;
        case ScriptEngine::DebugCommand::Run:
            break;
        }
    }
    // several statements on one line stop once, when the line is entered
    if (!stop && breaksAt(s->line) && frame->prevLine != s->line)
        stop = true;
    if (stop)
        doPause(s);
}

void Interpreter::watch(const Stmt* s)
{
    // The next watchdog visit is kCheckEvery statements on, clamped to stepLimit so that the limit
    // is still hit exactly; subtracting first keeps steps + kCheckEvery from overflowing. E.g.
    // steps 100, limit 150, kCheckEvery 1000 gives nextCheck 150.
    nextCheck =
        stepLimit - steps > Watchdog::kCheckEvery ? steps + Watchdog::kCheckEvery : stepLimit;
    // Whatever the watchdog measures, going over its limit halts the run with the watchdog's own
    // text.
    if (watchdog.overLimit())
        throw HaltSignal{watchdog.stopText(), s->line, s->col};
    // Events are pumped only at the outer level: never while evaluating, nor inside the pause
    // loop, which already runs events.
    if (!evaluating && !paused)
        watchdog.pumpIfDue();
}

void Interpreter::doPause(const Stmt* s)
{
    // Pause and step bits are cleared before waiting, so the statement that runs after resuming
    // does not stop again at once; a new step command sets mode afresh.
    attention.fetch_and(~(PauseBit | StepBit));
    mode = ScriptEngine::DebugCommand::Run;
    paused = true;
    resumeRequested = false;
    // pausedFrame and pausedLine let the debugger inspect the paused frame while the loop runs.
    pausedFrame = frame;
    pausedLine = s->line;
    // The UI keeps running while the script waits here: the debugger's
    // commands arrive as ordinary events and end this loop.
    QEventLoop loop;
    // pauseLoop is published before the signal, so a handler can quit it. Testing resumeRequested
    // and HaltBit after the emit catches a resume or halt issued during the signal, which would
    // otherwise leave exec waiting for a quit that has already come.
    pauseLoop = &loop;
    emit q->paused(s->line);
    if (!resumeRequested && !(attention.load() & HaltBit))
        loop.exec();
    pauseLoop = nullptr;
    paused = false;
    pausedFrame = nullptr;
    emit q->resumed();
    // A halt requested while paused ends the run at this statement.
    if (attention.load() & HaltBit)
        throw HaltSignal{QString(), s->line, s->col};
}

// ---- expressions ----

void Expr::assign(Exec& ex, Value) const
{
    // Expressions that are not storage keep this default, so assigning to one raises a script
    // exception.
    ex.fail(this, QStringLiteral("Left side cannot be assigned to"));
}

Value LocalVar::eval(Exec& ex) const
{
    // The slot index is relative to the current frame's locals, so the value comes from whichever
    // routine call is active.
    return ex.locals[slot];
}

Value* LocalVar::ref(Exec& ex) const
{
    return &ex.locals[slot];
}

void LocalVar::assign(Exec& ex, Value v) const
{
    store(ex.locals[slot], std::move(v), *type);
}

// The slot of a by-ref parameter holds a Ref, so reads and writes go through to the caller's
// storage; store still converts to the declared type.
Value LocalRefVar::eval(Exec& ex) const
{
    return *ex.locals[slot].target();
}

Value* LocalRefVar::ref(Exec& ex) const
{
    return ex.locals[slot].target();
}

void LocalRefVar::assign(Exec& ex, Value v) const
{
    store(*ex.locals[slot].target(), std::move(v), *type);
}

Value GlobalVar::eval(Exec& ex) const
{
    return ex.globals[slot];
}

Value* GlobalVar::ref(Exec& ex) const
{
    return &ex.globals[slot];
}

void GlobalVar::assign(Exec& ex, Value v) const
{
    store(ex.globals[slot], std::move(v), *type);
}

Value HostObjectExpr::eval(Exec&) const
{
    return makeHostObject(host->object.data());
}

// This general operator path follows a fixed order: comparisons are tested first, so Null goes to
// equalValues and compareValues and still yields a Bool; after that, any Null operand makes the
// result Null.
Value arith(Exec& ex, const Node* at, Op op, const Value& a0, const Value& b0)
{
    const Value& a = deref(a0);
    const Value& b = deref(b0);
    switch (op) {
    case Op::Eq:
        return Value(equalValues(a, b));
    case Op::Ne:
        return Value(!equalValues(a, b));
    case Op::Lt:
        return Value(compareValues(a, b) < 0);
    case Op::Gt:
        return Value(compareValues(a, b) > 0);
    case Op::Le:
        return Value(compareValues(a, b) <= 0);
    case Op::Ge:
        return Value(compareValues(a, b) >= 0);
    default:
        break;
    }
    if (isNullish(a) || isNullish(b))
        return Value::null();
    const VType ta = a.type(), tb = b.type();
    // String plus String is length-checked before concatenating; String plus Empty returns the
    // string unchanged, so an unassigned variant acts as ''.
    if (op == Op::Add && ta == VType::String && tb == VType::String) {
        ex.checkSize(at, qint64(a.s().size()) + b.s().size());
        return Value(a.s() + b.s());
    }
    if (op == Op::Add && ((ta == VType::String && tb == VType::Empty) ||
                          (ta == VType::Empty && tb == VType::String)))
        return ta == VType::String ? a : b;
    // Two Bools give logical results; otherwise both sides become integers and are combined
    // bitwise, e.g. 6 and 3 gives 2.
    if (op == Op::And || op == Op::Or || op == Op::Xor) {
        if (ta == VType::Bool && tb == VType::Bool) {
            if (op == Op::And)
                return Value(a.b() && b.b());
            if (op == Op::Or)
                return Value(a.b() || b.b());
            return Value(a.b() != b.b());
        }
        const qint64 x = toInt(a), y = toInt(b);
        return Value(op == Op::And ? (x & y) : op == Op::Or ? (x | y) : (x ^ y));
    }
    if (op == Op::Shl || op == Op::Shr) {
        // The shift count is masked to 0..63, so 1 shl 65 gives 2 rather than undefined behaviour;
        // shr works on the unsigned value, so -1 shr 60 gives 15.
        const quint64 x = quint64(toInt(a));
        const int n = int(toInt(b) & 63);
        return Value(qint64(op == Op::Shl ? (x << n) : (x >> n)));
    }
    // div and mod truncate toward zero: -7 div 2 is -3 and -7 mod 2 is -1. A divisor of -1 is
    // handled apart, because INT64_MIN / -1 overflows; the wrapped negation returns INT64_MIN
    // instead.
    if (op == Op::IDiv || op == Op::Mod) {
        const qint64 x = toInt(a), y = toInt(b);
        if (y == 0)
            ex.fail(at, QStringLiteral("Division by zero"), QStringLiteral("EDivByZero"));
        if (y == -1)
            return Value(op == Op::IDiv ? wrapSub(0, x) : qint64(0));
        return Value(op == Op::IDiv ? x / y : x % y);
    }
    // numbers, with strings converted as Delphi variants convert them
    auto numeric = [](const Value& v) {
        // The operands are converted as follows: True becomes -1 and False 0, Empty becomes 0,
        // strings are parsed as numbers, and any other type fails with EVariantError.
        if (v.isInt() || v.type() == VType::Double || v.type() == VType::DateTime)
            return v;
        if (v.type() == VType::Bool)
            return Value(qint64(v.b() ? -1 : 0));
        if (v.type() == VType::Empty)
            return Value(qint64(0));
        if (v.isString()) {
            Value n;
            if (parseNumber(v.s(), &n))
                return n;
            throw ValueError{QStringLiteral("Could not convert variant of type (String) into "
                                            "type (Double)")};
        }
        throw ValueError{QStringLiteral("Invalid variant operation"),
                         QStringLiteral("EVariantError")};
    };
    const Value x = numeric(a), y = numeric(b);
    // The / operator always yields a Double, so 7 / 2 gives 3.5. The divisor is tested after
    // conversion, so a '0' string also raises EZeroDivide.
    if (op == Op::FDiv) {
        const double d = toDouble(y);
        if (d == 0.0)
            ex.fail(at, QStringLiteral("Floating point division by zero"),
                    QStringLiteral("EZeroDivide"));
        return Value(toDouble(x) / d);
    }
    // Only Int with Int stays integer and wraps; a Double or DateTime on either side moves the
    // operation to doubles.
    if (x.isInt() && y.isInt()) {
        switch (op) {
        case Op::Add:
            return Value(wrapAdd(x.i(), y.i()));
        case Op::Sub:
            return Value(wrapSub(x.i(), y.i()));
        case Op::Mul:
            return Value(wrapMul(x.i(), y.i()));
        default:
            break;
        }
    }
    const double dx = toDouble(x), dy = toDouble(y);
    double r = 0;
    switch (op) {
    case Op::Add:
        r = dx + dy;
        break;
    case Op::Sub:
        r = dx - dy;
        break;
    case Op::Mul:
        r = dx * dy;
        break;
    // ex.fail throws, so r is never used for an operator that is not handled here.
    default:
        ex.fail(at, QStringLiteral("Invalid operation"));
    }
    // A sum with exactly one DateTime operand, or a DateTime minus a number, stays a DateTime;
    // DateTime minus DateTime, or two DateTimes added, gives a plain Double.
    const bool dtx = x.type() == VType::DateTime, dty = y.type() == VType::DateTime;
    if ((op == Op::Add && (dtx != dty)) || (op == Op::Sub && dtx && !dty))
        return Value::dateTime(r);
    return Value(r);
}

// Negation wraps ints, so -INT64_MIN stays INT64_MIN, and it leaves Null as Null. A numeric string
// keeps its kind ('5' gives integer -5). Not is logical on a Bool and otherwise a bitwise
// complement, e.g. not 5 gives -6. Any other unary op turns non-numbers into a Double.
Value Unary::eval(Exec& ex) const
{
    const Value v = e->eval(ex);
    switch (op) {
    case Op::Neg:
        if (v.isInt())
            return Value(wrapSub(0, v.i()));
        if (v.type() == VType::Double)
            return Value(-v.d());
        if (v.type() == VType::Null)
            return v;
        {
            Value n;
            if (v.isString() && parseNumber(v.s(), &n))
                return n.isInt() ? Value(wrapSub(0, n.i())) : Value(-n.d());
        }
        return Value(-toDouble(v));
    case Op::Not:
        if (v.type() == VType::Bool)
            return Value(!v.b());
        if (v.type() == VType::Null)
            return v;
        return Value(~toInt(v));
    default:
        if (!v.isNumber())
            return Value(toDouble(v));
        return v;
    }
}

Value Binary::eval(Exec& ex) const
{
    // Short-circuiting happens only when the left side is a Bool: False and X returns False, and
    // True or X returns True, without evaluating X. When the left side is not a Bool, the right
    // side is always evaluated and the two are combined by arith.
    if (shortCircuit && (op == Op::And || op == Op::Or)) {
        Value a = l->eval(ex);
        if (a.type() == VType::Bool) {
            if (op == Op::And ? !a.b() : a.b())
                return a;
            Value b = r->eval(ex);
            if (b.type() == VType::Bool)
                return b;
            return arith(ex, this, op, a, b);
        }
        return arith(ex, this, op, a, r->eval(ex));
    }
    const Value a = l->eval(ex);
    const Value b = r->eval(ex);
    // The Int fast path skips arith's dispatch. div and mod are done here only for a positive
    // divisor; a zero or negative divisor goes to arith for its error and for the -1 case.
    if (a.isInt() && b.isInt()) {
        const qint64 x = a.i(), y = b.i();
        switch (op) {
        case Op::Add:
            return Value(wrapAdd(x, y));
        case Op::Sub:
            return Value(wrapSub(x, y));
        case Op::Mul:
            return Value(wrapMul(x, y));
        case Op::Lt:
            return Value(x < y);
        case Op::Le:
            return Value(x <= y);
        case Op::Gt:
            return Value(x > y);
        case Op::Ge:
            return Value(x >= y);
        case Op::Eq:
            return Value(x == y);
        case Op::Ne:
            return Value(x != y);
        case Op::Mod:
            if (y > 0)
                return Value(x % y);
            break;
        case Op::IDiv:
            if (y > 0)
                return Value(x / y);
            break;
        default:
            break;
        }
    }
    return arith(ex, this, op, a, b);
}

bool SetLiteral::isConstant() const
{
    // The set is constant only if every bound of every element is.
    for (const SetElement& e : items)
        if (!e.lo->isConstant() || (e.hi && !e.hi->isConstant()))
            return false;
    return true;
}

// A set is a flat array holding every member, with each range expanded. Character ranges use the
// first UTF-16 unit of each bound, so 'a'..'c' gives 'a','b','c'; an empty string bound counts as
// 0. A range with hi below lo adds nothing.
Value SetLiteral::eval(Exec& ex) const
{
    Value out = makeArray(0, 0, nullptr);
    auto& v = out.array()->items;
    for (const SetElement& e : items) {
        Value lo = e.lo->eval(ex);
        if (!e.hi) {
            v.push_back(std::move(lo));
            continue;
        }
        const Value hi = e.hi->eval(ex);
        const bool chars = lo.isString() && hi.isString();
        const qint64 a = chars ? (lo.s().isEmpty() ? 0 : lo.s().at(0).unicode()) : toInt(lo);
        const qint64 b = chars ? (hi.s().isEmpty() ? 0 : hi.s().at(0).unicode()) : toInt(hi);
        // The size is checked before expanding, so a range like 1..10000000000 fails instead of
        // allocating.
        if (b >= a)
            ex.checkSize(this, qint64(v.size()) + (b - a) + 1);
        for (qint64 k = a; k <= b; ++k)
            v.push_back(chars ? Value(QString(QChar(char16_t(k)))) : Value(k));
    }
    return out;
}

static bool inElement(const Value& x, const Value& lo, const Value* hi)
{
    // A single value matches by equality, and a range matches inclusively at both ends.
    if (!hi)
        return equalValues(x, lo);
    return compareValues(x, lo) >= 0 && compareValues(x, *hi) <= 0;
}

Value InExpr::eval(Exec& ex) const
{
    const Value x = value->eval(ex);
    // For a literal set, x is compared with the bounds directly, without expanding ranges, and the
    // scan stops at the first hit; so 5 in [1..1000000] costs two comparisons, and later bounds
    // are not evaluated.
    if (auto* lit = dynamic_cast<const SetLiteral*>(set.get())) {
        for (const SetElement& e : lit->items) {
            const Value lo = e.lo->eval(ex);
            if (e.hi) {
                const Value hi = e.hi->eval(ex);
                if (inElement(x, lo, &hi))
                    return Value(true);
            } else if (inElement(x, lo, nullptr)) {
                return Value(true);
            }
        }
        return Value(false);
    }
    // Any other set must evaluate to an array, and it is scanned linearly with equalValues.
    const Value s = set->eval(ex);
    if (s.type() != VType::Array)
        ex.fail(this, QStringLiteral("Set type expected"));
    for (const Value& e : s.array()->items)
        if (equalValues(x, e))
            return Value(true);
    return Value(false);
}

Value CallScript::eval(Exec& ex) const
{
    const Routine& r = *routine;
    const size_t n = args.size();
    ArgBuf buf(n);
    std::vector<Value> temps; // var arguments without storage of their own
    for (size_t k = 0; k < n; ++k) {
        // Arguments beyond the routine's parameter count are passed by value.
        if (k < r.params.size() && r.params[k].byRef) {
            // Array elements and properties go by copy-in/copy-out: the
            // callee may resize the array under a pointer to its element.
            if (args[k]->isVariable()) {
                buf.p[k] = Value::ref(args[k]->ref(ex));
                continue;
            }
            // buf holds pointers into temps, so temps must never reallocate; reserving n, the most
            // it can hold, before the first push keeps those pointers valid.
            if (temps.empty())
                temps.reserve(n);
            temps.push_back(args[k]->eval(ex));
            buf.p[k] = Value::ref(&temps.back());
        } else {
            buf.p[k] = args[k]->eval(ex);
        }
    }
    Value result = ex.invoke(r, buf.p, int(n), this);
    // After the call, each temporary is written back through its argument's own assign. Temps
    // appear in buf in the order they were pushed, so one index t walks both. If invoke throws, no
    // write-back happens.
    if (!temps.empty()) {
        size_t t = 0;
        for (size_t k = 0; k < n; ++k)
            if (buf.p[k].type() == VType::Ref && buf.p[k].target() == &temps[t]) {
                args[k]->assign(ex, temps[t]);
                if (++t == temps.size())
                    break;
            }
    }
    return result;
}

Value CallHost::eval(Exec& ex) const
{
    ArgBuf buf(args.size());
    // Host functions always receive arguments by value, evaluated left to right.
    for (size_t k = 0; k < args.size(); ++k)
        buf.p[k] = args[k]->eval(ex);
    return ex.callHost(this, *fn, buf.p, int(args.size()));
}

bool CallBuiltin::isConstant() const
{
    if (!fn->pure)
        return false;
    for (const ExprPtr& a : args)
        if (!a->isConstant())
            return false;
    return true;
}

Value CallBuiltin::eval(Exec& ex) const
{
    ex.checkCallAllowed(this);
    ArgBuf buf(args.size());
    for (size_t k = 0; k < args.size(); ++k)
        buf.p[k] = args[k]->eval(ex);
    // The builtin receives the interpreter along with the argument values.
    return fn->fn(ex, buf.p, int(args.size()));
}

static qint64 arrayIndex(Exec& ex, const Node* at, const ArrayData* a, const Value& idx)
{
    // The script index is turned into a 0-based position using the array's low bound: in an array
    // with low 5 and three items, index 6 maps to 1, and anything outside 5..7 raises ERangeError.
    const qint64 i = toInt(idx);
    const qint64 k = i - a->low;
    if (i < a->low || k >= qint64(a->items.size()))
        ex.fail(at, QStringLiteral("Range check error"), QStringLiteral("ERangeError"));
    return k;
}

static qsizetype stringIndex(Exec& ex, const Node* at, const QString& s, const Value& idx)
{
    const qint64 i = toInt(idx);
    // Strings are 1-based: 'abc'[1] is 'a', and 0 or an index past the length raises ERangeError.
    if (i < 1 || i > s.size())
        ex.fail(at, QStringLiteral("Range check error"), QStringLiteral("ERangeError"));
    return qsizetype(i - 1);
}

Value IndexExpr::eval(Exec& ex) const
{
    const Value b = base->eval(ex);
    const Value idx = index->eval(ex);
    if (b.type() == VType::Array)
        return b.array()->items[size_t(arrayIndex(ex, this, b.array(), idx))];
    // Indexing a string yields a one-character string.
    if (b.isString())
        return Value(QString(b.s().at(stringIndex(ex, this, b.s(), idx))));
    // ex.fail throws, so the function does not fall off its end.
    ex.fail(this, QStringLiteral("Array type required"));
}

// Indexes are evaluated before the storage is looked up: evaluating one may
// run a routine that resizes the very array.
Value* IndexExpr::ref(Exec& ex) const
{
    const Value idx = index->eval(ex);
    Value* b = base->ref(ex);
    // A null result means the base has no storage of its own; IndexExpr::assign then works on a
    // copy. detach comes before taking the pointer, so the write lands in an unshared array.
    if (!b || b->type() != VType::Array)
        return nullptr;
    detach(ex, this, *b);
    return &b->array()->items[size_t(arrayIndex(ex, this, b->array(), idx))];
}

void IndexExpr::assign(Exec& ex, Value v) const
{
    const Value idx = index->eval(ex);
    Value* b = base->ref(ex);
    Value local;
    // The local copy stands in for storage that the base cannot hand out.
    if (!b) {
        // an indexed property or a with-member: change a copy, write it back
        local = base->eval(ex);
        b = &local;
    }
    if (b->type() == VType::Array) {
        detach(ex, this, *b);
        ArrayData* a = b->array();
        Value& slot = a->items[size_t(arrayIndex(ex, this, a, idx))];
        // An array with an element type converts the value to it; an untyped array takes the value
        // as it is.
        slot = a->element ? coerce(v, *a->element) : std::move(v);
    } else if (b->isString()) {
        const qsizetype k = stringIndex(ex, this, b->s(), idx);
        const QString c = toText(v);
        // Storing into a string position needs exactly one character, after conversion to text.
        if (c.size() != 1)
            ex.fail(this, QStringLiteral("Incompatible types: Char expected"));
        b->s()[k] = c.at(0);
    } else {
        ex.fail(this, QStringLiteral("Array type required"));
    }
    // When a copy was changed, it is stored back through the base's own assign, so an indexed
    // property receives the whole new value.
    if (b == &local)
        base->assign(ex, local);
}

Value MemberExpr::eval(Exec& ex) const
{
    // The member is looked up by name at run time on whatever the base evaluates to.
    return ex.getMember(this, base->eval(ex), name);
}

void MemberExpr::assign(Exec& ex, Value v) const
{
    ex.setMember(this, base->eval(ex), name, v);
}

Value MemberCall::eval(Exec& ex) const
{
    const Value b = base->eval(ex);
    ArgBuf buf(args.size());
    for (size_t k = 0; k < args.size(); ++k)
        buf.p[k] = args[k]->eval(ex);
    return ex.callMember(this, b, name, buf.p, int(args.size()));
}

Value WithName::eval(Exec& ex) const
{
    // The with-objects are tried in list order, and the first that has the member wins; if none
    // has it, the ordinary name in fallback is used, and with no fallback the name fails at run
    // time.
    for (const ExprPtr& o : objects) {
        const Value obj = o->eval(ex);
        if (!ex.hasMember(obj, name))
            continue;
        if (!call)
            return ex.getMember(this, obj, name);
        ArgBuf buf(args.size());
        for (size_t k = 0; k < args.size(); ++k)
            buf.p[k] = args[k]->eval(ex);
        return ex.callMember(this, obj, name, buf.p, int(args.size()));
    }
    if (!fallback)
        ex.fail(this, QStringLiteral("Undeclared identifier: '%1'").arg(name));
    return fallback->eval(ex);
}

void WithName::assign(Exec& ex, Value v) const
{
    // The search order is the same as in eval, so reading and writing a name reach the same
    // target.
    for (const ExprPtr& o : objects) {
        const Value obj = o->eval(ex);
        if (ex.hasMember(obj, name)) {
            ex.setMember(this, obj, name, v);
            return;
        }
    }
    if (!fallback)
        ex.fail(this, QStringLiteral("Undeclared identifier: '%1'").arg(name));
    fallback->assign(ex, std::move(v));
}

// ---- intrinsics ----

Value Intrinsic::eval(Exec& ex) const
{
    // Every intrinsic passes through checkCallAllowed, like a builtin.
    ex.checkCallAllowed(this);
    switch (kind) {
    case Inc:
    case Dec: {
        // The step is evaluated before the target. Storage declared Int and holding an int is
        // updated in place with wrapping; anything else is read, combined by arith and assigned
        // back, so a Variant holding '5' becomes 6.
        const Value by = args.size() > 1 ? args[1]->eval(ex) : Value(qint64(1));
        const TypeInfo* t = args[0]->declaredType();
        Value* p = t && t->kind == TypeInfo::Int ? args[0]->ref(ex) : nullptr;
        if (p && p->isInt() && by.isInt()) {
            *p = Value(kind == Inc ? wrapAdd(p->i(), by.i()) : wrapSub(p->i(), by.i()));
            return Value();
        }
        const Value cur = args[0]->eval(ex);
        args[0]->assign(ex, arith(ex, this, kind == Inc ? Op::Add : Op::Sub, cur, by));
        return Value();
    }
    case SetLength: {
        // A negative n fails in checkSize. Strings are padded with spaces or cut: 'ab' with length
        // 4 becomes 'ab  '.
        const qint64 n = toInt(args[1]->eval(ex));
        Value cur = args[0]->eval(ex);
        if (cur.isString()) {
            ex.checkSize(this, n);
            QString s = cur.s();
            s.resize(qsizetype(n), QLatin1Char(' '));
            args[0]->assign(ex, Value(std::move(s)));
            return Value();
        }
        TypePtr elem;
        if (cur.type() == VType::Array)
            elem = cur.array()->element;
        else if (const TypeInfo* t = args[0]->declaredType(); t && t->kind == TypeInfo::Array)
            elem = t->element;
        // Both the element count and the count times staticElements of the element type are
        // checked against the budget.
        ex.checkSize(this, n);
        ex.checkSize(this, n * staticElements(elem.get()));
        // A new array with low bound 0 is built and assigned, rather than resizing the old one, so
        // other holders of the old array keep it. Kept items are copied, and the rest take the
        // element type's default.
        Value out = makeArray(0, 0, elem);
        auto& items = out.array()->items;
        items.reserve(size_t(n));
        if (cur.type() == VType::Array) {
            const auto& old = cur.array()->items;
            for (size_t k = 0; k < old.size() && qint64(k) < n; ++k)
                items.push_back(old[k]);
        }
        while (qint64(items.size()) < n)
            items.push_back(elem ? defaultValue(*elem) : Value());
        args[0]->assign(ex, std::move(out));
        return Value();
    }
    case Insert: {
        const QString src = toText(args[0]->eval(ex));
        QString s = toText(args[1]->eval(ex));
        // Arguments are source, target and position. The position is clamped to 1..length+1, so
        // position 0 inserts at the front and 99 appends.
        const qint64 at = qBound<qint64>(1, toInt(args[2]->eval(ex)), s.size() + 1);
        ex.checkSize(this, qint64(s.size()) + src.size());
        s.insert(qsizetype(at - 1), src);
        args[1]->assign(ex, Value(std::move(s)));
        return Value();
    }
    case Delete: {
        QString s = toText(args[0]->eval(ex));
        const qint64 at = toInt(args[1]->eval(ex));
        const qint64 count = toInt(args[2]->eval(ex));
        // A start outside the string or a count of 0 or less changes nothing, but the string is
        // still assigned back. The count is clipped at the end, so Delete of 4, 10 on 'abcde'
        // leaves 'abc'.
        if (at >= 1 && at <= s.size() && count > 0)
            s.remove(qsizetype(at - 1), qsizetype(qMin<qint64>(count, s.size() - at + 1)));
        args[0]->assign(ex, Value(std::move(s)));
        return Value();
    }
    case High:
    case Low: {
        const Value v = args[0]->eval(ex);
        if (v.type() == VType::Array) {
            const ArrayData* a = v.array();
            // An array covers low..low+size-1, so an empty array with low 0 has High -1.
            return Value(kind == Low ? a->low : a->low + qint64(a->items.size()) - 1);
        }
        if (v.isString())
            return Value(kind == Low ? qint64(1) : qint64(v.s().size()));
        // ex.fail throws, so control never falls into the DecodeDate case.
        ex.fail(this, QStringLiteral("Array type required"));
    }
    case DecodeDate:
    case DecodeTime: {
        // The number is converted to a QDateTime, and its parts are written to the out-arguments
        // through their assign.
        const QDateTime dt = dateTimeToQt(toDouble(args[0]->eval(ex)));
        if (kind == DecodeDate) {
            args[1]->assign(ex, Value(qint64(dt.date().year())));
            args[2]->assign(ex, Value(qint64(dt.date().month())));
            args[3]->assign(ex, Value(qint64(dt.date().day())));
        } else {
            args[1]->assign(ex, Value(qint64(dt.time().hour())));
            args[2]->assign(ex, Value(qint64(dt.time().minute())));
            args[3]->assign(ex, Value(qint64(dt.time().second())));
            args[4]->assign(ex, Value(qint64(dt.time().msec())));
        }
        return Value();
    }
    }
    return Value();
}

// ---- statements ----

Flow ExprStmt::exec(Exec& ex) const
{
    // The value is discarded; only its side effects count.
    e->eval(ex);
    return Flow::Normal;
}

Flow AssignStmt::exec(Exec& ex) const
{
    // The right side is evaluated first; the target's index and base are evaluated inside assign,
    // after it.
    target->assign(ex, value->eval(ex));
    return Flow::Normal;
}

Flow AppendStmt::exec(Exec& ex) const
{
    // The addend is evaluated before the target's storage is looked up, so a call inside it cannot
    // leave t pointing at moved storage.
    Value a = addend->eval(ex);
    Value* t = target->ref(ex);
    // An in-place append avoids copying the whole string, and the budget counts only the appended
    // length.
    if (t && t->isString() && a.isString()) {
        ex.checkSize(this, qint64(t->s().size()) + a.s().size(), a.s().size());
        t->s().append(a.s());
        return Flow::Normal;
    }
    const Value cur = target->eval(ex);
    // Other cases read the target, add with arith and assign the result back.
    target->assign(ex, arith(ex, this, Op::Add, cur, a));
    return Flow::Normal;
}

Flow Compound::exec(Exec& ex) const
{
    for (const StmtPtr& s : body) {
        const Flow f = runStmt(ex, s.get());
        // Any flow other than Normal ends the block and is passed to the enclosing statement.
        if (f != Flow::Normal)
            return f;
    }
    return Flow::Normal;
}

static inline bool truth(const Value& v)
{
    // Bools are tested directly; other values go through toBool.
    return v.type() == VType::Bool ? v.b() : toBool(v);
}

Flow IfStmt::exec(Exec& ex) const
{
    if (truth(cond->eval(ex)))
        return runStmt(ex, then.get());
    if (otherwise)
        return runStmt(ex, otherwise.get());
    return Flow::Normal;
}

Flow WhileStmt::exec(Exec& ex) const
{
    while (truth(cond->eval(ex))) {
        const Flow f = runStmt(ex, body.get());
        // Break ends the loop normally, and Exit is passed up to the caller.
        if (f == Flow::Break)
            break;
        if (f == Flow::Exit)
            return f;
        if (f == Flow::Normal || f == Flow::Continue)
            ex.step(this); // each round is a statement: halts and limits see it
    }
    return Flow::Normal;
}

Flow RepeatStmt::exec(Exec& ex) const
{
    // The body always runs at least once. Continue leaves the body early, but the until condition
    // is still tested.
    for (;;) {
        Flow f = Flow::Normal;
        for (const StmtPtr& s : body) {
            f = runStmt(ex, s.get());
            if (f != Flow::Normal)
                break;
        }
        if (f == Flow::Break)
            break;
        if (f == Flow::Exit)
            return f;
        // The loop ends when the condition is true, unlike while.
        if (truth(cond->eval(ex)))
            break;
        ex.step(this);
    }
    return Flow::Normal;
}

Flow ForStmt::exec(Exec& ex) const
{
    // Both bounds are evaluated once, before the loop. An empty range skips the body without
    // assigning the variable.
    const qint64 a = toInt(from->eval(ex));
    const qint64 b = toInt(to->eval(ex));
    if (down ? a < b : a > b)
        return Flow::Normal;
    Value* v = var->ref(ex);
    const TypeInfo* t = var->declaredType();
    // Variables declared Int or Variant are written directly through the pointer taken once; other
    // types go through assign for conversion.
    const bool plain = t && (t->kind == TypeInfo::Int || t->kind == TypeInfo::Variant);
    for (qint64 i = a;;) {
        // each round enters its body's lines anew (a breakpoint there stops)
        ex.frame->line = line;
        if (plain)
            *v = Value(i);
        else
            var->assign(ex, Value(i));
        const Flow f = runStmt(ex, body.get());
        if (f == Flow::Break)
            break;
        if (f == Flow::Exit)
            return f;
        // Comparing with b before stepping means the counter never steps past the bound, so a
        // bound of INT64_MAX does not overflow.
        if (i == b)
            break;
        down ? --i : ++i;
    }
    return Flow::Normal;
}

Flow CaseStmt::exec(Exec& ex) const
{
    // Branches and their labels are tried in order, and label bounds are evaluated only until the
    // first match, which runs its body; the else part runs when none match.
    const Value v = value->eval(ex);
    for (const CaseBranch& br : branches) {
        for (const SetElement& e : br.labels) {
            const Value lo = e.lo->eval(ex);
            bool hit;
            if (e.hi) {
                const Value hi = e.hi->eval(ex);
                hit = inElement(v, lo, &hi);
            } else {
                hit = inElement(v, lo, nullptr);
            }
            if (hit)
                return runStmt(ex, br.body.get());
        }
    }
    if (otherwise)
        return otherwise->exec(ex);
    return Flow::Normal;
}

Flow TryExcept::exec(Exec& ex) const
{
    // Remember the context: a throw from deep inside routines unwinds
    // through their Restore guards, but a with-slot or loop pointer here
    // must see this routine's frame again.
    Frame* frame = ex.frame;
    Value* locals = ex.locals;
    const int depth = ex.depth;
    try {
        return body->exec(ex);
    } catch (const ScriptThrow& t) {
        ex.frame = frame;
        ex.locals = locals;
        ex.depth = depth;
        const Value exc = t.exception;
        // The exception is stored in current, so a bare raise inside a handler rethrows it.
        current->assign(ex, exc);
        // The exception stays on the handling stack while a handler runs, and Handling pops it on
        // every way out, including a rethrow.
        struct Handling
        {
            Exec& ex;
            ~Handling() { ex.handling.pop_back(); }
        } handling{ex};
        ex.handling.push_back(exc);
        const ObjectData* o = exc.type() == VType::Object ? exc.object() : nullptr;
        // A raised value that is not an object is matched as class Exception.
        const QString cls = o ? o->className : QStringLiteral("Exception");
        // Handlers are tried in order, and the first whose class matches runs, after its variable
        // is bound.
        for (const ExceptHandler& h : handlers) {
            if (!exceptionMatches(cls, h.className))
                continue;
            if (h.var)
                h.var->assign(ex, exc);
            return runStmt(ex, h.body.get());
        }
        if (otherwise)
            return otherwise->exec(ex);
        // An unmatched exception is rethrown as the same ScriptThrow, keeping its original
        // position.
        throw;
    }
}

Flow TryFinally::exec(Exec& ex) const
{
    Frame* frame = ex.frame;
    Value* locals = ex.locals;
    const int depth = ex.depth;
    Flow f;
    try {
        f = body->exec(ex);
    } catch (const HaltSignal&) {
        throw;
    } catch (const ScriptThrow&) {
        // For a script exception, the routine's context is restored, the finally part runs, and
        // the exception is rethrown; an exception raised inside the finally part replaces it.
        ex.frame = frame;
        ex.locals = locals;
        ex.depth = depth;
        final->exec(ex);
        throw;
    }
    const Flow g = final->exec(ex);
    // On normal completion, a non-Normal flow from the finally part, such as Exit, overrides the
    // body's flow.
    return g != Flow::Normal ? g : f;
}

Flow RaiseStmt::exec(Exec& ex) const
{
    // A bare raise rethrows the exception that the enclosing handler stored in current.
    if (!value)
        throw ScriptThrow{current->eval(ex), line, col};
    Value v = value->eval(ex);
    // An exception object is thrown as it is; a class reference is turned into a new exception of
    // that class whose message is the class name.
    if (v.type() == VType::Object && v.object() && v.object()->kind == ObjectData::Exception)
        throw ScriptThrow{v, line, col};
    if (v.type() == VType::Object && v.object() && v.object()->kind == ObjectData::Class)
        throw ScriptThrow{makeException(v.object()->className, v.object()->className), line, col};
    // raise 'text' is not Delphi, but scripts do it; treat it as an Exception
    throw ScriptThrow{makeException(QStringLiteral("Exception"), toText(v)), line, col};
}

Flow WithStmt::exec(Exec& ex) const
{
    // Each object is evaluated once on entry and stored in its slot, where WithName reads it on
    // every use; a value that is not an object fails.
    for (const auto& [slot, value] : objects) {
        Value v = value->eval(ex);
        if (v.type() != VType::Object)
            ex.fail(this, QStringLiteral("Record, object or class type required"));
        slot->assign(ex, std::move(v));
    }
    return runStmt(ex, body.get());
}

Flow JumpStmt::exec(Exec& ex) const
{
    // A result expression, when present, is stored in the result slot before the flow is returned,
    // so invoke reads it after the body ends.
    if (result)
        resultSlot->assign(ex, result->eval(ex));
    return flow;
}

} // namespace kjx::script
