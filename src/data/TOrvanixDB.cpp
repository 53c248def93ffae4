#include "TOrvanixDB.h"

#include "KjxError.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QUuid>
#include <QVariant>
#include <algorithm>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {

// True for statements after which what was read from the catalog may be
// stale (schema upkeep, scripts, a user's own DDL).
bool mayChangeSchema(const QString& sql)
{
    bool candidate = false;
    for (const char* word : {"ALTER", "CREATE", "DROP", "RENAME"})
        candidate = candidate || sql.contains(QLatin1String(word), Qt::CaseInsensitive);
    if (!candidate)
        return false;
    // Only as a word: a column such as CREATEDATE changes nothing.
    static const QRegularExpression ddl(QStringLiteral("\\b(ALTER|CREATE|DROP|RENAME)\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
    return ddl.match(sql).hasMatch();
}

// Device and inode of a file, or false when it is not there.
bool fileIdentity(const QString& path, quint64* device, quint64* inode)
{
    struct stat st;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    *device = quint64(st.st_dev);
    *inode = quint64(st.st_ino);
    return true;
}

// How many result descriptions a connection keeps. Statements with values
// written into their text (a message's look-up) each make one; when that
// many are kept they are all dropped and the ones in use are made again.
constexpr int kKeptDescriptions = 512;

// How many parameterised writes a PostgreSQL session keeps prepared: the
// datasets of one window post to a few tables.
constexpr int kPreparedWrites = 16;
// A kept statement is only executed on a session that answered this
// recently. After a longer pause the statement is prepared afresh: a
// session that died meanwhile then fails at the prepare, which has stored
// nothing, and the write is sent again on a new session.
constexpr qint64 kAnsweredRecentlyMs = 1000;

// A write whose prepared form may be kept: its result, if any, is the
// RETURNING column of an INSERT, which a change of the table's other
// columns does not alter (a kept SELECT * would fail once another program
// added a column).
bool keepsPreparedForm(const QString& sql)
{
    const QStringView t = QStringView(sql).trimmed();
    for (const char* verb : {"INSERT", "UPDATE", "DELETE"})
        if (t.startsWith(QLatin1String(verb), Qt::CaseInsensitive))
            return true;
    return false;
}

QString lostTransactionText()
{
    return QStringLiteral("The connection to the database was lost inside a transaction; "
                          "its statements were not stored.");
}
} // namespace

TOrvanixDB::TOrvanixDB(const QString& objectName, QObject* parent)
    : QObject(parent),
      m_connName(objectName + QStringLiteral("_") + QUuid::createUuid().toString(QUuid::Id128))
{
    setObjectName(objectName);
    makeDialect();
}

TOrvanixDB::~TOrvanixDB()
{
    close();
    QSqlDatabase::removeDatabase(m_connName);
}

void TOrvanixDB::setConnectionString(const QString& ado)
{
    if (ado == m_connectionString)
        return;
    close();
    m_connectionString = ado;
    m_password = ConnectionStringPart(ado, QStringLiteral("Password"));
    makeDialect();
}

QString TOrvanixDB::redactedConnectionString() const
{
    return RedactSecret(m_connectionString, m_password);
}

SqlEngine TOrvanixDB::engine() const
{
    const QString provider = ConnectionStringPart(m_connectionString, QStringLiteral("Provider"));
    if (provider.startsWith(QLatin1String("Microsoft.Jet"), Qt::CaseInsensitive) ||
        m_connectionString.isEmpty())
        return SqlEngine::SQLite;
    return m_serverEngine == SqlEngine::SQLite ? SqlEngine::MSSQL : m_serverEngine;
}

void TOrvanixDB::makeDialect()
{
    const SqlEngine e = engine();
    if (!m_dialect || m_dialectEngine != e) {
        m_dialect = SqlDialect::create(e);
        m_dialectEngine = e;
    }
}

QString TOrvanixDB::translate(const QString& tsql) const
{
    return m_dialect->translate(tsql);
}

bool TOrvanixDB::isOpen() const
{
    return QSqlDatabase::contains(m_connName) && QSqlDatabase::database(m_connName, false).isOpen();
}

QSqlDatabase TOrvanixDB::database() const
{
    return QSqlDatabase::database(m_connName, false);
}

void TOrvanixDB::forgetPreparedWrites()
{
    // Released while their session is still the open one: released after a
    // reopening, they would send their release to the new session.
    m_preparedWrites.clear();
}

// The caller's query and the kept one share one prepared statement: that
// sharing, which Qt 6 marks as deprecated in a copy, is the point here.
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
bool TOrvanixDB::prepareWrite(QSqlQuery& q, const QString& sql, bool* reused)
{
    *reused = false;
    const bool keep = engine() == SqlEngine::PostgreSQL && keepsPreparedForm(sql);
    if (keep && m_lastAnswer.isValid() && m_lastAnswer.elapsed() < kAnsweredRecentlyMs) {
        for (auto it = m_preparedWrites.rbegin(); it != m_preparedWrites.rend(); ++it) {
            if (it->sql != sql || it->query.isActive() ||
                it->query.isForwardOnly() != q.isForwardOnly())
                continue;
            q = it->query;
            std::rotate(std::prev(it.base()), it.base(), m_preparedWrites.end());
            *reused = true;
            return true;
        }
    }
    if (!q.prepare(sql))
        return false;
    if (keep) {
        m_preparedWrites.push_back({sql, q});
        if (m_preparedWrites.size() > size_t(kPreparedWrites))
            m_preparedWrites.erase(m_preparedWrites.begin());
    }
    return true;
}
QT_WARNING_POP

void TOrvanixDB::forgetCatalog()
{
    m_tableInfo.clear();
    m_descriptions.clear();
}

void TOrvanixDB::keepResultDescription(const QString& statement,
                                       std::shared_ptr<ResultDescription> description)
{
    if (m_descriptions.size() >= kKeptDescriptions)
        m_descriptions.clear();
    m_descriptions.insert(statement, std::move(description));
}

void TOrvanixDB::close()
{
    forgetCatalog();
    forgetPreparedWrites();
    if (QSqlDatabase::contains(m_connName)) {
        QSqlDatabase db = QSqlDatabase::database(m_connName, false);
        if (db.isOpen() && m_inTransaction)
            m_transactionLost = true;
        db.close();
    }
}

bool TOrvanixDB::open(QString* error)
{
    QString reason;
    const bool ok = openSession(&reason);
    m_notOpenReason = reason;
    if (!ok && error)
        *error = reason;
    return ok;
}

bool TOrvanixDB::openSession(QString* error)
{
    close();
    if (m_transactionLost) {
        // Reopening now would run the caller's next statements outside the
        // transaction they belong to.
        *error = lostTransactionText();
        return false;
    }
    if (beforeConnect)
        beforeConnect(*this);
    makeDialect();
    const QtConnectionParams p =
        ParseConnectionString(m_connectionString, m_serverEngine, m_connectionTimeout);
    if (!p.valid) {
        *error = p.error;
        return false;
    }
    if (p.engine == SqlEngine::SQLite && p.databaseName == m_desktopFile && m_desktopFileInode &&
        !desktopFileInPlace()) {
        // Opening would make a new empty file, or take another one, under
        // the name of the database this program was working on.
        m_desktopFileGone = true;
        if (error)
            *error = desktopFileGoneText();
        return false;
    }
    // The same driver object is reopened, so queries made on it before
    // stay valid objects (they run on the new session).
    QSqlDatabase db;
    if (QSqlDatabase::contains(m_connName)) {
        db = QSqlDatabase::database(m_connName, false);
        if (db.driverName() != p.driver) {
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_connName);
        }
    }
    if (!db.isValid())
        db = QSqlDatabase::addDatabase(p.driver, m_connName);
    if (!db.isValid()) {
        *error = QStringLiteral("The database driver %1 is not installed.").arg(p.driver);
        return false;
    }
    db.setDatabaseName(p.databaseName);
    db.setHostName(p.host);
    if (p.port > 0)
        db.setPort(p.port);
    db.setUserName(p.userName);
    db.setPassword(p.password);
    db.setConnectOptions(p.options);
    if (!db.open()) {
        *error = errorText(db.lastError());
        if (error->isEmpty())
            *error = QStringLiteral("The database cannot be opened.");
        return false;
    }
    if (p.engine == SqlEngine::SQLite) {
        // The desktop database is shared by the processes of one machine;
        // WAL lets readers go on while one of them writes.
        QSqlQuery pragma(db);
        pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        pragma.exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
    }
    QString shimError;
    if (!m_dialect->installShims(db, &shimError)) {
        *error = RedactSecret(shimError, m_password);
        db.close();
        return false;
    }
    m_appliedTimeout = -1;
    m_lastAnswer.invalidate();
    m_desktopFileGone = false;
    m_desktopFile.clear();
    m_desktopFileInode = 0;
    if (p.engine == SqlEngine::SQLite &&
        fileIdentity(p.databaseName, &m_desktopFileDevice, &m_desktopFileInode))
        m_desktopFile = p.databaseName;
    if (afterConnect)
        afterConnect(*this);
    return true;
}

