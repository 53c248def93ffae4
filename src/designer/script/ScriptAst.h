#pragma once

// Internal: the compiled tree, the interpreter state it runs against, and
// the host tables. Nothing here is part of the engine's public API.

#include "ScriptEngine.h"
#include "ScriptValue.h"
#include "ScriptWatchdog.h"

#include <QHash>
#include <QPointer>
#include <QSet>

#include <atomic>
#include <deque>
#include <memory>
#include <vector>

class QEventLoop;

namespace kjx::script {

class Interpreter;
using Exec = Interpreter;

// Runtime failure raised by a node: becomes a script exception.
struct ScriptThrow
{
    Value exception; // an Exception object
    int line = 0;
    int col = 0;
};

// Ends the run, bypassing try/except and finally (halt, statement limit).
struct HaltSignal
{
    QString message;
    int line = 0;
    int col = 0;
};

struct Node
{
    int line = 0;
    int col = 0;
    virtual ~Node() = default;
};

struct Expr : Node
{
    int depth = 1; // height of the tree below, bounded by the compiler
    virtual Value eval(Exec& ex) const = 0;
    // Direct storage of a variable, or nullptr.
    virtual Value* ref(Exec&) const { return nullptr; }
    virtual bool isLValue() const { return false; }
    virtual void assign(Exec& ex, Value v) const;
    virtual bool isConstant() const { return false; }
    virtual const TypeInfo* declaredType() const { return nullptr; }
    // A named variable: its storage lives as long as its frame, so a
    // reference to it may be held across calls.
    virtual bool isVariable() const { return false; }
};
using ExprPtr = std::unique_ptr<Expr>;

enum class Flow
{
    Normal,
    Break,
    Continue,
    Exit
};

struct Stmt : Node
{
    bool hooked = true; // compound statements are not stops of their own
    virtual Flow exec(Exec& ex) const = 0;
};
using StmtPtr = std::unique_ptr<Stmt>;

struct Param
{
    QString name;
    TypePtr type;
    bool byRef = false;
    ExprPtr defaultValue;
};

struct VarInfo
{
    QString name;
    int slot = -1;
    TypePtr type;
    bool byRef = false;
    bool isConst = false;
    bool global = false;
};

struct Routine
{
    QString name;
    bool isFunction = false;
    int line = 0;
    int col = 0;
    std::vector<Param> params;
    int requiredCount = 0;
    TypePtr resultType;
    int resultSlot = -1;
    int slotCount = 0;
    std::vector<Value> initialSlots; // defaults of locals, copied into each frame
    QHash<QString, VarInfo> scope;   // lower-case name -> local (for watches)
    QHash<QString, Value> constants;
    QHash<QString, TypePtr> types;
    StmtPtr body;
    bool defined = false;
};

struct Frame
{
    const Routine* routine = nullptr; // null: main block
    Value* vars = nullptr;
    Frame* parent = nullptr;
    int line = 0;
    int prevLine = 0; // line of the statement before, for one stop per line
    int depth = 0;
};

struct HostFunction
{
    QString name;
    QList<QMetaType> params;
    QMetaType result;
    ScriptEngine::Callback fn;
    int required = 0;
    bool isProcedure = false;
};

struct HostObject
{
    QString name;
    QPointer<QObject> object;
};

using BuiltinFn = Value (*)(Exec& ex, Value* args, int argc);
struct Builtin
{
    const char* name;
    int minArgs;
    int maxArgs;
    BuiltinFn fn;
    bool pure; // may be folded into constants
    bool isFunction;
};
const Builtin* findBuiltin(const QString& lowerName);
bool builtinConstant(const QString& lowerName, Value* out);

// Host registrations. Shared with every program compiled against them so a
// reset during a run (a nested menu command) never pulls them from under it.
struct Environment
{
    std::deque<HostFunction> functions;
    std::deque<HostObject> objects;
    QHash<QString, HostFunction*> functionIndex;
    QHash<QString, HostObject*> objectIndex;
    QHash<QString, Value> classes;   // lower name -> class reference
    QHash<QString, Value> constants; // lower name -> value
};

struct Program
{
    QString source;
    std::shared_ptr<Environment> env;
    std::vector<VarInfo> globals;
    QHash<QString, int> globalIndex; // lower name -> index into globals
    std::vector<Value> globalInit;
    QHash<QString, Value> constants;
    QHash<QString, TypePtr> types;
    std::vector<std::unique_ptr<Routine>> routines;
    QHash<QString, Routine*> routineIndex;
    StmtPtr main;
    std::vector<bool> executable; // by line
    std::vector<Value> globalValues;
};

// Compiles source into a Program; throws ScriptError (compileError set).
std::shared_ptr<Program> compileProgram(const QString& source, std::shared_ptr<Environment> env,
                                        bool completeBoolEval);
// Compiles an expression in the scope of `routine` (null: globals only).
ExprPtr compileExpression(const QString& text, Program& program, const Routine* routine,
                          bool completeBoolEval);

class Interpreter
{
public:
    explicit Interpreter(ScriptEngine* q) : q(q) {}

