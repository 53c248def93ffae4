// Times a loop with one breakpoint set on a line it never runs against the
// same loop with none, and prints the ratio (goal: at most 1.2).
// Run: build/bench/bench_breakpoint [scale]

#include "ScriptEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

namespace {

// The breakpoint goes on line 9, which the loop never reaches.
QString loopScript(int rounds)
{
    return QStringLiteral("var i, s: Integer;\n"                // 1
                          "begin\n"                             // 2
                          "  s := 0;\n"                         // 3
                          "  for i := 1 to %1 do\n"             // 4
                          "  begin\n"                           // 5
                          "    s := (s + i * 7) mod 1000003;\n" // 6
                          "    if s < 0 then\n"                 // 7
                          "    begin\n"                         // 8
                          "      s := 0;\n"                     // 9
                          "    end;\n"                          // 10
                          "  end;\n"                            // 11
                          "  print(s);\n"                       // 12
                          "end.\n")
        .arg(rounds);
}

double timeRun(kjx::script::ScriptEngine& e)
{
    QElapsedTimer t;
    t.start();
    if (!e.run())
        std::fprintf(stderr, "%s\n", qPrintable(e.lastError().text()));
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int scale = argc > 1 ? qMax(1, atoi(argv[1])) : 1;
    kjx::script::ScriptEngine plain, withBreak;
    const QString src = loopScript(2000000 * scale);
    if (!plain.compile(src) || !withBreak.compile(src) || !withBreak.setBreakpoint(9)) {
        std::fprintf(stderr, "the bench script does not compile\n");
        return 1;
    }
    // The two alternate, and each keeps its best run, so a busy moment of
    // the machine (other builds) does not land on one side only.
    double none = 1e300, one = 1e300;
    for (int k = 0; k < 9; ++k) {
        none = std::min(none, timeRun(plain));
        one = std::min(one, timeRun(withBreak));
    }
    std::printf("loop, no breakpoint:            %8.1f ms\n", none);
    std::printf("loop, one breakpoint elsewhere: %8.1f ms\n", one);
    std::printf("ratio: %.2f (goal <= 1.20)\n", one / none);
    return 0;
}
