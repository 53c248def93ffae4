// Times the same loops in the script engine and in Lua 5.4 and prints the
// ratio of each pair. Run: build/bench/bench_script [scale]

#include "ScriptEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <lua.hpp>

#include <cstdio>

namespace {

// One loop written in both languages; the two results are compared when printed.
struct Case
{
    const char* name;
    QString pascal;
    QString lua;
};

// Compiling happens before the timer, so only run is timed. Each output signal overwrites result,
// so the last printed text is kept. A compile error returns -1; a run error is printed, but the
// elapsed time is still returned.
double timePascal(const QString& src, QString* result)
{
    kjx::script::ScriptEngine e;
    QObject::connect(&e, &kjx::script::ScriptEngine::output,
                     [&](const QString& t) { *result = t; });
    if (!e.compile(src)) {
        std::fprintf(stderr, "%s\n", qPrintable(e.lastError().text()));
        return -1;
    }
    QElapsedTimer t;
    t.start();
    if (!e.run())
        std::fprintf(stderr, "%s\n", qPrintable(e.lastError().text()));
    return double(t.nsecsElapsed()) / 1e6;
}

// The chunk is loaded before the timer, and only the call is timed. The one returned value, or the
// error message on failure, is taken from the top of the stack as text.
double timeLua(const QString& src, QString* result)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    const QByteArray code = src.toUtf8();
    if (luaL_loadstring(L, code.constData()) != LUA_OK) {
        std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
        lua_close(L);
        return -1;
    }
    QElapsedTimer t;
    t.start();
    if (lua_pcall(L, 0, 1, 0) != LUA_OK)
        std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
    const double ms = double(t.nsecsElapsed()) / 1e6;
    *result = QString::fromUtf8(lua_tostring(L, -1));
    lua_close(L);
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Any argument that parses to less than 1, including non-numbers (atoi gives 0), falls back to
    // scale 1.
    const int scale = argc > 1 ? qMax(1, atoi(argv[1])) : 1;
    // The loop counts grow linearly with scale: scale 2 gives 10000000, 2000000 and 4000000.
    const QString n1 = QString::number(5000000 * scale);
    const QString n2 = QString::number(1000000 * scale);
    const QString n3 = QString::number(2000000 * scale);
    // The fib case does not use scale.
    const Case cases[] = {
        {"integer arithmetic",
         "var i, s: Integer; begin s := 0; for i := 1 to " + n1 +
             " do s := (s + i * 7) mod 1000003; print(s); end.",
         "local s = 0; for i = 1, " + n1 + " do s = (s + i * 7) % 1000003 end; return s"},
        {"string building",
         "var i: Integer; s: string; begin for i := 1 to " + n2 +
             " do s := s + IntToStr(i mod 10); print(Length(s)); end.",
         "local t = {}; for i = 1, " + n2 +
             " do t[#t + 1] = tostring(i % 10) end; return #table.concat(t)"},
        {"routine calls",
         "function Add(a, b: Integer): Integer; begin Result := a + b; end;\n"
         "var i, s: Integer; begin for i := 1 to " +
             n3 + " do s := Add(s, i) mod 1000003; print(s); end.",
         "local function add(a, b) return a + b end; local s = 0; for i = 1, " + n3 +
             " do s = add(s, i) % 1000003 end; return s"},
        {"recursion (fib 27)",
         "function Fib(n: Integer): Integer; begin if n < 2 then Result := n"
         " else Result := Fib(n - 1) + Fib(n - 2); end;\nbegin print(Fib(27)); end.",
         "local function fib(n) if n < 2 then return n end return fib(n-1) + fib(n-2) end;"
         " return fib(27)"},
    };
    QTextStream out(stdout);
    // A width of -22 pads the loop name on the right; the number columns pad on the left.
    out << QStringLiteral("%1 %2 %3 %4\n")
               .arg(QStringLiteral("loop"), -22)
               .arg(QStringLiteral("script ms"), 10)
               .arg(QStringLiteral("lua ms"), 10)
               .arg(QStringLiteral("ratio"), 7);
    for (const Case& c : cases) {
        QString r1, r2;
        const double p = timePascal(c.pascal, &r1);
        const double l = timeLua(c.lua, &r2);
        // Ratio is script time over Lua time, so 300 ms against 100 ms prints 3.00. The note is
        // added only when the two result texts differ.
        out << QStringLiteral("%1 %2 %3 %4%5\n")
                   .arg(QLatin1String(c.name), -22)
                   .arg(p, 10, 'f', 1)
                   .arg(l, 10, 'f', 1)
                   .arg(p / l, 7, 'f', 2)
                   .arg(r1 == r2 ? QString()
                                 : QStringLiteral("  (results differ: %1 / %2)").arg(r1, r2));
    }
    return 0;
}
