#pragma once

#include "ConnectionString.h"
#include "ResultDescription.h"
#include "SqlDialect.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <functional>
#include <memory>
#include <vector>

// The framework's connection: Qt SQL underneath, an ADO connection string on
// top (rebuilt by the before-connect step on every opening), the logged-in
// user's code, language and branch, and a dialect that turns the
// framework's SQL Server text into what the engine runs.
class TOrvanixDB : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString eUserCode READ eUserCode WRITE setEUserCode)
    Q_PROPERTY(QString eUserLang READ eUserLang WRITE setEUserLang)
    Q_PROPERTY(QString eSUBEID READ eSUBEID WRITE setESUBEID)

public:
    using Hook = std::function<void(TOrvanixDB&, const QString& statement)>;

    explicit TOrvanixDB(const QString& objectName, QObject* parent = nullptr);
    ~TOrvanixDB() override;

    QString eUserCode() const { return m_userCode; }
    void setEUserCode(const QString& v) { m_userCode = v; }
    QString eUserLang() const { return m_userLang; }
    void setEUserLang(const QString& v) { m_userLang = v; }
    QString eSUBEID() const { return m_subeId; }
    void setESUBEID(const QString& v) { m_subeId = v; }

    QString connectionString() const { return m_connectionString; }
    // Closes the connection when the string changes.
    void setConnectionString(const QString& ado);
    // The connection string with its password masked, for messages.
    QString redactedConnectionString() const;
    // Which engine a SQLOLEDB connection string means on this installation.
    void setServerEngine(SqlEngine e) { m_serverEngine = e; }
    SqlEngine serverEngine() const { return m_serverEngine; }
    // Engine of the current connection string.
    SqlEngine engine() const;
    // True for the server engines (the family's "SQL Server" mode).
    bool isServer() const { return engine() != SqlEngine::SQLite; }

    int commandTimeout() const { return m_commandTimeout; }
    void setCommandTimeout(int seconds) { m_commandTimeout = seconds; }
    int connectionTimeout() const { return m_connectionTimeout; }
    void setConnectionTimeout(int seconds) { m_connectionTimeout = seconds; }

    // Runs before every opening; typically rebuilds the connection string.
    std::function<void(TOrvanixDB&)> beforeConnect;
    // Runs after every successful opening.
    std::function<void(TOrvanixDB&)> afterConnect;
    // Statement hooks: before and after every statement sent.
    Hook willExecute;
    Hook executeComplete;

    // Opens (running beforeConnect first). False with `error` set; the error
    // text never contains the password.
    bool open(QString* error = nullptr);
    // Opens when closed.
    bool ensureOpen(QString* error = nullptr);
    void close();
    bool isOpen() const;

    QSqlDatabase database() const;
    const SqlDialect& dialect() const { return *m_dialect; }
    // `tsql` as this engine runs it.
    QString translate(const QString& tsql) const;

    // Executes one statement on `q` (which must belong to this connection)
    // through the dialect and the statement hooks. Opens the connection when
    // needed. On failure `q.lastError()` holds the error; read its text
    // through errorText().
    //
    // A statement that meets a lost session closes the connection, which
    // reopens on the next statement. Once the reopening succeeds the
    // statement is sent again, but only when that cannot store anything
    // twice: a query, or a statement the server reports it never ran (it
    // ended the session before running it, or it was never sent). A write
    // whose answer was lost on the way (the line broke after it was sent)
    // may have been stored and is not repeated; neither is anything inside
    // an explicit transaction, whose earlier statements went with the
    // session. `q` may be replaced by a query on the new session.
    bool exec(QSqlQuery& q, const QString& tsql);
    // The same with values bound to the statement's "?" placeholders.
    bool exec(QSqlQuery& q, const QString& tsql, const QVariantList& values);
    // Puts the command time-out into force for the statements that follow;
    // exec() does it before every statement (a dataset with a limit of its
    // own sets the connection's for the one statement).
    void applyCommandTimeout();
    // Executes a command (under the command time-out); false with `error`.
    bool execCommand(const QString& tsql, QString* error = nullptr);
    // The same for scripts: raises DataError when the statement fails.
    Q_INVOKABLE void Execute(const QString& tsql);
    // Runs a statement in the engine's own dialect, bypassing translation
    // (schema scripts written per engine, transaction control).
    bool execNative(const QString& sql, QString* error = nullptr);
    // A new query object on this connection (opening it when needed).
    QSqlQuery newQuery();

    // Serialising write transaction: BEGIN IMMEDIATE on SQLite, a normal
    // transaction elsewhere.
    bool beginWrite(QString* error = nullptr);
    bool commit(QString* error = nullptr);
    void rollback();
    // True inside beginWrite() .. commit() / rollback(), and on SQLite
    // whenever the handle has a transaction open.
    bool inTransaction() const;

    // Between these two the engine refuses every write: a read-only
    // transaction on PostgreSQL (rolled back at the end, so not even a
    // session setting survives it), PRAGMA query_only on SQLite (its
    // earlier value put back). SQL Server has no such mode. Either way
    // the caller makes sure only one statement is sent (IsSingleQuery):
    // a COMMIT sent along would end the transaction. Refused inside a
    // write transaction, whose writes the read-only mode would cut short.
    bool beginReadOnly(QString* error = nullptr);
    void endReadOnly();
    bool inReadOnly() const { return m_readOnly; }
    // True when the engine refused a statement (its native error code and
    // text) because it would write while in read-only mode.
    bool isReadOnlyRefusal(const QString& nativeCode, const QString& text) const;

    // The text of an error with the password removed. A statement that
    // could not be sent at all carries no text of its own; it gets the
    // reason the connection is not open.
    QString errorText(const QSqlError& e) const;
    // True when an error says the row already exists (unique key).
    static bool isUniqueViolation(const QSqlError& e);
    // True when an error says the connection to the server is gone.
    bool isConnectionLost(const QSqlError& e) const;
    // True when a lost-connection error proves the statement was not run:
    // the server ended the session before running it (or rolled it back
    // while ending it), or the client never sent it.
    bool isNotRunOnLostConnection(const QSqlError& e) const;
    // True when running `sql` twice is the same as running it once.
    static bool isReadOnlyStatement(const QString& sql);

    // The identity value of the last INSERT into `table`.
    qint64 lastIdentity(const QString& table);

    // What the catalog says of `table` (columns, key, identity, NOT NULL),
    // read once per table while the connection stays open. A reconnect and
    // every statement that may change the schema forget it.
    TableInfo tableInfo(const QString& table);
    void forgetTableInfo() { forgetCatalog(); }
    // One table only: the descriptions kept are checked against each
    // result's shape anyway, and a dataset that found the table changed
    // learns it anew.
    void forgetTableInfo(const QString& table) { m_tableInfo.remove(table.toUpper()); }
    // What datasets learned of a result (its columns, the table it writes
    // to) by the statement's text, kept as long as the table catalog above:
    // a reconnect and every statement that may change the schema forget it.
    // Null when nothing is kept for `statement`.
    std::shared_ptr<ResultDescription> resultDescription(const QString& statement) const
    {
        return m_descriptions.value(statement);
    }
    void keepResultDescription(const QString& statement,
                               std::shared_ptr<ResultDescription> description);
    // False once the desktop database file this connection opened was
    // removed or replaced (another file under its name): statements then
    // fail with desktopFileGoneText() instead of writing into a file no one
    // will read again. Always true for the server engines.
    bool desktopFileInPlace() const;
    QString desktopFileGoneText() const;