    enum Attention : int
    {
        HaltBit = 1,
        PauseBit = 2,
        StepBit = 4
    };

    ScriptEngine* q;
    std::shared_ptr<Environment> env = std::make_shared<Environment>();
    std::shared_ptr<Program> program;
    ScriptError lastError;
    bool completeBoolEval = false;
    qint64 stepLimit = 0;
    qint64 sizeLimit = 16 * 1024 * 1024;

    // execution context (saved and restored around re-entrant runs)
    Program* prog = nullptr;
    Value* globals = nullptr;
    Value* locals = nullptr;
    Frame* frame = nullptr;
    int depth = 0;
    qint64 steps = 0;
    qint64 nextCheck = 0; // step count at which the watchdog looks next
    Watchdog watchdog;
    qint64 allocated = 0; // elements made by this run (strings count characters)
    const char* stackBase = nullptr;
    int running = 0; // nesting of active runs
    const Stmt* current = nullptr;
    std::vector<Value> handling; // exceptions of the handlers being run

    QList<QPointer<QObject>> relaySenders; // objects with bound events

    // debugger
    std::atomic<int> attention{0};
    QSet<int> breakpointLines;
    // One flag per line with a breakpoint, so a statement tells in one look
    // whether it must stop; empty when there are none.
    std::vector<char> breakFlags;
    ScriptEngine::DebugCommand mode = ScriptEngine::DebugCommand::Run;
    int stepDepth = 0;
    int stepLine = 0; // a step goes on to another line of its routine
    int targetLine = 0;
    bool pendingStep = false;
    bool paused = false;
    bool resumeRequested = false;
    bool evaluating = false;
    bool noCalls = false; // evaluating for a hint or a watch: no routine or method runs
    QEventLoop* pauseLoop = nullptr;
    Frame* pausedFrame = nullptr;
    int pausedLine = 0;

    inline void step(const Stmt* s)
    {
        current = s;
        frame->prevLine = frame->line;
        frame->line = s->line;
        if (++steps > nextCheck || attention.load(std::memory_order_relaxed) || breaksAt(s->line))
            slowStep(s);
    }
    bool breaksAt(int line) const
    {
        return size_t(line) < breakFlags.size() && breakFlags[size_t(line)];
    }
    void slowStep(const Stmt* s);
    void watch(const Stmt* s);
    void doPause(const Stmt* s);
    void updateAttention();

    [[noreturn]] void fail(const Node* at, const QString& message,
                           const QString& className = QStringLiteral("Exception")) const;
    [[noreturn]] void rethrowValueError(const Node* at, const ValueError& e) const;
    void checkStack(const Node* at);
    // Refuses a call while evaluating without calls.
    void checkCallAllowed(const Node* at) const
    {
        if (noCalls)
            fail(at, QStringLiteral("Calls are not evaluated here"));
    }
    // A string or array of `n` elements is about to be made, `added` of
    // them new: refuses what passes the size limit or the run's budget.
    void checkSize(const Node* at, qint64 n, qint64 added = -1);
    Value invoke(const Routine& r, Value* args, int argc, const Node* at);

    // Entry points: run a statement or routine with a fresh or nested context.
    bool runMain();
    Value callRoutine(Routine& r, const QVariantList& args, bool* ok);
    void resetGlobals(Program& p);
    void setError(const ScriptError& e) { lastError = e; }
    template <typename F> bool guarded(F&& f);