bool TOrvanixDB::ensureOpen(QString* error)
{
    if (isOpen())
        return true;
    return open(error);
}

QSqlQuery TOrvanixDB::newQuery()
{
    ensureOpen();
    return QSqlQuery(database());
}

bool TOrvanixDB::desktopFileInPlace() const
{
    if (m_desktopFile.isEmpty())
        return true;
    quint64 device = 0, inode = 0;
    return fileIdentity(m_desktopFile, &device, &inode) && device == m_desktopFileDevice &&
           inode == m_desktopFileInode;
}

QString TOrvanixDB::desktopFileGoneText() const
{
    return QStringLiteral("The desktop database file %1 was removed or replaced while the "
                          "program was running; nothing more is written to it. Put the file "
                          "back, or restart the program to work on the file now there.")
        .arg(m_desktopFile);
}

bool TOrvanixDB::guardDesktopFile()
{
    // A file moved away and put back (the same file again) is used again.
    if (desktopFileInPlace()) {
        m_desktopFileGone = false;
        return true;
    }
    // Closed, so that the next statement tries to open it again, which
    // is refused the same way while the file is not back.
    m_desktopFileGone = true;
    close();
    return false;
}

bool TOrvanixDB::exec(QSqlQuery& q, const QString& tsql)
{
    return run(q, tsql, nullptr);
}

