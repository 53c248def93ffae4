#pragma once

#include "SqlDialect.h"
#include "TestDatabases.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <memory>

// A fresh database of one engine with the dialect's shims installed: a
// SQLite file in a temporary folder, or a new database on the PostgreSQL
// test server. Statements go through exec(), which translates them the way
// the connection does.
class DialectTestDb
{
public:
    explicit DialectTestDb(SqlEngine engine) : m_dialect(SqlDialect::create(engine))
    {
        m_connection = QStringLiteral("dialect_") + QUuid::createUuid().toString(QUuid::Id128);
        QSqlDatabase db = QSqlDatabase::addDatabase(sqlDriverName(engine), m_connection);
        if (engine == SqlEngine::SQLite) {
            db.setDatabaseName(m_dir.filePath(QStringLiteral("kjx.sqlite")));
        } else {
            m_pgName = TestDatabases::createPgDatabase(QStringLiteral("kjx_dialect"), &m_error);
            if (m_pgName.isEmpty())
                return;
            const auto s = TestDatabases::pgServer();
            db.setHostName(s.host);
            db.setPort(s.port);
            db.setUserName(s.user);
            db.setPassword(s.password);
            db.setDatabaseName(m_pgName);
        }
        if (!db.open()) {
            m_error = db.lastError().text();
            return;
        }
        m_ok = m_dialect->installShims(db, &m_error);
    }
    ~DialectTestDb()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
        if (!m_pgName.isEmpty())
            TestDatabases::dropPgDatabase(m_pgName);
    }
    DialectTestDb(const DialectTestDb&) = delete;
    DialectTestDb& operator=(const DialectTestDb&) = delete;

    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    QString pgName() const { return m_pgName; }
    QString connectionName() const { return m_connection; }
    QSqlDatabase db() const { return QSqlDatabase::database(m_connection, false); }
    const SqlDialect& dialect() const { return *m_dialect; }

    // Runs a T-SQL statement; false with `error` set when the engine refuses it.
    bool exec(QSqlQuery& q, const QString& tsql, QString* error = nullptr) const
    {
        const QString sql = m_dialect->translate(tsql);
        if (q.exec(sql))
            return true;
        if (error)
            *error = q.lastError().text() + QStringLiteral("\n  run: ") + sql;
        return false;
    }

private:
    std::unique_ptr<SqlDialect> m_dialect;
    QTemporaryDir m_dir;
    QString m_connection;
    QString m_pgName;
    QString m_error;
    bool m_ok = false;
};
