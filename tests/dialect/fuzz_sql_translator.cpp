#include "SqlTranslator.h"

#include <QString>
#include <cstddef>
#include <cstdint>

// Any text, valid SQL or not, must come back from the translator without a
// crash, and translating is a pure function of its input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString tsql = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    for (SqlEngine e : {SqlEngine::SQLite, SqlEngine::PostgreSQL}) {
        const QString once = translateTsql(tsql, e);
        if (translateTsql(tsql, e) != once)
            __builtin_trap();
        // Translated text is itself fed back, as a script of generated
        // statements might be.
        (void)translateTsql(once, e);
    }
    return 0;
}
