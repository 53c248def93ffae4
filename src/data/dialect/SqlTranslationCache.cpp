#include "SqlTranslationCache.h"

#include "SqlTranslator.h"

#include <algorithm>

namespace {

// What a text keeps allocated, which may be more than its length.
qsizetype textBytes(const QString& s)
{
    return std::max(s.size(), s.capacity()) * qsizetype(sizeof(QChar));
}

// The cache's own bookkeeping per statement: its node, key and value.
constexpr qsizetype kEntryOverhead = 128;

} // namespace

SqlTranslationCache::SqlTranslationCache(qsizetype maxBytes) : m_cache(maxBytes) {}

QString SqlTranslationCache::translate(const QString& tsql, SqlEngine engine)
{
    if (engine == SqlEngine::MSSQL)
        return tsql;
    Key key{engine, tsql};
    if (const QString* kept = m_cache.object(key))
        return *kept;
    const QString out = translateTsql(tsql, engine);
    // A statement that needs no rewriting comes back as the same string: it
    // costs its text once.
    const qsizetype cost =
        kEntryOverhead + textBytes(tsql) + (out.isSharedWith(tsql) ? 0 : textBytes(out));
    // A statement larger than the whole cache is translated, not kept.
    if (cost <= m_cache.maxCost())
        m_cache.insert(key, new QString(out), cost);
    return out;
}

bool SqlTranslationCache::contains(const QString& tsql, SqlEngine engine) const
{
    return m_cache.contains(Key{engine, tsql});
}

SqlTranslationCache& SqlTranslationCache::forThisThread()
{
    thread_local SqlTranslationCache cache;
    return cache;
}