bool TOrvanixDB::exec(QSqlQuery& q, const QString& tsql, const QVariantList& values)
{
    return run(q, tsql, &values);
}

bool TOrvanixDB::run(QSqlQuery& q, const QString& tsql, const QVariantList* values)
{
    if (!guardDesktopFile())
        return false;
    const bool forwardOnly = q.isForwardOnly();
    auto freshQuery = [&] {
        q = QSqlQuery(database());
        q.setForwardOnly(forwardOnly);
    };
    bool repeated = false;
    // A server that accepts sessions and ends them at once is not chased.
    int openings = 0;
    for (;;) {
        if (!isOpen()) {
            // A statement that cannot be sent leaves `q` unused, without an
            // error of its own; errorText() gives the reason.
            q = QSqlQuery(database());
            if (++openings > 2 || !open())
                return false;
            freshQuery();
        }
        // A session found dead while its time-out is set has run nothing.
        // A query, which may be sent again after a lost session, carries a
        // changed time-out in its own message instead.
        if (!carriesTimeout(tsql, values)) {
            applyCommandTimeout();
            if (!isOpen())
                continue;
        }
        bool prepared = true;
        if (sendOnce(q, tsql, values, &prepared))
            return true;
        const QSqlError err = q.lastError();
        if (!isConnectionLost(err)) {
            // SQLite keeps a file it opened read-only so for the session:
            // once made writable again it is taken up at the next opening.
            if (engine() == SqlEngine::SQLite && !m_inTransaction &&
                err.text().contains(QLatin1String("readonly database")))
                close();
            return false;
        }
        // A statement the server could not even prepare has not run.
        const bool repeatable =
            !repeated && !m_inTransaction &&
            (!prepared || isReadOnlyStatement(tsql) || isNotRunOnLostConnection(err));
        // Closed, the connection reopens on the next statement.
        close();
        if (!repeatable)
            return false;
        repeated = true;
        // The statement of the dead session is dropped while that session
        // is closed, so nothing of it reaches the new one.
        q = QSqlQuery(database());
        if (++openings > 2 || !open()) {
            // The caller reads the lost connection, not a bare "not open".
            m_notOpenReason = errorText(err) + QStringLiteral("\n") + m_notOpenReason;
            return false;
        }
        freshQuery();
    }
}

