// libFuzzer target: any text through the compiler and, when it compiles,
// the interpreter, with bounds so endless loops and huge strings end.

#include "ScriptEngine.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    static kjx::script::ScriptEngine* engine = [] {
        auto* e = new kjx::script::ScriptEngine;
        e->setStatementLimit(20000);
        e->setSizeLimit(1 << 14);
        return e;
    }();
    const QString source = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    if (engine->compile(source)) {
        engine->run();
        for (const QString& name : engine->routineNames())
            engine->callRoutine(name, {1, QStringLiteral("x")});
        engine->evaluate(source.left(200));
    }
    (void)engine->lastError().text();
    return 0;
}
