#pragma once

#include "SqlEngine.h"

#include <QCache>
#include <QString>

// The translations of the statements seen before, by engine and exact text,
// so that a statement the program runs again (a settings read, the caller
// search, a table guard) costs a hash lookup instead of a translation. The
// least recently used statements give way when the kept texts would take
// more than `maxBytes`.
class SqlTranslationCache
{
public:
    static constexpr qsizetype kDefaultMaxBytes = 4 * 1024 * 1024;

    explicit SqlTranslationCache(qsizetype maxBytes = kDefaultMaxBytes);

    // translateTsql(tsql, engine), from the cache when it holds it.
    QString translate(const QString& tsql, SqlEngine engine);

    bool contains(const QString& tsql, SqlEngine engine) const;
    // Memory the kept statements take, never above maxBytes().
    qsizetype bytes() const { return m_cache.totalCost(); }
    qsizetype maxBytes() const { return m_cache.maxCost(); }

    // The calling thread's cache. The program translates on its UI thread;
    // a thread of its own gets its own cache rather than a lock on every
    // statement.
    static SqlTranslationCache& forThisThread();

private:
    struct Key
    {
        SqlEngine engine;
        QString text;
        bool operator==(const Key& o) const { return engine == o.engine && text == o.text; }
    };
    friend size_t qHash(const Key& k, size_t seed) noexcept
    {
        return qHash(k.text, seed) ^ size_t(k.engine);
    }

    QCache<Key, QString> m_cache;
};
