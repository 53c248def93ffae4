#pragma once

#include "TOrvanixDB.h"

#include <QStringList>
#include <QVariant>

// Reading a test database back through the program's own connection, and
// watching what the program sends to it.

// The first column of the first row; null without a row. A statement the
// database refuses fails the current test (and gives "<error>").
QVariant scalar(TOrvanixDB* db, const QString& sql);
// The first column of every row, trimmed. A statement the database refuses
// fails the current test (and gives one "<error> ..." entry).
QStringList column0(TOrvanixDB* db, const QString& sql);
// Runs a statement that must succeed; a refusal fails the current test.
void execOrFail(TOrvanixDB* db, const QString& sql);
// The engine's plan of a statement as the program sends it (EXPLAIN on
// PostgreSQL, EXPLAIN QUERY PLAN on SQLite), one line per step; "<error>
// ..." when the engine refused it.
QString queryPlan(TOrvanixDB* db, const QString& tsql);

// Records every statement the connection sends while it lives, keeping the
// hook that was installed before.
// Watches the catalog reads the engine serves on a connection, including
// those that never pass the statement hooks: on SQLite every PRAGMA the
// handle runs (statement trace), on PostgreSQL the scans of pg_attribute and
// pg_attrdef inside a transaction the probe holds open while it lives (the
// transaction's own statistics).
class CatalogProbe
{
public:
    explicit CatalogProbe(TOrvanixDB* db);
    ~CatalogProbe();
    CatalogProbe(const CatalogProbe&) = delete;
    CatalogProbe& operator=(const CatalogProbe&) = delete;

    bool ok() const { return m_ok; }
    // Catalog reads since the probe started; -1 when they cannot be told.
    int reads();

private:
    qint64 pgScans();
    TOrvanixDB* m_db;
    bool m_ok = false;
    qint64 m_pgBase = 0;
    int m_pragmas = 0;
    friend int catalogProbeTrace(unsigned, void*, void*, void*);
};

class StatementRecorder
{
public:
    explicit StatementRecorder(TOrvanixDB* db);
    ~StatementRecorder();
    StatementRecorder(const StatementRecorder&) = delete;
    StatementRecorder& operator=(const StatementRecorder&) = delete;

    // The recorded statements that change the schema.
    QStringList ddl() const;

    QStringList statements;

private:
    TOrvanixDB* m_db;
    TOrvanixDB::Hook m_previous;
};
