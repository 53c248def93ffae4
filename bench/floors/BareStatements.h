#pragma once

// The floors the benchmarks set the program's figures against: the same
// statements sent bare, on a connection of their own to the same database
// in the same run, every value of every row read. PostgreSQL through libpq
// (simple query protocol, and a statement prepared once and executed),
// SQLite through its C interface. No translation, no datasets, no Qt.

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <libpq-fe.h>
#include <sqlite3.h>

class BareStatements
{
public:
    // A connection like `db`'s (same server and database, or same file).
    explicit BareStatements(const QSqlDatabase& db)
    {
        if (db.driverName() == QLatin1String("QPSQL")) {
            const QByteArray info = QStringLiteral("host=%1 port=%2 user=%3 dbname=%4 password=%5")
                                        .arg(db.hostName())
                                        .arg(db.port() > 0 ? db.port() : 5432)
                                        .arg(db.userName(), db.databaseName(), db.password())
                                        .toUtf8();
            m_pg = PQconnectdb(info.constData());
            m_ok = PQstatus(m_pg) == CONNECTION_OK;
            if (!m_ok)
                m_error = QString::fromUtf8(PQerrorMessage(m_pg));
        } else {
            m_ok = sqlite3_open_v2(db.databaseName().toUtf8().constData(), &m_lite,
                                   SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
            if (m_ok)
                sqlite3_busy_timeout(m_lite, 5000);
            else
                m_error = QString::fromUtf8(sqlite3_errmsg(m_lite));
        }
    }
    ~BareStatements()
    {
        for (sqlite3_stmt* stmt : m_keptStmts)
            sqlite3_finalize(stmt);
        if (m_pg)
            PQfinish(m_pg);
        if (m_lite)
            sqlite3_close_v2(m_lite);
    }
    BareStatements(const BareStatements&) = delete;
    BareStatements& operator=(const BareStatements&) = delete;

    bool ok() const { return m_ok; }
    bool postgres() const { return m_pg != nullptr; }
    QString error() const { return m_error; }

    // Runs `sql` (the engine's own text) with its values bound in order
    // ($1.. on PostgreSQL, ? on SQLite) and reads every value; the rows
    // read, or -1 with error() set. With `keep` the statement is prepared
    // once per connection and only executed afterwards.
    int run(const QByteArray& sql, const QList<QByteArray>& values = {}, bool keep = false)
    {
        return m_pg ? runPg(sql, values, keep) : runLite(sql, values, keep);
    }

    // Milliseconds of one run().
    double runMs(const QByteArray& sql, const QList<QByteArray>& values = {}, bool keep = false)
    {
        QElapsedTimer t;
        t.start();
        run(sql, values, keep);
        return t.nsecsElapsed() / 1e6;
    }

private:
    int readAll(PGresult* r)
    {
        const int rows = PQntuples(r), cols = PQnfields(r);
        size_t sink = 0;
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < cols; ++j)
                sink += size_t(PQgetlength(r, i, j)) + size_t(*PQgetvalue(r, i, j));
        m_sink += sink;
        return rows;
    }

    int runPg(const QByteArray& sql, const QList<QByteArray>& values, bool keep)
    {
        QList<const char*> params;
        for (const QByteArray& v : values)
            params << v.constData();
        PGresult* r;
        if (keep) {
            const QByteArray name = "bare" + QByteArray::number(qHash(sql));
            if (!m_prepared.contains(name)) {
                PGresult* p =
                    PQprepare(m_pg, name.constData(), sql.constData(), int(values.size()), nullptr);
                PQclear(p);
                m_prepared << name;
            }
            r = PQexecPrepared(m_pg, name.constData(), int(params.size()), params.constData(),
                               nullptr, nullptr, 0);
        } else if (values.isEmpty()) {
            r = PQexec(m_pg, sql.constData());
        } else {
            r = PQexecParams(m_pg, sql.constData(), int(params.size()), nullptr, params.constData(),
                             nullptr, nullptr, 0);
        }
        const ExecStatusType st = PQresultStatus(r);
        int rows = -1;
        if (st == PGRES_TUPLES_OK || st == PGRES_COMMAND_OK)
            rows = readAll(r);
        else
            m_error = QString::fromUtf8(PQresultErrorMessage(r));
        PQclear(r);
        return rows;
    }

    int runLite(const QByteArray& sql, const QList<QByteArray>& values, bool keep)
    {
        sqlite3_stmt* stmt = nullptr;
        if (keep && m_kept.contains(sql))
            stmt = m_keptStmts[m_kept.indexOf(sql)];
        else if (sqlite3_prepare_v2(m_lite, sql.constData(), int(sql.size()), &stmt, nullptr) !=
                 SQLITE_OK) {
            m_error = QString::fromUtf8(sqlite3_errmsg(m_lite));
            return -1;
        } else if (keep) {
            m_kept << sql;
            m_keptStmts << stmt;
        }
        for (int i = 0; i < values.size(); ++i)
            sqlite3_bind_text(stmt, i + 1, values[i].constData(), int(values[i].size()),
                              SQLITE_STATIC);
        int rows = 0, rc;
        size_t sink = 0;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            ++rows;
            for (int j = 0, n = sqlite3_column_count(stmt); j < n; ++j) {
                const unsigned char* v = sqlite3_column_text(stmt, j);
                sink += size_t(sqlite3_column_bytes(stmt, j)) + (v ? *v : 0);
            }
        }
        m_sink += sink;
        if (rc != SQLITE_DONE) {
            m_error = QString::fromUtf8(sqlite3_errmsg(m_lite));
            rows = -1;
        }
        if (keep) {
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
        } else {
            sqlite3_finalize(stmt);
        }
        return rows;
    }

    PGconn* m_pg = nullptr;
    sqlite3* m_lite = nullptr;
    bool m_ok = false;
    QString m_error;
    QList<QByteArray> m_prepared;
    QList<QByteArray> m_kept;
    QList<sqlite3_stmt*> m_keptStmts;
    // Keeps the reads from being optimised away.
    size_t m_sink = 0;
};
