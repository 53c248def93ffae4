#include "DbProbe.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <sqlite3.h>

namespace {

// A probe the database refused fails the running test: otherwise a count
// read from a missing table compares equal to "no rows".
void refused(const QString& sql, const QString& error)
{
    // qFail records the failure but does not leave the test, so callers still return a sentinel;
    // __FILE__ and __LINE__ point here, not at the caller.
    QTest::qFail(qPrintable(QStringLiteral("probe refused: ") + sql + QLatin1String(": ") + error),
                 __FILE__, __LINE__);
}

} // namespace

QVariant scalar(TOrvanixDB* db, const QString& sql)
{
    QSqlQuery q = db->newQuery();
    if (!db->exec(q, sql)) {
        refused(sql, q.lastError().text());
        return QStringLiteral("<error>");
    }
    // No row gives a null QVariant, which differs from the "<error>" string.
    return q.next() ? q.value(0) : QVariant();
}

QStringList column0(TOrvanixDB* db, const QString& sql)
{
    QSqlQuery q = db->newQuery();
    QStringList out;
    if (!db->exec(q, sql)) {
        refused(sql, q.lastError().text());
        return {QStringLiteral("<error> ") + q.lastError().text()};
    }
    while (q.next())
        out << q.value(0).toString().trimmed();
    return out;
}

void execOrFail(TOrvanixDB* db, const QString& sql)
{
    QString error;
    // QVERIFY2 returns only from this helper, so the caller keeps running after the failure is
    // recorded.
    QVERIFY2(db->execCommand(sql, &error), qPrintable(sql + QLatin1String(": ") + error));
}

QString queryPlan(TOrvanixDB* db, const QString& tsql)
{
    const bool pg = db->engine() == SqlEngine::PostgreSQL;
    QSqlQuery q = db->newQuery();
    if (!db->exec(q,
                  (pg ? QStringLiteral("EXPLAIN ") : QStringLiteral("EXPLAIN QUERY PLAN ")) + tsql))
        return QStringLiteral("<error> ") + q.lastError().text();
    QString plan;
    while (q.next())
        plan += q.value(pg ? 0 : 3).toString() + QLatin1Char('\n');
    return plan;
}

int catalogProbeTrace(unsigned, void* context, void*, void* sqlText)
{
    auto* probe = static_cast<CatalogProbe*>(context);
    // With SQLITE_TRACE_STMT, the last argument is the statement's SQL text.
    const QString sql = QString::fromUtf8(static_cast<const char*>(sqlText)).trimmed();
    if (sql.startsWith(QLatin1String("PRAGMA"), Qt::CaseInsensitive) &&
        !sql.contains(QLatin1String("journal_mode"), Qt::CaseInsensitive))
        ++probe->m_pragmas;
    return 0;
}

CatalogProbe::CatalogProbe(TOrvanixDB* db) : m_db(db)
{
    if (db->engine() == SqlEngine::SQLite) {
        sqlite3* h = sqliteHandle(db->database());
        // m_ok is false when no SQLite handle is found or the trace cannot be installed.
        m_ok = h && sqlite3_trace_v2(h, SQLITE_TRACE_STMT, catalogProbeTrace, this) == SQLITE_OK;
        return;
    }
    QString error;
    // pg_stat_xact_sys_tables counts only the current transaction, so a transaction must stay open
    // for the probe's whole life.
    if (!db->beginWrite(&error)) {
        qWarning("CatalogProbe: %s", qPrintable(error));
        return;
    }
    m_pgBase = pgScans();
    m_ok = m_pgBase >= 0;
}

CatalogProbe::~CatalogProbe()
{
    if (m_db->engine() == SqlEngine::SQLite) {
        if (sqlite3* h = sqliteHandle(m_db->database()))
            sqlite3_trace_v2(h, 0, nullptr, nullptr);
        return;
    }
    m_db->commit();
}

qint64 CatalogProbe::pgScans()
{
    QSqlQuery q(m_db->database());
    // Adds sequential and index scans of both catalogs, with nulls read as 0; a baseline of 4 and
    // a later total of 7 make reads() return 3.
    if (!q.exec(
            QStringLiteral("SELECT coalesce(sum(coalesce(seq_scan,0) + coalesce(idx_scan,0)),0) "
                           "FROM pg_stat_xact_sys_tables WHERE relname IN "
                           "('pg_attribute','pg_attrdef')")) ||
        !q.next()) {
        qWarning("CatalogProbe: %s", qPrintable(q.lastError().text()));
        return -1;
    }
    return q.value(0).toLongLong();
}

int CatalogProbe::reads()
{
    if (!m_ok)
        return -1;
    if (m_db->engine() == SqlEngine::SQLite)
        return m_pragmas;
    const qint64 now = pgScans();
    return now < 0 ? -1 : int(now - m_pgBase);
}

StatementRecorder::StatementRecorder(TOrvanixDB* db) : m_db(db), m_previous(db->willExecute)
{
    // Each statement is recorded first and then passed on to any earlier hook.
    db->willExecute = [this](TOrvanixDB& c, const QString& s) {
        statements << s;
        if (m_previous)
            m_previous(c, s);
    };
}

StatementRecorder::~StatementRecorder()
{
    m_db->willExecute = m_previous;
}

QStringList StatementRecorder::ddl() const
{
    QStringList out;
    for (const QString& s : statements) {
        const QString t = s.trimmed().toUpper();
        // Matching is on the trimmed, upper-cased text, so "  create table t" counts and "INSERT
        // ..." does not.
        if (t.startsWith(QLatin1String("CREATE")) || t.startsWith(QLatin1String("ALTER")) ||
            t.startsWith(QLatin1String("DROP")) || t.startsWith(QLatin1String("IF NOT EXISTS")))
            out << s;
    }
    return out;
}