bool TOrvanixDB::sendOnce(QSqlQuery& q, const QString& tsql, const QVariantList* values,
                          bool* prepared)
{
    if (willExecute)
        willExecute(*this, tsql);
    bool ok;
    if (values) {
        const QString sql = m_dialect->translate(tsql);
        bool reused = false;
        ok = prepareWrite(q, sql, &reused);
        *prepared = ok;
        if (ok) {
            for (const QVariant& v : *values)
                q.addBindValue(v);
            ok = q.exec();
            // A kept statement that failed is prepared afresh next time.
            if (!ok && reused)
                std::erase_if(m_preparedWrites,
                              [&](const PreparedWrite& w) { return w.sql == sql; });
        }
    } else if (carriesTimeout(tsql, values)) {
        // One message, one round trip: the setting, then the statement,
        // whose result the query moves on to. The setting is undone with
        // the statement when that fails (they share one implicit
        // transaction), so it is known again only when both ran.
        const int timeout = m_commandTimeout;
        ok =
            q.exec(timeoutStatement(timeout) + QStringLiteral("; ") + m_dialect->translate(tsql)) &&
            q.nextResult();
        m_appliedTimeout = ok ? timeout : -1;
    } else {
        ok = q.exec(m_dialect->translate(tsql));
    }
    if (mayChangeSchema(tsql)) {
        forgetCatalog();
        forgetPreparedWrites();
    }
    if (ok)
        m_lastAnswer.start();
    if (executeComplete)
        executeComplete(*this, tsql);
    return ok;
}

QString TOrvanixDB::timeoutStatement(int seconds)
{
    return QStringLiteral("SET statement_timeout = %1").arg(qint64(seconds) * 1000);
}

bool TOrvanixDB::carriesTimeout(const QString& tsql, const QVariantList* values) const
{
    // The server times each statement of a message on its own (PostgreSQL
    // 13 and later), so the query runs under the setting sent before it.
    return !values && !m_readOnly && engine() == SqlEngine::PostgreSQL &&
           m_appliedTimeout != m_commandTimeout && isReadOnlyStatement(tsql);
}

void TOrvanixDB::applyCommandTimeout()
{
    // SQLite has no statement time-out; SQL Server's is set per statement by
    // the ODBC driver's query time-out, which QODBC does not expose.
    if (engine() != SqlEngine::PostgreSQL || m_appliedTimeout == m_commandTimeout || !isOpen())
        return;
    QSqlQuery q(database());
    if (q.exec(timeoutStatement(m_commandTimeout)))
        m_appliedTimeout = m_commandTimeout;
    else if (isConnectionLost(q.lastError()))
        close();
}

bool TOrvanixDB::execCommand(const QString& tsql, QString* error)
{
    QString openError;
    if (!ensureOpen(&openError)) {
        if (error)
            *error = openError;
        return false;
    }
    applyCommandTimeout();
    QSqlQuery q(database());
    if (!exec(q, tsql)) {
        if (error)
            *error = errorText(q.lastError());
        return false;
    }
    return true;
}

void TOrvanixDB::Execute(const QString& tsql)
{
    QString error;
    if (!execCommand(tsql, &error))
        throw DataError(error);
}

bool TOrvanixDB::execNative(const QString& sql, QString* error)
{
    // Whoever sets the session's time-out here takes it over from
    // applyCommandTimeout(), which sets it again before its next statement.
    if (sql.startsWith(QLatin1String("SET statement_timeout")))
        m_appliedTimeout = -1;
    QString openError;
    if (!ensureOpen(&openError)) {
        if (error)
            *error = openError;
        return false;
    }
    if (!guardDesktopFile()) {
        if (error)
            *error = desktopFileGoneText();
        return false;
    }
    QSqlQuery q(database());
    const bool ok = q.exec(sql);
    if (mayChangeSchema(sql)) {
        forgetCatalog();
        forgetPreparedWrites();
    }
    if (!ok) {
        if (error)
            *error = errorText(q.lastError());
        // Closed, the connection reopens on the next statement.
        if (isConnectionLost(q.lastError()))
            close();
        return false;
    }
    return true;
}

