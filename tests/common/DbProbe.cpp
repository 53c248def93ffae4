#include "DbProbe.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace {

// A probe the database refused fails the running test: otherwise a count
// read from a missing table compares equal to "no rows".
void refused(const QString& sql, const QString& error)
{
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
    QVERIFY2(db->execCommand(sql, &error), qPrintable(sql + QLatin1String(": ") + error));
}

StatementRecorder::StatementRecorder(TOrvanixDB* db) : m_db(db), m_previous(db->willExecute)
{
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
        if (t.startsWith(QLatin1String("CREATE")) || t.startsWith(QLatin1String("ALTER")) ||
            t.startsWith(QLatin1String("DROP")) || t.startsWith(QLatin1String("IF NOT EXISTS")))
            out << s;
    }
    return out;
}
