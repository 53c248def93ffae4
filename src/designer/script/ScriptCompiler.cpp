// Recursive-descent compiler: tokens straight to executable nodes, with
// every name resolved to a slot, routine, host entry or built-in here so
// that running a loop never looks a name up.

#include "ScriptAst.h"
#include "ScriptLexer.h"

#include <optional>

namespace kjx::script {

namespace {

// Bounds both the parser's recursion (counted by Nest) and the depth recorded on each expression
// node (checked by checkDepth).
constexpr int kMaxNesting = 200; // parser recursion and expression tree height
// A single static array type may hold at most 2^20 elements, and the total declared across a whole
// compilation may reach 2^22, tracked in staticTotal.
constexpr qint64 kMaxStaticElements = 1 << 20;
constexpr qint64 kMaxProgramStatic = 1 << 22; // all static arrays of a program together

TypePtr basicType(TypeInfo::Kind k, const QString& name)
{
    // Each call creates a new TypeInfo; only variantType and objectType keep one shared instance.
    auto t = std::make_shared<TypeInfo>();
    t->kind = k;
    t->name = name;
    return t;
}

const TypePtr& variantType()
{
    static const TypePtr t = basicType(TypeInfo::Variant, QStringLiteral("Variant"));
    return t;
}

const TypePtr& objectType()
{
    static const TypePtr t = basicType(TypeInfo::Object, QStringLiteral("TObject"));
    return t;
}

TypePtr builtinType(const QString& lower)
{
    static const QHash<QString, TypePtr> types = [] {
        QHash<QString, TypePtr> h;
        // Every integer spelling maps to one Int type named Integer, so Word or SmallInt get no
        // narrower range; Byte alone keeps a kind of its own.
        for (const char* n : {"integer", "int64", "longint", "cardinal", "word", "smallint",
                              "shortint", "longword", "uint64", "nativeint"})
            h.insert(QLatin1String(n), basicType(TypeInfo::Int, QStringLiteral("Integer")));
        h.insert(QStringLiteral("byte"), basicType(TypeInfo::Byte, QStringLiteral("Byte")));
        for (const char* n : {"double", "real", "extended", "single", "currency"})
            h.insert(QLatin1String(n), basicType(TypeInfo::Double, QStringLiteral("Double")));
        for (const char* n : {"string", "ansistring", "widestring", "unicodestring", "shortstring"})
            h.insert(QLatin1String(n), basicType(TypeInfo::String, QStringLiteral("String")));
        for (const char* n : {"char", "widechar", "ansichar"})
            h.insert(QLatin1String(n), basicType(TypeInfo::Char, QStringLiteral("Char")));
        h.insert(QStringLiteral("boolean"), basicType(TypeInfo::Bool, QStringLiteral("Boolean")));
        for (const char* n : {"tdatetime", "tdate", "ttime"})
            h.insert(QLatin1String(n), basicType(TypeInfo::DateTime, QStringLiteral("TDateTime")));
        for (const char* n : {"variant", "olevariant"})
            h.insert(QLatin1String(n), variantType());
        return h;
    }();
    // Unknown names give a null TypePtr, which lookupType treats as "not built in".
    return types.value(lower);
}

// A call to a script routine whose parameters may not be known yet, because the routine can be
// defined further down. It is checked in finishPending once everything is parsed; lvalues records,
// for each argument, whether it could bind to a var parameter.
struct PendingCall
{
    Routine* routine;
    int argc;
    std::vector<bool> lvalues;
    int line;
    int col;
};

// Parses and compiles in one pass. Tokens are consumed through p, the current routine decides
// whether declarations become local or global slots, and scope stacks (blockScopes, withSlots,
// handlerSlots) are pushed and popped around the constructs that introduce them.
class Parser
{
public:
    Parser(const QString& source, Program& prog, bool completeBool)
        : prog(prog), env(*prog.env), completeBool(completeBool), constEval(nullptr)
    {
        // The whole source is tokenized up front; lexer errors become ScriptErrors carrying the
        // same position.
        try {
            toks = tokenize(source);
        } catch (const LexError& e) {
            throw ScriptError::at(e.line, e.col, e.message, true);
        }
    }

    void parseProgram();
    ExprPtr parseStandaloneExpression(const Routine* r);

private:
    Program& prog;
    Environment& env;
    bool completeBool;
    // Evaluates constant expressions while compiling, for declarations, array bounds and folding.
    Interpreter constEval;
    QVector<Token> toks;
    // Index of the current token in toks; next never moves it past the final token.
    int p = 0;
    int nesting = 0;
    // Number of loops enclosing the current statement; break and continue need it to be above
    // zero.
    int loopDepth = 0;
    qint64 staticTotal = 0;
    // Routine whose header or body is being parsed; null at program level, where declarations
    // become globals.
    Routine* routine = nullptr;
    // Scopes for 'on E: Class do' variables, innermost last; findVar searches them before locals
    // and globals.
    std::vector<QHash<QString, VarInfo>> blockScopes;
    std::vector<VarInfo> withSlots;    // innermost last
    std::vector<VarInfo> handlerSlots; // current exception of enclosing handlers
    // Script routine calls awaiting validation in finishPending.
    std::vector<PendingCall> pending;
    Compound* mainBlock = nullptr;