private:
    void makeDialect();
    // Forgets the catalog's answers and the result descriptions built on them.
    void forgetCatalog();
    // Fails the connection when its desktop file is gone (see above).
    bool guardDesktopFile();
    // The desktop file opened and the device and inode it had then.
    QString m_desktopFile;
    quint64 m_desktopFileDevice = 0;
    quint64 m_desktopFileInode = 0;
    bool m_desktopFileGone = false;
    bool openSession(QString* error);
    bool run(QSqlQuery& q, const QString& tsql, const QVariantList* values);
    bool sendOnce(QSqlQuery& q, const QString& tsql, const QVariantList* values, bool* prepared);
    static QString timeoutStatement(int seconds);
    // True when `tsql` is sent with the time-out setting it needs in front.
    bool carriesTimeout(const QString& tsql, const QVariantList* values) const;
    // Prepares `sql` on `q`, or hands `q` a statement prepared before.
    bool prepareWrite(QSqlQuery& q, const QString& sql, bool* reused);
    void forgetPreparedWrites();

    QString m_connName;
    QString m_connectionString;
    QString m_password;
    SqlEngine m_serverEngine = SqlEngine::MSSQL;
    std::unique_ptr<SqlDialect> m_dialect;
    SqlEngine m_dialectEngine = SqlEngine::SQLite;
    QString m_userCode, m_userLang, m_subeId;
    int m_commandTimeout = 90;
    int m_connectionTimeout = 45;
    int m_appliedTimeout = -1;
    QHash<QString, TableInfo> m_tableInfo;
    QHash<QString, std::shared_ptr<ResultDescription>> m_descriptions;
    // Parameterised writes (a dataset's INSERT, UPDATE, DELETE) prepared on
    // this PostgreSQL session, most recently used last. The driver prepares
    // and releases a statement in round trips of their own, so a write sent
    // again (the next call's row) only executes. An entry is handed out
    // only once its last user has finished it.
    struct PreparedWrite
    {
        QString sql;
        QSqlQuery query;
    };
    std::vector<PreparedWrite> m_preparedWrites;
    // Since the last statement this session answered.
    QElapsedTimer m_lastAnswer;
    // Why the connection is not open (the last opening's error), for a
    // statement that could not be sent.
    QString m_notOpenReason;
    bool m_inTransaction = false;
    bool m_readOnly = false;
    // SQLite's query_only as it was before beginReadOnly().
    bool m_queryOnlyBefore = false;
    // The session of the open transaction was lost: statements fail until
    // the caller ends the transaction, so none runs outside it unnoticed.
    bool m_transactionLost = false;
};