bool TOrvanixDB::beginWrite(QString* error)
{
    bool ok = false;
    for (int attempt = 0; attempt < 2 && !ok; ++attempt) {
        if (engine() == SqlEngine::SQLite) {
            ok = execNative(QStringLiteral("BEGIN IMMEDIATE"), error);
            break;
        }
        QString openError;
        if (!ensureOpen(&openError)) {
            if (error)
                *error = openError;
            return false;
        }
        QSqlDatabase db = database();
        ok = db.transaction();
        if (!ok) {
            if (error)
                *error = errorText(db.lastError());
            // Nothing has run yet: a session found dead is replaced.
            if (!isConnectionLost(db.lastError()))
                return false;
            close();
        }
    }
    m_inTransaction = ok;
    return ok;
}

bool TOrvanixDB::inTransaction() const
{
    if (m_inTransaction)
        return true;
    if (engine() != SqlEngine::SQLite || !isOpen())
        return false;
    sqlite3* h = sqliteHandle(database());
    return h && sqlite3_get_autocommit(h) == 0;
}

bool TOrvanixDB::commit(QString* error)
{
    if (m_transactionLost) {
        if (error)
            *error = lostTransactionText();
        return false;
    }
    bool ok;
    if (engine() == SqlEngine::SQLite) {
        ok = execNative(QStringLiteral("COMMIT"), error);
    } else {
        QSqlDatabase db = database();
        ok = db.commit();
        if (!ok && error)
            *error = errorText(db.lastError());
    }
    // A refused COMMIT leaves the transaction for the caller's rollback.
    if (ok)
        m_inTransaction = false;
    return ok;
}

void TOrvanixDB::rollback()
{
    m_inTransaction = false;
    m_transactionLost = false;
    // A time-out set inside the transaction is undone with it.
    m_appliedTimeout = -1;
    if (!isOpen())
        return;
    if (engine() == SqlEngine::SQLite) {
        QSqlQuery q(database());
        q.exec(QStringLiteral("ROLLBACK"));
        return;
    }
    database().rollback();
}

bool TOrvanixDB::beginReadOnly(QString* error)
{
    auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (m_readOnly)
        return fail(QStringLiteral("read-only mode is already on"));
    if (inTransaction())
        return fail(QStringLiteral("a write transaction is open on this connection"));
    QString openError;
    if (!ensureOpen(&openError))
        return fail(openError);
    switch (engine()) {
    case SqlEngine::PostgreSQL: {
        // Set outside the transaction: its rollback would undo it.
        applyCommandTimeout();
        QSqlDatabase db = database();
        if (!db.transaction())
            return fail(errorText(db.lastError()));
        m_inTransaction = true;
        if (!execNative(QStringLiteral("SET TRANSACTION READ ONLY"), error)) {
            rollback();
            return false;
        }
        break;
    }
    case SqlEngine::SQLite: {
        QSqlQuery q(database());
        m_queryOnlyBefore =
            q.exec(QStringLiteral("PRAGMA query_only")) && q.next() && q.value(0).toInt() != 0;
        q.finish();
        if (!execNative(QStringLiteral("PRAGMA query_only=1"), error))
            return false;
        break;
    }
    case SqlEngine::MSSQL:
        break;
    }
    m_readOnly = true;
    return true;
}

void TOrvanixDB::endReadOnly()
{
    if (!m_readOnly)
        return;
    m_readOnly = false;
    switch (engine()) {
    case SqlEngine::PostgreSQL:
        rollback();
        break;
    case SqlEngine::SQLite:
        // A closed connection comes back without it anyway.
        if (isOpen()) {
            QSqlQuery q(database());
            q.exec(m_queryOnlyBefore ? QStringLiteral("PRAGMA query_only=1")
                                     : QStringLiteral("PRAGMA query_only=0"));
        }
        break;
    case SqlEngine::MSSQL:
        break;
    }
}

bool TOrvanixDB::isReadOnlyRefusal(const QString& nativeCode, const QString& text) const
{
    switch (engine()) {
    case SqlEngine::PostgreSQL:
        // 25006: read_only_sql_transaction.
        return nativeCode == QLatin1String("25006");
    case SqlEngine::SQLite:
        // SQLITE_READONLY and its extended codes.
        return (nativeCode.toInt() & 0xff) == 8 ||
               text.contains(QLatin1String("readonly database"));
    case SqlEngine::MSSQL:
        return false;
    }
    return false;
}