    // host bridge (ScriptHost.cpp)
    Value getMember(const Node* at, const Value& base, const QString& name);
    void setMember(const Node* at, const Value& base, const QString& name, const Value& v);
    Value callMember(const Node* at, const Value& base, const QString& name, Value* args, int argc);
    bool hasMember(const Value& base, const QString& name) const;
    Value callHost(const Node* at, const HostFunction& f, Value* args, int argc);
    // Runs host code, turning what it throws into script exceptions.
    template <typename F> void hostGuard(const Node* at, F&& f);
};

// Value errors (conversions) become script exceptions at the statement
// that caused them.
inline Flow runStmt(Exec& ex, const Stmt* s)
{
    if (s->hooked)
        ex.step(s);
    try {
        return s->exec(ex);
    } catch (const ValueError& e) {
        ex.rethrowValueError(s, e);
    }
}

// Gives `v` an array of its own before a write (copy on write).
void detach(Exec& ex, const Node* at, Value& v);

// Argument buffer with small inline storage: calls allocate nothing for
// the usual handful of arguments.
struct ArgBuf
{
    Value inl[4];
    std::vector<Value> heap;
    Value* p;
    explicit ArgBuf(size_t n)
    {
        if (n <= 4) {
            p = inl;
        } else {
            heap.resize(n);
            p = heap.data();
        }
    }
};

// ---- expressions ----

struct Literal : Expr
{
    Value v;
    Value eval(Exec&) const override { return v; }
    bool isConstant() const override { return true; }
};

// A variable in a frame slot (locals) or in the program's globals.
struct SlotVar : Expr
{
    int slot;
    TypePtr type;
    bool readOnly = false;
    bool isLValue() const override { return !readOnly; }
    const TypeInfo* declaredType() const override { return type.get(); }
    bool isVariable() const override { return !readOnly; }
};

struct LocalVar : SlotVar
{
    Value eval(Exec& ex) const override;
    Value* ref(Exec& ex) const override;
    void assign(Exec& ex, Value v) const override;
};

struct LocalRefVar : LocalVar
{
    Value eval(Exec& ex) const override;
    Value* ref(Exec& ex) const override;
    void assign(Exec& ex, Value v) const override;
};

struct GlobalVar : SlotVar
{
    Value eval(Exec& ex) const override;
    Value* ref(Exec& ex) const override;
    void assign(Exec& ex, Value v) const override;
};

struct HostObjectExpr : Expr
{
    const HostObject* host;
    Value eval(Exec& ex) const override;
};

enum class Op
{
    Add,
    Sub,
    Mul,
    FDiv,
    IDiv,
    Mod,
    And,
    Or,
    Xor,
    Shl,
    Shr,
    Eq,
    Ne,
    Lt,
    Gt,
    Le,
    Ge,
    Neg,
    Not,
    Pos
};

Value arith(Exec& ex, const Node* at, Op op, const Value& a, const Value& b);

struct Unary : Expr
{
    Op op;
    ExprPtr e;
    Value eval(Exec& ex) const override;
    bool isConstant() const override { return e->isConstant(); }
};

struct Binary : Expr
{
    Op op;
    ExprPtr l, r;
    bool shortCircuit = true;
    Value eval(Exec& ex) const override;
    bool isConstant() const override { return l->isConstant() && r->isConstant(); }
};

struct SetElement
{
    ExprPtr lo, hi; // hi null: single value
};

struct SetLiteral : Expr
{
    std::vector<SetElement> items;
    Value eval(Exec& ex) const override;
    bool isConstant() const override;
};

struct InExpr : Expr
{
    ExprPtr value;
    ExprPtr set; // SetLiteral (tested without building it) or any array
    Value eval(Exec& ex) const override;
};

struct CallScript : Expr
{
    Routine* routine;
    std::vector<ExprPtr> args;
    Value eval(Exec& ex) const override;
};

struct CallHost : Expr
{
    const HostFunction* fn;
    std::vector<ExprPtr> args;
    Value eval(Exec& ex) const override;
};

struct CallBuiltin : Expr
{
    const Builtin* fn;
    std::vector<ExprPtr> args;
    Value eval(Exec& ex) const override;
    bool isConstant() const override;
};

// Routines that write to their arguments (Inc, Dec, SetLength, Insert,
// Delete) or look at a variable's type (High, Low).
struct Intrinsic : Expr
{
    enum Kind
    {
        Inc,
        Dec,
        SetLength,
        Insert,
        Delete,
        High,
        Low,
        DecodeDate,
        DecodeTime
    };
    Kind kind;
    std::vector<ExprPtr> args;
    Value eval(Exec& ex) const override;
};

struct IndexExpr : Expr
{
    ExprPtr base;
    ExprPtr index;
    Value eval(Exec& ex) const override;
    Value* ref(Exec& ex) const override;
    bool isLValue() const override { return base->isLValue(); }
    void assign(Exec& ex, Value v) const override;
};

struct MemberExpr : Expr
{
    ExprPtr base;
    QString name;
    Value eval(Exec& ex) const override;
    bool isLValue() const override { return true; }
    void assign(Exec& ex, Value v) const override;
};

struct MemberCall : Expr
{
    ExprPtr base;
    QString name;
    std::vector<ExprPtr> args;
    Value eval(Exec& ex) const override;
};

// A name inside `with` blocks: a member of one of the with-objects when it
// has one at run time, else what the name means outside.
struct WithName : Expr
{
    QString name;
    std::vector<ExprPtr> objects; // innermost first, each reads a hidden slot
    ExprPtr fallback;             // may be null
    bool call = false;
    std::vector<ExprPtr> args;
    Value eval(Exec& ex) const override;
    bool isLValue() const override { return true; }
    void assign(Exec& ex, Value v) const override;
};

// Stands for an argument node owned elsewhere (a with-name's fallback
// call shares its arguments with the member call).
struct ArgProxy : Expr
{
    const Expr* target;
    Value eval(Exec& ex) const override { return target->eval(ex); }
    Value* ref(Exec& ex) const override { return target->ref(ex); }
    bool isLValue() const override { return target->isLValue(); }
    void assign(Exec& ex, Value v) const override { target->assign(ex, std::move(v)); }
    const TypeInfo* declaredType() const override { return target->declaredType(); }
};

// ---- statements ----

struct ExprStmt : Stmt
{
    ExprPtr e;
    Flow exec(Exec& ex) const override;
};

struct AssignStmt : Stmt
{
    ExprPtr target, value;
    Flow exec(Exec& ex) const override;
};

// s := s + x on a string variable: appends in place.
struct AppendStmt : Stmt
{
    ExprPtr target, addend;
    Flow exec(Exec& ex) const override;
};

struct Compound : Stmt
{
    std::vector<StmtPtr> body;
    Compound() { hooked = false; }
    Flow exec(Exec& ex) const override;
};

struct IfStmt : Stmt
{
    ExprPtr cond;
    StmtPtr then, otherwise;
    Flow exec(Exec& ex) const override;
};

struct WhileStmt : Stmt
{
    ExprPtr cond;
    StmtPtr body;
    Flow exec(Exec& ex) const override;
};

struct RepeatStmt : Stmt
{
    std::vector<StmtPtr> body;
    ExprPtr cond;
    Flow exec(Exec& ex) const override;
};

struct ForStmt : Stmt
{
    ExprPtr var, from, to;
    bool down = false;
    StmtPtr body;
    Flow exec(Exec& ex) const override;
};

struct CaseBranch
{
    std::vector<SetElement> labels;
    StmtPtr body;
};

struct CaseStmt : Stmt
{
    ExprPtr value;
    std::vector<CaseBranch> branches;
    StmtPtr otherwise;
    Flow exec(Exec& ex) const override;
};

struct ExceptHandler
{
    QString className; // empty: any
    ExprPtr var;       // E of "on E: Exception do", may be null
    StmtPtr body;
};

struct TryExcept : Stmt
{
    StmtPtr body;
    std::vector<ExceptHandler> handlers;
    StmtPtr otherwise; // "else" part, or the whole handler when there is no "on"
    ExprPtr current;   // hidden slot holding the exception being handled (for raise;)
    Flow exec(Exec& ex) const override;
};

struct TryFinally : Stmt
{
    StmtPtr body, final;
    Flow exec(Exec& ex) const override;
};

struct RaiseStmt : Stmt
{
    ExprPtr value;   // null: re-raise
    ExprPtr current; // the enclosing handler's hidden slot, for re-raise
    Flow exec(Exec& ex) const override;
};

struct WithStmt : Stmt
{
    std::vector<std::pair<ExprPtr, ExprPtr>> objects; // hidden slot, value
    StmtPtr body;
    Flow exec(Exec& ex) const override;
};

struct JumpStmt : Stmt
{
    Flow flow;
    ExprPtr result; // Exit(value)
    ExprPtr resultSlot;
    Flow exec(Exec& ex) const override;
};

struct EmptyStmt : Stmt
{
    Flow exec(Exec&) const override { return Flow::Normal; }
};

bool isExceptionClass(const QString& name);
bool exceptionMatches(const QString& thrown, const QString& handler);

} // namespace kjx::script
