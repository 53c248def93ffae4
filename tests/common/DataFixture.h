#pragma once

#include "SqlEngine.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

class TFSDM;

// A program folder of its own with a Database.Ini pointing at a fresh
// database: a desktop SQLite file built from the bundled schema, or a new
// database on the test PostgreSQL server loaded with the bundled
// PostgreSQL schema. Builds the shared data module on request.
class DataFixture
{
public:
    // Who runs the bundled scripts: the program's own script reader, or the
    // engine's command-line client (psql -f, sqlite3) as an administrator
    // setting up a database by hand would.
    enum class Loader
    {
        Program,
        EngineClient
    };
    // `engine` SQLite or PostgreSQL. Check ok() (and error()) afterwards.
    explicit DataFixture(SqlEngine engine, bool withDemo = false, Loader loader = Loader::Program);
    // Re-uses an existing program folder (e.g. in a worker process).
    static std::unique_ptr<DataFixture> attach(const QString& programFolder);
    ~DataFixture();

    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    QString programFolder() const { return m_folder; }
    SqlEngine engine() const { return m_engine; }

    // Makes Database.Ini log in to the server as `role` (no password).
    void loginAs(const QString& role);

    // Builds FSDM on this folder (deleting an earlier one).
    TFSDM* startSharedModule();
    void stopSharedModule();

private:
    DataFixture() = default;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
    QString m_pgDatabase;
    SqlEngine m_engine = SqlEngine::SQLite;
    std::unique_ptr<TFSDM> m_fsdm;
    bool m_ok = false;
    QString m_error;
};

#define KJX_FIXTURE_OR_SKIP(fixture)                                                               \
    do {                                                                                           \
        if ((fixture).engine() == SqlEngine::PostgreSQL)                                           \
            KJX_REQUIRE_PG_OR_SKIP();                                                              \
        QVERIFY2((fixture).ok(), qPrintable((fixture).error()));                                   \
    } while (0)