    // ---- tokens ----
    const Token& tok() const { return toks[p]; }
    // Lookahead past the end returns the last token, so callers can peek without checking bounds.
    const Token& peek(int k = 1) const { return toks[qMin(p + k, int(toks.size()) - 1)]; }
    bool is(Tok k) const { return tok().kind == k; }
    bool isWord(const char* w) const
    {
        return tok().kind == Tok::Ident &&
               tok().text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    // At the last token, next returns it again without advancing, so the end-of-input token is
    // never passed.
    Token next() { return toks[p < toks.size() - 1 ? p++ : p]; }
    bool accept(Tok k)
    {
        if (!is(k))
            return false;
        next();
        return true;
    }
    [[noreturn]] void error(const Token& t, const QString& msg) const
    {
        // Every compile error is thrown as a ScriptError at a token's position; none is collected
        // for later.
        throw ScriptError::at(t.line, t.col, msg, true);
    }
    [[noreturn]] void error(const QString& msg) const { error(tok(), msg); }
    Token expect(Tok k)
    {
        if (!is(k)) {
            // For identifiers the message quotes their text instead of a generic token name.
            const QString found = is(Tok::Ident) ? QStringLiteral("identifier '%1'").arg(tok().text)
                                                 : tokenName(tok().kind);
            error(QStringLiteral("%1 expected but %2 found").arg(tokenName(k), found));
        }
        return next();
    }
    QString expectIdent()
    {
        if (!is(Tok::Ident))
            error(QStringLiteral("Identifier expected but %1 found").arg(tokenName(tok().kind)));
        return next().text;
    }

    // Counts recursion depth for as long as a parse function runs; the destructor undoes the count
    // even when an error is thrown.
    struct Nest
    {
        Parser& ps;
        explicit Nest(Parser& ps) : ps(ps)
        {
            if (++ps.nesting > kMaxNesting)
                ps.error(QStringLiteral("Program nesting too deep"));
        }
        ~Nest() { --ps.nesting; }
    };

    template <typename T> std::unique_ptr<T> node(const Token& at)
    {
        auto n = std::make_unique<T>();
        n->line = at.line;
        n->col = at.col;
        return n;
    }
    void checkDepth(Expr* e, std::initializer_list<const Expr*> kids)
    {
        // Depth is one more than the deepest non-null child. This matters for operator chains such
        // as a+b+c+…, which parseLevel builds in a loop without recursing, so Nest alone would
        // never see their height.
        int d = 0;
        for (const Expr* k : kids)
            if (k)
                d = qMax(d, k->depth);
        e->depth = d + 1;
        if (e->depth > kMaxNesting)
            error(QStringLiteral("Expression too complex"));
    }
    void markExecutable(Stmt* s)
    {
        // Records which source lines start a hooked statement, growing prog.executable as needed;
        // unhooked statements and those without a line are left out.
        if (!s->hooked || s->line <= 0)
            return;
        if (size_t(s->line) >= prog.executable.size())
            prog.executable.resize(size_t(s->line) + 1, false);
        prog.executable[size_t(s->line)] = true;
    }

    // ---- declarations ----
    void prescanRoutines();
    TypePtr parseType();
    TypePtr lookupType(const QString& name, const Token& at);
    void parseVarSection();
    void parseConstSection();
    void parseTypeSection();
    void parseRoutine();
    VarInfo declareVar(const QString& name, TypePtr type, const Token& at, bool isConst = false);
    VarInfo hiddenSlot(TypePtr type);
    Value constantValue(ExprPtr e, const Token& at);
    Value coerceInit(const Value& v, const TypeInfo& t, const Token& at)
    {
        try {
            return coerce(v, t);
        } catch (const ValueError& e) {
            error(at, e.message);
        }
    }
    bool isDeclared(const QString& lower) const;

    // ---- statements ----
    StmtPtr parseStatement();
    void parseStatementList(std::vector<StmtPtr>& out, std::initializer_list<Tok> enders);
    StmtPtr parseCompound();
    StmtPtr parseIf();
    StmtPtr parseWhile();
    StmtPtr parseRepeat();
    StmtPtr parseFor();
    StmtPtr parseCase();
    StmtPtr parseTry();
    StmtPtr parseRaise();
    StmtPtr parseWith();
    StmtPtr parseJump();
    StmtPtr parseSimple();
    std::vector<SetElement> parseLabels(Tok closer);

    // ---- expressions ----
    ExprPtr parseExpression();
    ExprPtr parseLevel(int level);
    ExprPtr parseSimpleExpr() { return parseLevel(1); }
    ExprPtr parseFactor();
    ExprPtr parsePrimary();
    ExprPtr parsePostfix(ExprPtr e);
    ExprPtr parseName();
    std::vector<ExprPtr> parseArgs();
    ExprPtr resolve(const Token& at, const QString& name, std::vector<ExprPtr> args, bool parens,
                    bool assignTarget);
    ExprPtr varExpr(const VarInfo& v, const Token& at) const;
    ExprPtr binary(const Token& at, Op op, ExprPtr l, ExprPtr r);
    ExprPtr fold(ExprPtr e);
    const VarInfo* findVar(const QString& lower) const;
    void finishPending();
};

// ---------------------------------------------------------------------------

void Parser::prescanRoutines()
{
    // Registers every procedure and function name before parsing, so a call can appear above the
    // definition and routines can call each other. k + 1 < size keeps toks[k + 1] in range.
    for (int k = 0; k + 1 < toks.size(); ++k) {
        if (toks[k].kind != Tok::KwProcedure && toks[k].kind != Tok::KwFunction)
            continue;
        int n = k + 1;
        if (toks[n].kind != Tok::Ident)
            continue;
        // For 'TForm1.Button1Click' only the last part of the name is registered.
        while (n + 2 < toks.size() && toks[n + 1].kind == Tok::Dot &&
               toks[n + 2].kind == Tok::Ident)
            n += 2;
        const QString lower = toks[n].text.toLower();
        // When a name occurs twice (a forward declaration and its body), the first Routine is kept
        // and parseRoutine later fills it in.
        if (prog.routineIndex.contains(lower))
            continue;
        auto r = std::make_unique<Routine>();
        r->name = toks[n].text;
        r->isFunction = toks[k].kind == Tok::KwFunction;
        r->line = toks[n].line;
        r->col = toks[n].col;
        prog.routineIndex.insert(lower, r.get());
        prog.routines.push_back(std::move(r));
    }
}

void Parser::parseProgram()
{
    // Must run first: resolve looks up routineIndex while parsing statements that may precede the
    // definitions.
    prescanRoutines();
    auto main = std::make_unique<Compound>();
    mainBlock = main.get();
    // A 'program' header is accepted and discarded, dotted names included.
    if (accept(Tok::KwProgram)) {
        expectIdent();
        while (accept(Tok::Dot))
            expectIdent();
        expect(Tok::Semi);
    }
    while (!is(Tok::End)) {
        // Uses clauses are skipped, including their 'in' file strings; they bring in nothing.
        if (is(Tok::KwUses)) {
            next();
            do {
                expectIdent();
                while (accept(Tok::Dot))
                    expectIdent();
                if (accept(Tok::KwIn))
                    expect(Tok::Str);
            } while (accept(Tok::Comma));
            expect(Tok::Semi);
        } else if (is(Tok::KwVar)) {
            parseVarSection();
        } else if (is(Tok::KwConst)) {
            parseConstSection();
        } else if (is(Tok::KwType)) {
            parseTypeSection();
        } else if (is(Tok::KwProcedure) || is(Tok::KwFunction)) {
            parseRoutine();
        } else if (isWord("interface") || isWord("implementation") || isWord("initialization")) {
            next();
        } else if (accept(Tok::Semi)) {
        } else {
            // Statements at program level are collected into the main block in source order, mixed
            // freely with declarations.
            StmtPtr s = parseStatement();
            main->body.push_back(std::move(s));
            if (accept(Tok::Dot)) {
                // "end." closes the program; anything after it is ignored, as Delphi does
                break;
            }
            // Statements need a separating semicolon unless the input ends right after them.
            if (!is(Tok::End))
                expect(Tok::Semi);
        }
    }
    // Runs only after every routine body has been parsed, so calls made before a definition are
    // checked against the final parameter list.
    finishPending();
    prog.main = std::move(main);
}

void Parser::finishPending()
{
    for (const PendingCall& c : pending) {
        const Routine& r = *c.routine;
        // A routine that only ever got a forward header cannot be called.
        if (!r.defined)
            throw ScriptError::at(
                c.line, c.col, QStringLiteral("Unsatisfied forward declaration: '%1'").arg(r.name),
                true);
        // For procedure P(a: Integer; b: Integer = 2), requiredCount is 1 and there are 2 params,
        // so P() and P(1, 2, 3) both fail while P(1) passes.
        if (c.argc < r.requiredCount)
            throw ScriptError::at(c.line, c.col, QStringLiteral("Not enough actual parameters"),
                                  true);
        if (c.argc > int(r.params.size()))
            throw ScriptError::at(c.line, c.col, QStringLiteral("Too many actual parameters"),
                                  true);
        // A var or out parameter needs an assignable argument, so P(x + 1) is rejected for a var
        // parameter.
        for (int k = 0; k < c.argc; ++k)
            if (r.params[size_t(k)].byRef && !c.lvalues[size_t(k)])
                throw ScriptError::at(c.line, c.col, QStringLiteral("Variable required"), true);
    }
    pending.clear();
}

// ---- types ----

TypePtr Parser::lookupType(const QString& name, const Token& at)
{
    // Search order is routine types, program types, built-in types, registered host or exception
    // classes, then any longer name starting with T, which is accepted as an object type.
    const QString lower = name.toLower();
    if (routine && routine->types.contains(lower))
        return routine->types.value(lower);
    if (prog.types.contains(lower))
        return prog.types.value(lower);
    if (TypePtr t = builtinType(lower))
        return t;
    if (env.classes.contains(lower) || lower == QLatin1String("tobject") || isExceptionClass(name))
        return basicType(TypeInfo::Object, name);
    // Classes of the host that were not registered by name still hold object
    // references; Delphi code names them freely (TForm, TField, ...).
    if (name.size() > 1 && (name.at(0) == QLatin1Char('T') || name.at(0) == QLatin1Char('t')))
        return basicType(TypeInfo::Object, name);
    error(at, QStringLiteral("Undeclared identifier: '%1'").arg(name));
}

TypePtr Parser::parseType()
{
    Nest guard(*this);
    const Token at = tok();
    // array[a..b] makes a static array whose bounds must fold to integer constants; array of T
    // makes a dynamic one.
    if (accept(Tok::KwArray)) {
        if (accept(Tok::LBracket)) {
            // array[a..b, c..d] of T is array[a..b] of array[c..d] of T
            std::vector<std::pair<qint64, qint64>> dims;
            do {
                const Token bt = tok();
                const Value lo = constantValue(parseSimpleExpr(), bt);
                expect(Tok::DotDot);
                const Value hi = constantValue(parseSimpleExpr(), bt);
                if (!lo.isInt() || !hi.isInt())
                    error(bt, QStringLiteral("Ordinal constant expected"));
                // High may equal low, and the span is at most 2^20 elements, since hi - lo must
                // stay below kMaxStaticElements.
                if (hi.i() < lo.i() || hi.i() - lo.i() >= kMaxStaticElements)
                    error(bt, QStringLiteral("Invalid array bounds"));
                dims.emplace_back(lo.i(), hi.i());
            } while (accept(Tok::Comma));
            expect(Tok::RBracket);
            expect(Tok::KwOf);
            TypePtr t = parseType();
            // static arrays are built when declared: keep them to a sane size
            qint64 total = staticElements(t.get());
            for (const auto& d : dims) {
                total *= d.second - d.first + 1;
                // The limit is checked after every multiplication, so the running product is
                // rejected as soon as it passes the limit.
                if (total > kMaxStaticElements)
                    error(at, QStringLiteral("Array type too large"));
            }
            // Built from the last dimension outward: array[1..3, 0..4] of T becomes array[1..3] of
            // array[0..4] of T.
            for (auto it = dims.rbegin(); it != dims.rend(); ++it) {
                auto a = std::make_shared<TypeInfo>();
                a->kind = TypeInfo::Array;
                a->name = QStringLiteral("array");
                a->dynamic = false;
                a->low = it->first;
                a->high = it->second;
                a->element = t;
                t = a;
            }
            return t;
        }
        expect(Tok::KwOf);
        auto a = std::make_shared<TypeInfo>();
        a->kind = TypeInfo::Array;
        a->name = QStringLiteral("array");
        // 'array of const' gets Variant elements.
        if (isWord("const")) {
            next();
            a->element = variantType();
        } else {
            a->element = parseType();
        }
        return a;
    }
    // Record, class, set and file type declarations are rejected outright.
    if (is(Tok::Ident) && (isWord("record") || isWord("class") || isWord("set") || isWord("file")))
        error(QStringLiteral("'%1' types are not supported").arg(tok().text));
    // Pointer types are all treated as plain object references.
    if (accept(Tok::Caret))
        return objectType();
    const QString name = expectIdent();
    TypePtr t = lookupType(name, at);
    if (t->kind == TypeInfo::String && accept(Tok::LBracket)) {
        parseExpression(); // string[20]: length ignored
        expect(Tok::RBracket);
    }
    return t;
}

bool Parser::isDeclared(const QString& lower) const
{
    // Inside a routine only its own names count, so a local may shadow a global of the same name.
    if (routine)
        return routine->scope.contains(lower) || routine->constants.contains(lower);
    return prog.globalIndex.contains(lower) || prog.constants.contains(lower);
}

VarInfo Parser::declareVar(const QString& name, TypePtr type, const Token& at, bool isConst)
{
    // The redeclaration check runs before the size is counted, so a duplicate never adds to
    // staticTotal.
    const QString lower = name.toLower();
    if (isDeclared(lower))
        error(at, QStringLiteral("Identifier redeclared: '%1'").arg(name));
    // Static size accumulates over the whole compilation, locals of every routine included.
    staticTotal += staticElements(type.get());
    if (staticTotal > kMaxProgramStatic)
        error(at, QStringLiteral("Too much static data"));
    VarInfo v;
    v.name = name;
    v.type = type;
    v.isConst = isConst;
    // Locals are numbered per routine from slotCount, with initialSlots kept parallel; a global's
    // slot is its position in prog.globals.
    if (routine) {
        v.slot = routine->slotCount++;
        routine->initialSlots.push_back(defaultValue(*type));
        routine->scope.insert(lower, v);
    } else {
        v.global = true;
        v.slot = int(prog.globals.size());
        prog.globals.push_back(v);
        prog.globalInit.push_back(defaultValue(*type));
        prog.globalIndex.insert(lower, v.slot);
    }
    return v;
}

// An unnamed slot for compiler-internal storage, such as with-objects and the exceptions seen in
// handlers. It is in no name index, so scripts cannot refer to it, and it starts out Empty.
VarInfo Parser::hiddenSlot(TypePtr type)
{
    VarInfo v;
    v.type = type;
    if (routine) {
        v.slot = routine->slotCount++;
        routine->initialSlots.push_back(Value());
    } else {
        v.global = true;
        v.slot = int(prog.globals.size());
        prog.globals.push_back(v);
        prog.globalInit.push_back(Value());
    }
    return v;
}

Value Parser::constantValue(ExprPtr e, const Token& at)
{
    // Evaluated at compile time; run-time errors such as a division by zero are reported as
    // compile errors at the given token.
    if (!e->isConstant())
        error(at, QStringLiteral("Constant expression expected"));
    try {
        return e->eval(constEval);
    } catch (const ScriptThrow& t) {
        error(at, toText(t.exception));
    } catch (const ValueError& ve) {
        error(at, ve.message);
    }
}

void Parser::parseVarSection()
{
    expect(Tok::KwVar);
    bool first = true;
    // a plain statement may follow the section without a begin
    while (is(Tok::Ident) && (peek().kind == Tok::Colon || peek().kind == Tok::Comma ||
                              (first && peek().kind == Tok::Semi))) {
        first = false;
        std::vector<Token> names;
        do {
            names.push_back(tok());
            expectIdent();
        } while (accept(Tok::Comma));
        // Names without a type become Variants.
        TypePtr type = variantType();
        if (accept(Tok::Colon))
            type = parseType();
        std::optional<Value> init;
        if (accept(Tok::Eq)) {
            const Token at = tok();
            // The initializer is evaluated and coerced once and then copied to every name of the
            // group: 'var a, b: Integer = 5' sets both.
            init = coerceInit(constantValue(parseExpression(), at), *type, at);
        }
        for (const Token& n : names) {
            const VarInfo v = declareVar(n.text, type, n);
            if (init) {
                if (routine)
                    routine->initialSlots[size_t(v.slot)] = *init;
                else
                    prog.globalInit[size_t(v.slot)] = *init;
            }
        }
        expect(Tok::Semi);
    }
}

void Parser::parseConstSection()
{
    expect(Tok::KwConst);
    while (is(Tok::Ident) && (peek().kind == Tok::Eq || peek().kind == Tok::Colon)) {
        const Token nameTok = next();
        const QString lower = nameTok.text.toLower();
        // Typed constants become ordinary variables with an initial value, so scripts can assign
        // to them.
        if (accept(Tok::Colon)) {
            // typed constant: an initialised variable, as in Delphi
            TypePtr type = parseType();
            expect(Tok::Eq);
            const Token at = tok();
            const Value v = coerceInit(constantValue(parseExpression(), at), *type, at);
            const VarInfo var = declareVar(nameTok.text, type, nameTok);
            if (routine)
                routine->initialSlots[size_t(var.slot)] = v;
            else
                prog.globalInit[size_t(var.slot)] = v;
        } else {
            expect(Tok::Eq);
            const Token at = tok();
            // Untyped constants hold no slot; resolve replaces each use with a literal of this
            // value.
            const Value v = constantValue(parseExpression(), at);
            if (isDeclared(lower))
                error(nameTok, QStringLiteral("Identifier redeclared: '%1'").arg(nameTok.text));
            if (routine)
                routine->constants.insert(lower, v);
            else
                prog.constants.insert(lower, v);
        }
        expect(Tok::Semi);
    }
}

void Parser::parseTypeSection()
{
    expect(Tok::KwType);
    while (is(Tok::Ident) && peek().kind == Tok::Eq) {
        const QString name = next().text;
        expect(Tok::Eq);
        TypePtr t = parseType();
        // Type names go into a hash, so a later definition of the same name replaces an earlier
        // one.
        if (routine)
            routine->types.insert(name.toLower(), t);
        else
            prog.types.insert(name.toLower(), t);
        expect(Tok::Semi);
    }
}

void Parser::parseRoutine()
{
    const Token kw = next();
    if (routine)
        error(kw, QStringLiteral("Nested routines are not supported"));
    QString name = expectIdent();
    while (accept(Tok::Dot))
        name = expectIdent();
    // Every routine was registered by prescanRoutines. A missing entry or one already defined
    // means a second body, and a clash with a global or constant is a redeclaration too.
    Routine* r = prog.routineIndex.value(name.toLower());
    if (!r || r->defined)
        error(kw, QStringLiteral("Identifier redeclared: '%1'").arg(name));
    if (prog.globalIndex.contains(name.toLower()) || prog.constants.contains(name.toLower()))
        error(kw, QStringLiteral("Identifier redeclared: '%1'").arg(name));

    // a forward declaration followed by the definition: the definition's
    // parameter list wins
    r->params.clear();
    // A forward header may already have filled these, so they are reset; otherwise its parameters
    // would be declared twice.
    r->scope.clear();
    r->constants.clear();
    r->types.clear();
    r->initialSlots.clear();
    r->slotCount = 0;
    r->requiredCount = 0;
    r->isFunction = kw.kind == Tok::KwFunction;
    routine = r;
    if (accept(Tok::LParen)) {
        if (!is(Tok::RParen)) {
            do {
                bool byRef = false;
                // var and out make by-reference parameters; const is accepted and has no effect.
                if (accept(Tok::KwVar) || accept(Tok::KwOut))
                    byRef = true;
                else
                    accept(Tok::KwConst);
                std::vector<Token> names;
                do {
                    names.push_back(tok());
                    expectIdent();
                } while (accept(Tok::Comma));
                TypePtr type = variantType();
                if (accept(Tok::Colon))
                    type = parseType();
                ExprPtr def;
                if (accept(Tok::Eq)) {
                    const Token at = tok();
                    auto lit = node<Literal>(at);
                    // A default value is evaluated once per group, and each name below gets its
                    // own Literal copy because a node has a single owner.
                    lit->v = coerceInit(constantValue(parseExpression(), at), *type, at);
                    def = std::move(lit);
                }
                for (const Token& n : names) {
                    // Once a parameter has a default, every later one needs one too: with (a:
                    // Integer = 1; b: Integer), requiredCount 0 differs from params.size() 1 at b.
                    if (!def && r->requiredCount != int(r->params.size()))
                        error(n, QStringLiteral("Default value required for '%1'").arg(n.text));
                    Param prm;
                    prm.name = n.text;
                    prm.type = type;
                    prm.byRef = byRef;
                    if (def) {
                        auto lit = node<Literal>(n);
                        lit->v = static_cast<Literal*>(def.get())->v;
                        prm.defaultValue = std::move(lit);
                    } else {
                        ++r->requiredCount;
                    }
                    // declareVar returns a copy made before byRef was known, so the scope entry is
                    // overwritten to carry the flag.
                    VarInfo v = declareVar(n.text, type, n);
                    v.byRef = byRef;
                    r->scope[n.text.toLower()] = v;
                    r->params.push_back(std::move(prm));
                }
            } while (accept(Tok::Semi));
        }
        expect(Tok::RParen);
    }
    if (r->isFunction) {
        r->resultType = variantType();
        if (accept(Tok::Colon))
            r->resultType = parseType();
        const Token at = tok();
        // Result is declared after the parameters, so a parameter named Result clashes with it.
        if (r->scope.contains(QStringLiteral("result")))
            error(at, QStringLiteral("Identifier redeclared: 'Result'"));
        r->resultSlot = declareVar(QStringLiteral("Result"), r->resultType, at).slot;
    }
    expect(Tok::Semi);
    // A forward header leaves the routine undefined; its calls fail in finishPending unless a body
    // follows later.
    if (is(Tok::KwForward)) {
        next();
        expect(Tok::Semi);
        routine = nullptr;
        return;
    }
    for (;;) {
        if (is(Tok::KwVar))
            parseVarSection();
        else if (is(Tok::KwConst))
            parseConstSection();
        else if (is(Tok::KwType))
            parseTypeSection();
        else
            break;
    }
    if (is(Tok::KwProcedure) || is(Tok::KwFunction))
        error(QStringLiteral("Nested routines are not supported"));
    if (!is(Tok::KwBegin))
        expect(Tok::KwBegin);
    // Loops outside the body must not let break or continue through inside it.
    loopDepth = 0;
    r->defined = true; // recursion inside the body is checked like any call
    r->body = parseCompound();
    expect(Tok::Semi);
    routine = nullptr;
}

// ---- statements ----

void Parser::parseStatementList(std::vector<StmtPtr>& out, std::initializer_list<Tok> enders)
{
    // Statements are separated by semicolons until one of the enders appears. An extra semicolon
    // before an ender is allowed, and reaching the end of input reports the first ender as
    // expected.
    auto atEnd = [&] {
        for (Tok t : enders)
            if (is(t))
                return true;
        return false;
    };
    while (!atEnd()) {
        if (is(Tok::End))
            expect(*enders.begin());
        out.push_back(parseStatement());
        if (atEnd())
            break;
        expect(Tok::Semi);
    }
}

StmtPtr Parser::parseStatement()
{
    Nest guard(*this);
    StmtPtr s;
    switch (tok().kind) {
    case Tok::KwBegin:
        s = parseCompound();
        break;
    case Tok::KwIf:
        s = parseIf();
        break;
    case Tok::KwWhile:
        s = parseWhile();
        break;
    case Tok::KwRepeat:
        s = parseRepeat();
        break;
    case Tok::KwFor:
        s = parseFor();
        break;
    case Tok::KwCase:
        s = parseCase();
        break;
    case Tok::KwTry:
        s = parseTry();
        break;
    case Tok::KwRaise:
        s = parseRaise();
        break;
    case Tok::KwWith:
        s = parseWith();
        break;
    case Tok::Semi:
    case Tok::KwEnd:
    case Tok::KwElse:
    case Tok::KwUntil:
    case Tok::KwExcept:
    case Tok::KwFinally:
    case Tok::End:
        // Empty statements are not hooked, so markExecutable skips their lines.
        s = node<EmptyStmt>(tok());
        s->hooked = false;
        break;
    case Tok::Ident:
        // break, continue and exit are plain identifiers; they become jumps only if no visible
        // variable carries that name.
        if (isWord("break") || isWord("continue") || isWord("exit")) {
            const QString lower = tok().text.toLower();
            if (!findVar(lower)) {
                s = parseJump();
                break;
            }
        }
        s = parseSimple();
        break;
    default:
        s = parseSimple();
        break;
    }
    markExecutable(s.get());
    return s;
}

StmtPtr Parser::parseCompound()
{
    const Token at = expect(Tok::KwBegin);
    auto c = node<Compound>(at);
    parseStatementList(c->body, {Tok::KwEnd});
    expect(Tok::KwEnd);
    return c;
}

StmtPtr Parser::parseIf()
{
    const Token at = expect(Tok::KwIf);
    auto s = node<IfStmt>(at);
    s->cond = parseExpression();
    expect(Tok::KwThen);
    // A dangling else binds to the nearest if, since the inner parseStatement takes it first.
    s->then = parseStatement();
    if (accept(Tok::KwElse))
        s->otherwise = parseStatement();
    return s;
}

StmtPtr Parser::parseWhile()
{
    const Token at = expect(Tok::KwWhile);
    auto s = node<WhileStmt>(at);
    s->cond = parseExpression();
    expect(Tok::KwDo);
    ++loopDepth;
    s->body = parseStatement();
    --loopDepth;
    return s;
}

StmtPtr Parser::parseRepeat()
{
    const Token at = expect(Tok::KwRepeat);
    auto s = node<RepeatStmt>(at);
    ++loopDepth;
    parseStatementList(s->body, {Tok::KwUntil});
    --loopDepth;
    expect(Tok::KwUntil);
    s->cond = parseExpression();
    return s;
}

StmtPtr Parser::parseFor()
{
    const Token at = expect(Tok::KwFor);
    auto s = node<ForStmt>(at);
    const Token vt = tok();
    const QString name = expectIdent();
    // The control variable is resolved as an assignment target and must be a plain local, global
    // or by-reference local, not an indexed or member expression.
    s->var = resolve(vt, name, {}, false, true);
    if (!dynamic_cast<LocalVar*>(s->var.get()) && !dynamic_cast<GlobalVar*>(s->var.get()))
        error(vt, QStringLiteral("For loop control variable must be a simple variable"));
    if (!s->var->isLValue())
        error(vt, QStringLiteral("Left side cannot be assigned to"));
    expect(Tok::Assign);
    s->from = parseExpression();
    if (accept(Tok::KwDownto))
        s->down = true;
    else
        expect(Tok::KwTo);
    s->to = parseExpression();
    expect(Tok::KwDo);
    ++loopDepth;
    s->body = parseStatement();
    --loopDepth;
    return s;
}

std::vector<SetElement> Parser::parseLabels(Tok closer)
{
    // Shared by case labels and set literals: a comma list of single values or lo..hi ranges,
    // empty when the closer comes at once.
    std::vector<SetElement> out;
    if (is(closer))
        return out;
    do {
        SetElement e;
        e.lo = parseExpression();
        if (accept(Tok::DotDot))
            e.hi = parseExpression();
        out.push_back(std::move(e));
    } while (accept(Tok::Comma));
    return out;
}

StmtPtr Parser::parseCase()
{
    const Token at = expect(Tok::KwCase);
    auto s = node<CaseStmt>(at);
    s->value = parseExpression();
    expect(Tok::KwOf);
    while (!is(Tok::KwElse) && !is(Tok::KwEnd)) {
        CaseBranch b;
        b.labels = parseLabels(Tok::Colon);
        if (b.labels.empty())
            error(QStringLiteral("Constant expression expected"));
        expect(Tok::Colon);
        b.body = parseStatement();
        s->branches.push_back(std::move(b));
        // A branch without a trailing semicolon must be the last one, so else or end has to
        // follow.
        if (!accept(Tok::Semi))
            break;
    }
    // The else part takes a whole statement list, as in Delphi, not just one statement.
    if (accept(Tok::KwElse)) {
        auto c = node<Compound>(tok());
        parseStatementList(c->body, {Tok::KwEnd});
        s->otherwise = std::move(c);
    }
    expect(Tok::KwEnd);
    return s;
}

StmtPtr Parser::parseTry()
{
    const Token at = expect(Tok::KwTry);
    auto body = node<Compound>(at);
    parseStatementList(body->body, {Tok::KwExcept, Tok::KwFinally});
    if (accept(Tok::KwFinally)) {
        auto s = node<TryFinally>(at);
        s->body = std::move(body);
        auto f = node<Compound>(tok());
        parseStatementList(f->body, {Tok::KwEnd});
        expect(Tok::KwEnd);
        s->final = std::move(f);
        return s;
    }
    expect(Tok::KwExcept);
    auto s = node<TryExcept>(at);
    s->body = std::move(body);
    // Each except block gets a hidden slot for the caught exception; pushing it onto handlerSlots
    // lets a bare raise anywhere inside re-raise it.
    const VarInfo cur = hiddenSlot(objectType());
    s->current = varExpr(cur, at);
    handlerSlots.push_back(cur);
    if (isWord("on")) {
        while (isWord("on")) {
            const Token on = next();
            ExceptHandler h;
            const Token first = tok();
            QString cls = expectIdent();
            // In 'on E: EClass do' the first identifier was the variable; it gets its own slot and
            // is visible only in that handler's body.
            if (accept(Tok::Colon)) {
                const VarInfo v = hiddenSlot(objectType());
                QHash<QString, VarInfo> scope;
                scope.insert(first.text.toLower(), v);
                blockScopes.push_back(scope);
                h.var = varExpr(v, first);
                cls = expectIdent();
            }
            // The handler class must be a known exception class or a registered host class.
            if (!isExceptionClass(cls) && !env.classes.contains(cls.toLower()))
                error(on, QStringLiteral("Undeclared identifier: '%1'").arg(cls));
            h.className = cls;
            expect(Tok::KwDo);
            h.body = parseStatement();
            if (h.var)
                blockScopes.pop_back();
            s->handlers.push_back(std::move(h));
            if (!accept(Tok::Semi))
                break;
        }
        if (accept(Tok::KwElse)) {
            auto c = node<Compound>(tok());
            parseStatementList(c->body, {Tok::KwEnd});
            s->otherwise = std::move(c);
        }
    } else {
        auto c = node<Compound>(tok());
        parseStatementList(c->body, {Tok::KwEnd});
        s->otherwise = std::move(c);
    }
    handlerSlots.pop_back();
    expect(Tok::KwEnd);
    return s;
}

StmtPtr Parser::parseRaise()
{
    const Token at = expect(Tok::KwRaise);
    auto s = node<RaiseStmt>(at);
    // raise with nothing after it re-raises, which is only possible inside an except block.
    if (is(Tok::Semi) || is(Tok::KwEnd) || is(Tok::KwElse) || is(Tok::KwUntil) || is(Tok::End)) {
        if (handlerSlots.empty())
            error(at, QStringLiteral("Re-raising an exception only allowed in exception handlers"));
        s->current = varExpr(handlerSlots.back(), at);
        return s;
    }
    s->value = parseExpression();
    // 'raise X at Addr' is accepted, and the address is parsed and discarded.
    if (isWord("at")) {
        next();
        parseExpression();
    }
    return s;
}

StmtPtr Parser::parseWith()
{
    const Token at = expect(Tok::KwWith);
    auto s = node<WithStmt>(at);
    size_t pushed = 0;
    do {
        ExprPtr e = parseExpression();
        // The object expression is stored in a hidden Variant slot, and names in the body are
        // checked against it at run time.
        const VarInfo slot = hiddenSlot(variantType());
        s->objects.emplace_back(varExpr(slot, at), std::move(e));
        withSlots.push_back(slot);
        ++pushed;
    } while (accept(Tok::Comma));
    expect(Tok::KwDo);
    s->body = parseStatement();
    // Pops exactly the slots pushed here, so nested with statements restore the outer list.
    withSlots.resize(withSlots.size() - pushed);
    return s;
}

StmtPtr Parser::parseJump()
{
    const Token at = next();
    auto s = node<JumpStmt>(at);
    const QString w = at.text.toLower();
    if (w == QLatin1String("exit")) {
        s->flow = Flow::Exit;
        if (accept(Tok::LParen)) {
            if (!is(Tok::RParen)) {
                // Exit(value) stores the value into the function's Result slot before leaving;
                // procedures and program level reject it.
                if (!routine || !routine->isFunction)
                    error(at, QStringLiteral("Exit with a value is only allowed in functions"));
                s->result = parseExpression();
                VarInfo rv = routine->scope.value(QStringLiteral("result"));
                s->resultSlot = varExpr(rv, at);
            }
            expect(Tok::RParen);
        }
        return s;
    }
    // break and continue outside a loop are compile errors.
    if (loopDepth == 0)
        error(at, QStringLiteral("BREAK or CONTINUE outside of loop"));
    s->flow = w == QLatin1String("break") ? Flow::Break : Flow::Continue;
    return s;
}

StmtPtr Parser::parseSimple()
{
    const Token at = tok();
    ExprPtr e;
    // Identifiers go through parseName and postfix parsing so that targets like Obj.Prop or a[i]
    // can be followed by ':='.
    if (is(Tok::Ident)) {
        e = parseName();
        e = parsePostfix(std::move(e));
    } else {
        e = parseExpression();
    }
    if (accept(Tok::Assign)) {
        if (!e->isLValue())
            error(at, QStringLiteral("Left side cannot be assigned to"));
        ExprPtr value = parseExpression();
        // s := s + x on a plain variable appends in place
        auto* add = dynamic_cast<Binary*>(value.get());
        // The two nodes must be the same class as well as the same slot, because a by-reference
        // local and a plain local can share a slot number.
        auto sameVar = [&](const Expr* a, const Expr* b) {
            auto* la = dynamic_cast<const LocalVar*>(a);
            auto* lb = dynamic_cast<const LocalVar*>(b);
            if (la && lb)
                return la->slot == lb->slot && typeid(*la) == typeid(*lb);
            auto* ga = dynamic_cast<const GlobalVar*>(a);
            auto* gb = dynamic_cast<const GlobalVar*>(b);
            return ga && gb && ga->slot == gb->slot;
        };
        // s := s + x on a String or Variant variable becomes an in-place append. s := x + s stays
        // an ordinary assignment, and the Binary node is dropped once its right side is moved out.
        if (add && add->op == Op::Add && sameVar(e.get(), add->l.get()) && e->declaredType() &&
            (e->declaredType()->kind == TypeInfo::String ||
             e->declaredType()->kind == TypeInfo::Variant)) {
            auto s = node<AppendStmt>(at);
            s->target = std::move(e);
            s->addend = std::move(add->r);
            return s;
        }
        auto s = node<AssignStmt>(at);
        s->target = std::move(e);
        s->value = std::move(value);
        return s;
    }
    // A bare expression is a statement only if it is a call, a member access or a with-name; 'x;'
    // or '1 + 2;' is an error.
    if (!dynamic_cast<CallScript*>(e.get()) && !dynamic_cast<CallHost*>(e.get()) &&
        !dynamic_cast<CallBuiltin*>(e.get()) && !dynamic_cast<Intrinsic*>(e.get()) &&
        !dynamic_cast<MemberCall*>(e.get()) && !dynamic_cast<MemberExpr*>(e.get()) &&
        !dynamic_cast<WithName*>(e.get()))
        error(at, QStringLiteral("Statement expected but expression found"));
    auto s = node<ExprStmt>(at);
    s->e = std::move(e);
    return s;
}

// ---- expressions ----

ExprPtr Parser::binary(const Token& at, Op op, ExprPtr l, ExprPtr r)
{
    auto b = node<Binary>(at);
    b->op = op;
    // And and or skip their right side unless complete boolean evaluation was requested.
    b->shortCircuit = !completeBool;
    checkDepth(b.get(), {l.get(), r.get()});
    b->l = std::move(l);
    b->r = std::move(r);
    return fold(std::move(b));
}

ExprPtr Parser::fold(ExprPtr e)
{
    // Literals and non-constant expressions are returned unchanged.
    if (!e->isConstant() || dynamic_cast<Literal*>(e.get()))
        return e;
    try {
        auto lit = std::make_unique<Literal>();
        lit->line = e->line;
        lit->col = e->col;
        lit->v = e->eval(constEval);
        return lit;
    } catch (...) {
        return e; // the error belongs to run time
    }
}

namespace {

// Pascal's operator levels: 0 relational, 1 additive, 2 multiplicative.
struct OpEntry
{
    Tok tok;
    Op op;
    int level;
};

// 'in' and 'is' are missing here because parseLevel handles them itself at level 0. As in Pascal,
// and binds like multiplication and or like addition.
constexpr OpEntry kOperators[] = {
    {Tok::Eq, Op::Eq, 0},      {Tok::Ne, Op::Ne, 0},     {Tok::Lt, Op::Lt, 0},
    {Tok::Gt, Op::Gt, 0},      {Tok::Le, Op::Le, 0},     {Tok::Ge, Op::Ge, 0},
    {Tok::Plus, Op::Add, 1},   {Tok::Minus, Op::Sub, 1}, {Tok::KwOr, Op::Or, 1},
    {Tok::KwXor, Op::Xor, 1},  {Tok::Star, Op::Mul, 2},  {Tok::Slash, Op::FDiv, 2},
    {Tok::KwDiv, Op::IDiv, 2}, {Tok::KwMod, Op::Mod, 2}, {Tok::KwAnd, Op::And, 2},
    {Tok::KwShl, Op::Shl, 2},  {Tok::KwShr, Op::Shr, 2},
};

bool operatorAt(int level, Tok t, Op* op)
{
    for (const OpEntry& e : kOperators)
        if (e.level == level && e.tok == t) {
            *op = e.op;
            return true;
        }
    return false;
}

} // namespace

ExprPtr Parser::parseExpression()
{
    Nest guard(*this);
    return parseLevel(0);
}

// Left-associative at every level: 1 - 2 - 3 builds Sub(Sub(1, 2), 3), which binary folds to -4.
// Level 2 takes its operands from parseFactor.
ExprPtr Parser::parseLevel(int level)
{
    auto operand = [&] { return level < 2 ? parseLevel(level + 1) : parseFactor(); };
    ExprPtr l = operand();
    for (;;) {
        const Token at = tok();
        Op op;
        if (level == 0 && at.kind == Tok::KwIn) {
            next();
            auto in = node<InExpr>(at);
            // The set side of 'in' is parsed at additive level, and the loop continues, so further
            // relational operators apply to the whole 'in' result.
            ExprPtr set = parseLevel(1);
            checkDepth(in.get(), {l.get(), set.get()});
            in->value = std::move(l);
            in->set = std::move(set);
            l = std::move(in);
            continue;
        }
        if (level == 0 && at.kind == Tok::KwIs)
            error(at, QStringLiteral("'is' is not supported"));
        if (!operatorAt(level, at.kind, &op))
            return l;
        next();
        l = binary(at, op, std::move(l), operand());
    }
}

ExprPtr Parser::parseFactor()
{
    Nest guard(*this);
    const Token at = tok();
    Op op;
    if (accept(Tok::KwNot))
        op = Op::Not;
    else if (accept(Tok::Minus))
        op = Op::Neg;
    else if (accept(Tok::Plus))
        op = Op::Pos;
    else if (accept(Tok::At))
        return parseFactor();
    else
        return parsePrimary();
    ExprPtr e = parseFactor();
    auto u = node<Unary>(at);
    u->op = op;
    checkDepth(u.get(), {e.get()});
    u->e = std::move(e);
    // Unary results are folded, so -5 becomes a single literal.
    return fold(std::move(u));
}

ExprPtr Parser::parsePrimary()
{
    const Token at = tok();
    ExprPtr e;
    switch (at.kind) {
    case Tok::Int: {
        next();
        auto l = node<Literal>(at);
        l->v = Value(at.i);
        e = std::move(l);
        break;
    }
    case Tok::Float: {
        next();
        auto l = node<Literal>(at);
        l->v = Value(at.d);
        e = std::move(l);
        break;
    }
    case Tok::Str: {
        next();
        auto l = node<Literal>(at);
        l->v = Value(at.text);
        e = std::move(l);
        break;
    }
    case Tok::KwNil: {
        next();
        auto l = node<Literal>(at);
        l->v = Value::nil();
        e = std::move(l);
        break;
    }
    case Tok::LParen: {
        next();
        e = parseExpression();
        expect(Tok::RParen);
        break;
    }
    case Tok::LBracket: {
        next();
        auto s = node<SetLiteral>(at);
        s->items = parseLabels(Tok::RBracket);
        // A set literal has any number of children, so its depth is computed here instead of with
        // checkDepth.
        int d = 0;
        for (const SetElement& el : s->items)
            d = qMax(d, qMax(el.lo->depth, el.hi ? el.hi->depth : 0));
        s->depth = d + 1;
        expect(Tok::RBracket);
        e = fold(std::move(s));
        break;
    }
    case Tok::Ident:
        e = parseName();
        break;
    default:
        error(at, QStringLiteral("Expression expected but %1 found").arg(tokenName(at.kind)));
    }
    return parsePostfix(std::move(e));
}

std::vector<ExprPtr> Parser::parseArgs()
{
    std::vector<ExprPtr> args;
    expect(Tok::LParen);
    if (!is(Tok::RParen)) {
        do {
            args.push_back(parseExpression());
        } while (accept(Tok::Comma));
    }
    expect(Tok::RParen);
    return args;
}

ExprPtr Parser::parseName()
{
    const Token at = next();
    // The target flag is set only when ':=' directly follows the name, before any arguments.
    const bool assignTarget = is(Tok::Assign);
    if (!withSlots.empty()) {
        // The name may be a member of a with-object: decide at run time,
        // with what the name means outside as the fallback.
        auto w = node<WithName>(at);
        w->name = at.text;
        // Innermost with-object first, so the nearest with wins at run time.
        for (auto it = withSlots.rbegin(); it != withSlots.rend(); ++it)
            w->objects.push_back(varExpr(*it, at));
        if (is(Tok::LParen)) {
            w->call = true;
            w->args = parseArgs();
            for (const ExprPtr& a : w->args)
                w->depth = qMax(w->depth, a->depth + 1);
        }
        // the fallback shares the argument nodes: one of the two paths runs
        std::vector<ExprPtr> proxies;
        for (const ExprPtr& a : w->args) {
            auto px = std::make_unique<ArgProxy>();
            px->line = a->line;
            px->col = a->col;
            px->depth = a->depth;
            px->target = a.get();
            proxies.push_back(std::move(px));
        }
        try {
            w->fallback = resolve(at, at.text, std::move(proxies), w->call, assignTarget);
        } catch (const ScriptError&) {
            w->fallback.reset();
        }
        return w;
    }
    std::vector<ExprPtr> args;
    bool parens = false;
    if (is(Tok::LParen)) {
        args = parseArgs();
        parens = true;
    }
    return resolve(at, at.text, std::move(args), parens, assignTarget);
}

ExprPtr Parser::parsePostfix(ExprPtr e)
{
    for (;;) {
        const Token at = tok();
        if (accept(Tok::Dot)) {
            const Token nt = tok();
            const QString name = expectIdent();
            if (is(Tok::LParen)) {
                auto c = node<MemberCall>(nt);
                c->name = name;
                c->args = parseArgs();
                int d = e->depth;
                for (const ExprPtr& a : c->args)
                    d = qMax(d, a->depth);
                c->depth = d + 1;
                c->base = std::move(e);
                if (c->depth > kMaxNesting)
                    error(nt, QStringLiteral("Expression too complex"));
                e = std::move(c);
            } else {
                auto m = node<MemberExpr>(nt);
                m->name = name;
                checkDepth(m.get(), {e.get()});
                m->base = std::move(e);
                e = std::move(m);
            }
        } else if (accept(Tok::LBracket)) {
            // a[i, j] is parsed exactly like a[i][j]: one IndexExpr per index.
            do {
                auto ix = node<IndexExpr>(at);
                ExprPtr idx = parseExpression();
                checkDepth(ix.get(), {e.get(), idx.get()});
                ix->base = std::move(e);
                ix->index = std::move(idx);
                e = std::move(ix);
            } while (accept(Tok::Comma));
            expect(Tok::RBracket);
        } else if (accept(Tok::Caret)) {
            // pointer dereference of an object reference: a no-op here
        } else {
            return e;
        }
    }
}

const VarInfo* Parser::findVar(const QString& lower) const
{
    // Lookup order is handler scopes innermost first, then the current routine's locals and
    // parameters, then globals.
    for (auto it = blockScopes.rbegin(); it != blockScopes.rend(); ++it) {
        auto f = it->constFind(lower);
        if (f != it->constEnd())
            return &f.value();
    }
    if (routine) {
        auto f = routine->scope.constFind(lower);
        if (f != routine->scope.constEnd())
            return &f.value();
    }
    auto g = prog.globalIndex.constFind(lower);
    if (g != prog.globalIndex.constEnd())
        return &prog.globals[size_t(g.value())];
    return nullptr;
}

ExprPtr Parser::varExpr(const VarInfo& v, const Token& at) const
{
    if (v.global) {
        auto g = std::make_unique<GlobalVar>();
        g->line = at.line;
        g->col = at.col;
        g->slot = v.slot;
        g->type = v.type;
        g->readOnly = v.isConst;
        return g;
    }
    std::unique_ptr<LocalVar> l =
        v.byRef ? std::make_unique<LocalRefVar>() : std::make_unique<LocalVar>();
    l->line = at.line;
    l->col = at.col;
    l->slot = v.slot;
    l->type = v.type;
    l->readOnly = v.isConst;
    return l;
}

ExprPtr Parser::resolve(const Token& at, const QString& name, std::vector<ExprPtr> args,
                        bool parens, bool assignTarget)
{
    // Resolution order: the function's own name as a target, variables, routine and program
    // constants, script routines, host constants, objects, functions and classes, exception
    // classes, literal words, built-in constants, intrinsics, then built-ins. An earlier match
    // hides a later one, so a script routine named Trim replaces the built-in.
    const QString lower = name.toLower();
    int argDepth = 0;
    for (const ExprPtr& a : args)
        argDepth = qMax(argDepth, a->depth);
    auto noArgs = [&] {
        if (parens)
            error(at, QStringLiteral("'%1' is not a routine").arg(name));
    };
    auto literal = [&](const Value& v) {
        noArgs();
        auto l = node<Literal>(at);
        l->v = v;
        return ExprPtr(std::move(l));
    };

    // assigning to the function's own name sets its result
    if (routine && routine->isFunction && assignTarget && !parens &&
        lower == routine->name.toLower())
        return varExpr(routine->scope.value(QStringLiteral("result")), at);

    if (const VarInfo* v = findVar(lower)) {
        if (parens)
            error(at, QStringLiteral("'%1' is not a routine").arg(name));
        return varExpr(*v, at);
    }
    if (routine && routine->constants.contains(lower))
        return literal(routine->constants.value(lower));
    if (prog.constants.contains(lower))
        return literal(prog.constants.value(lower));

    // Calls to script routines are validated later in finishPending, since the routine's
    // parameters may not be parsed yet.
    if (Routine* r = prog.routineIndex.value(lower)) {
        auto c = node<CallScript>(at);
        c->routine = r;
        c->depth = argDepth + 1;
        PendingCall pc{r, int(args.size()), {}, at.line, at.col};
        for (const ExprPtr& a : args)
            pc.lvalues.push_back(a->isLValue());
        pending.push_back(std::move(pc));
        c->args = std::move(args);
        return c;
    }
    if (env.constants.contains(lower))
        return literal(env.constants.value(lower));
    if (HostObject* h = env.objectIndex.value(lower)) {
        noArgs();
        auto e = node<HostObjectExpr>(at);
        e->host = h;
        return e;
    }
    if (HostFunction* f = env.functionIndex.value(lower)) {
        // Host functions are fully known already, so their argument counts are checked right away.
        if (int(args.size()) < f->required)
            error(at, QStringLiteral("Not enough actual parameters"));
        if (args.size() > size_t(f->params.size()))
            error(at, QStringLiteral("Too many actual parameters"));
        auto c = node<CallHost>(at);
        c->fn = f;
        c->depth = argDepth + 1;
        c->args = std::move(args);
        return c;
    }
    if (env.classes.contains(lower))
        return literal(env.classes.value(lower));
    if (isExceptionClass(name))
        return literal(makeClassRef(name, nullptr));

    if (lower == QLatin1String("true"))
        return literal(Value(true));
    if (lower == QLatin1String("false"))
        return literal(Value(false));
    if (lower == QLatin1String("null"))
        return literal(Value::null());
    if (lower == QLatin1String("unassigned"))
        return literal(Value());
    if (Value c; builtinConstant(lower, &c))
        return literal(c);

    static const QHash<QString, Intrinsic::Kind> intrinsics = {
        {QStringLiteral("inc"), Intrinsic::Inc},
        {QStringLiteral("dec"), Intrinsic::Dec},
        {QStringLiteral("setlength"), Intrinsic::SetLength},
        {QStringLiteral("insert"), Intrinsic::Insert},
        {QStringLiteral("delete"), Intrinsic::Delete},
        {QStringLiteral("high"), Intrinsic::High},
        {QStringLiteral("low"), Intrinsic::Low},
        {QStringLiteral("decodedate"), Intrinsic::DecodeDate},
        {QStringLiteral("decodetime"), Intrinsic::DecodeTime},
    };
    auto in = intrinsics.constFind(lower);
    if (in != intrinsics.constEnd()) {
        // argument counts and which arguments must be variables
        struct Shape
        {
            int min, max;
            std::vector<int> vars;
        };
        // vars lists the argument positions that must be variables: Insert(src, target, index)
        // needs position 1, and DecodeDate(d, y, m, day) needs positions 1 to 3.
        static const QHash<int, Shape> shapes = {
            {Intrinsic::Inc, {1, 2, {0}}},
            {Intrinsic::Dec, {1, 2, {0}}},
            {Intrinsic::SetLength, {2, 2, {0}}},
            {Intrinsic::Insert, {3, 3, {1}}},
            {Intrinsic::Delete, {3, 3, {0}}},
            {Intrinsic::High, {1, 1, {}}},
            {Intrinsic::Low, {1, 1, {}}},
            {Intrinsic::DecodeDate, {4, 4, {1, 2, 3}}},
            {Intrinsic::DecodeTime, {5, 5, {1, 2, 3, 4}}},
        };
        const Shape& sh = shapes[in.value()];
        if (int(args.size()) < sh.min)
            error(at, QStringLiteral("Not enough actual parameters"));
        if (int(args.size()) > sh.max)
            error(at, QStringLiteral("Too many actual parameters"));
        // Indexing is in range because the minimum count was checked first and every listed
        // position is below it.
        for (int k : sh.vars)
            if (!args[size_t(k)]->isLValue())
                error(at, QStringLiteral("Variable required"));
        auto n = node<Intrinsic>(at);
        n->kind = in.value();
        n->depth = argDepth + 1;
        n->args = std::move(args);
        return n;
    }
    if (const Builtin* b = findBuiltin(lower)) {
        if (int(args.size()) < b->minArgs)
            error(at, QStringLiteral("Not enough actual parameters"));
        if (int(args.size()) > b->maxArgs)
            error(at, QStringLiteral("Too many actual parameters"));
        auto c = node<CallBuiltin>(at);
        c->fn = b;
        c->depth = argDepth + 1;
        c->args = std::move(args);
        // Built-in calls pass through fold like operators, so a call the node reports as constant,
        // such as Length('abc'), can become a literal.
        return fold(std::move(c));
    }
    error(at, QStringLiteral("Undeclared identifier: '%1'").arg(name));
}

ExprPtr Parser::parseStandaloneExpression(const Routine* r)
{
    // Parses one expression in the scope of the given routine, so its locals and parameters are
    // visible; the expression must consume all input.
    routine = const_cast<Routine*>(r);
    ExprPtr e = parseExpression();
    if (!is(Tok::End))
        error(QStringLiteral("Unexpected %1 after the expression").arg(tokenName(tok().kind)));
    finishPending();
    routine = nullptr;
    return e;
}

} // namespace

std::shared_ptr<Program> compileProgram(const QString& source, std::shared_ptr<Environment> env,
                                        bool completeBoolEval)
{
    // The Program keeps the source and shares ownership of the environment whose names were
    // resolved into it.
    auto prog = std::make_shared<Program>();
    prog->source = source;
    prog->env = std::move(env);
    Parser ps(source, *prog, completeBoolEval);
    ps.parseProgram();
    return prog;
}

ExprPtr compileExpression(const QString& text, Program& program, const Routine* routine,
                          bool completeBoolEval)
{
    // Parses into an existing program, so names resolve against its declarations.
    Parser ps(text, program, completeBoolEval);
    // Watches must not leave new declarations behind.
    const size_t globals = program.globals.size();
    ExprPtr e = ps.parseStandaloneExpression(routine);
    // Text that added global slots while parsing is rejected.
    if (program.globals.size() != globals)
        throw ScriptError::at(1, 1, QStringLiteral("Not an expression"), true);
    return e;
}

} // namespace kjx::script