QString TOrvanixDB::errorText(const QSqlError& e) const
{
    if (m_desktopFileGone)
        return desktopFileGoneText();
    QString t = e.text().trimmed();
    if (t.isEmpty())
        t = e.databaseText().trimmed();
    if (t.isEmpty() && !isOpen())
        t = m_notOpenReason.isEmpty()
                ? QStringLiteral("The connection to the database is not open.")
                : m_notOpenReason;
    return RedactSecret(t, m_password);
}

bool TOrvanixDB::isUniqueViolation(const QSqlError& e)
{
    const QString code = e.nativeErrorCode();
    if (code == QLatin1String("23505") || code == QLatin1String("2067") ||
        code == QLatin1String("1555") || code == QLatin1String("2627") ||
        code == QLatin1String("2601"))
        return true;
    const QString t = e.databaseText();
    return t.contains(QLatin1String("UNIQUE constraint failed"), Qt::CaseInsensitive) ||
           t.contains(QLatin1String("duplicate key"), Qt::CaseInsensitive);
}

bool TOrvanixDB::isConnectionLost(const QSqlError& e) const
{
    const QString t = e.text();
    if (t.contains(QStringLiteral("Bağlantı ")))
        return true;
    if (!isOpen())
        return true;
    switch (engine()) {
    case SqlEngine::PostgreSQL: {
        // Class 08 is "connection exception"; 57P01..57P03 are the server
        // terminating the session.
        const QString code = e.nativeErrorCode();
        if (code.startsWith(QLatin1String("08")) || code.startsWith(QLatin1String("57P0")))
            return true;
        return t.contains(QLatin1String("server closed the connection"), Qt::CaseInsensitive) ||
               t.contains(QLatin1String("terminating connection"), Qt::CaseInsensitive) ||
               t.contains(QLatin1String("no connection to the server"), Qt::CaseInsensitive) ||
               t.contains(QLatin1String("connection to server"), Qt::CaseInsensitive);
    }
    case SqlEngine::MSSQL:
        return e.nativeErrorCode().startsWith(QLatin1String("08")) ||
               t.contains(QLatin1String("Communication link failure"), Qt::CaseInsensitive);
    case SqlEngine::SQLite:
        return false;
    }
    return false;
}

bool TOrvanixDB::isNotRunOnLostConnection(const QSqlError& e) const
{
    const QString t = e.text();
    switch (engine()) {
    case SqlEngine::PostgreSQL:
        // 57P01: the server ended the session on request (a terminated
        // backend, a smart or fast shutdown). It does so only between
        // statements or by rolling the running one back, never between a
        // COMMIT and its answer. libpq refuses to send on a session it
        // already knows is gone.
        return e.nativeErrorCode() == QLatin1String("57P01") ||
               t.contains(QLatin1String("terminating connection due to administrator command")) ||
               t.contains(QLatin1String("no connection to the server"), Qt::CaseInsensitive);
    case SqlEngine::MSSQL: {
        // 08001/08003/08004: no session to send on. 08S01 (the link broke)
        // may come after the server ran the statement.
        const QString code = e.nativeErrorCode();
        return code == QLatin1String("08001") || code == QLatin1String("08003") ||
               code == QLatin1String("08004");
    }
    case SqlEngine::SQLite:
        return false;
    }
    return false;
}

bool TOrvanixDB::isReadOnlyStatement(const QString& sql)
{
    const QString t = sql.trimmed();
    return t.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive) &&
           !t.contains(QLatin1String(" INTO "), Qt::CaseInsensitive);
}

qint64 TOrvanixDB::lastIdentity(const QString& table)
{
    QSqlDatabase db = database();
    return m_dialect->lastIdentity(db, table);
}

TableInfo TOrvanixDB::tableInfo(const QString& table)
{
    const QString key = table.toUpper();
    const auto found = m_tableInfo.constFind(key);
    if (found != m_tableInfo.constEnd())
        return *found;
    const TableInfo info = m_dialect->tableInfo(database(), table);
    // A failed read is tried again next time (the table may be created).
    if (info.known)
        m_tableInfo.insert(key, info);
    return info;
}
