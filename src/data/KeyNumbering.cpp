/*
 * Takes the next number for a table from its SAYACLAR counter row as one atomic step.
 * TakeCounterNumber opens the connection and then picks a path. On SQLite, a write transaction
 * spans the read and the update. On the server engines, one statement increments the counter and
 * returns it. Both paths call firstNumber only when the row is missing or its SIRANO is null, and
 * both store that number + 1. NextNumber supplies MAX(keyField) + 1 as that first number and turns
 * any failure into a message box and 0.
 */
#include "KeyNumbering.h"

#include "SqlCatalog.h"
#include "SqlLiterals.h"
#include "TOrvanixDB.h"
#include "UiServices.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QVariant>
#include <sqlite3.h>

namespace {

// Read and increment under SQLite's single write lock: BEGIN IMMEDIATE
// makes every other taker wait (busy timeout) until COMMIT.
qint64 takeSqlite(TOrvanixDB& db, const QString& table, const std::function<qint64()>& firstNumber,
                  QString* error)
{
    sqlite3* handle = sqliteHandle(db.database());
    // Inside a caller's transaction the lock is already the caller's.
    const bool ownTransaction = !handle || sqlite3_get_autocommit(handle) != 0;
    // A transaction is begun only when none is open; if beginWrite fails, it has already filled
    // error.
    if (ownTransaction && !db.beginWrite(error))
        return -1;
    const QString where = QStringLiteral(" WHERE [TABLENAME] = ") + QuoteSql(table);
    // Rolls back only a transaction this function began, so a caller's transaction is left for the
    // caller to end.
    auto fail = [&](const QSqlQuery& q) {
        if (error)
            *error = db.errorText(q.lastError());
        if (ownTransaction)
            db.rollback();
        return qint64(-1);
    };
    QSqlQuery q = db.newQuery();
    if (!db.exec(q, QStringLiteral("SELECT SIRANO FROM SAYACLAR") + where))
        return fail(q);
    qint64 number = -1;
    QString statement;
    if (q.next()) {
        const bool isNull = q.value(0).isNull();
        // With a stored value of 7, the function gives 7 and leaves 8. With a null value and a
        // firstNumber of 41, it gives 41 and writes the literal 42.
        number = isNull ? firstNumber() : q.value(0).toLongLong();
        statement = isNull
                        ? QStringLiteral("UPDATE SAYACLAR SET SIRANO = %1").arg(number + 1) + where
                        : QStringLiteral("UPDATE SAYACLAR SET SIRANO = SIRANO + 1") + where;
    } else {
        number = firstNumber();
        statement = QStringLiteral("INSERT INTO SAYACLAR ([TABLENAME],SIRANO) VALUES(") +
                    QuoteSql(table) + QLatin1Char(',') + QString::number(number + 1) +
                    QLatin1Char(')');
    }
    // Releases the SELECT's result before the same query object runs the write statement.
    q.finish();
    // firstNumber gives a negative number when its own query fails. "MAX" fills error only if that
    // callback left error empty.
    if (number < 0) {
        if (ownTransaction)
            db.rollback();
        if (error && error->isEmpty())
            *error = QStringLiteral("MAX");
        return -1;
    }
    if (!db.exec(q, statement))
        return fail(q);
    // If commit fails, commit has already set error, and the rollback ends the open transaction.
    if (ownTransaction && !db.commit(error)) {
        db.rollback();
        return -1;
    }
    return number;
}

// PostgreSQL and SQL Server: the increment statement hands back the number
// it took, so no read stands apart from the write. A missing counter row is
// created with an insert that loses cleanly to a concurrent creator, after
// which the increment is tried again.
qint64 takeServer(TOrvanixDB& db, const QString& table, const std::function<qint64()>& firstNumber,
                  QString* error)
{
    const bool pg = db.engine() == SqlEngine::PostgreSQL;
    QSqlQuery q(db.database());
    auto fail = [&](const QSqlQuery& failed) {
        if (error)
            *error = db.errorText(failed.lastError());
        return qint64(-1);
    };
    // Each round that loses a race against a concurrent creator of the row tries the increment
    // again. After 20 such rounds, the function gives up with the error "SAYACLAR".
    for (int attempt = 0; attempt < 20; ++attempt) {
        q.prepare(pg ? QStringLiteral("UPDATE sayaclar SET sirano = sirano + 1 WHERE tablename = ? "
                                      "AND sirano IS NOT NULL RETURNING sirano - 1")
                     : QStringLiteral("UPDATE SAYACLAR SET SIRANO = SIRANO + 1 OUTPUT "
                                      "deleted.SIRANO WHERE [TABLENAME] = ? AND SIRANO IS NOT "
                                      "NULL"));
        q.addBindValue(table);
        if (!q.exec())
            return fail(q);
        // Both statements return the value from before the increment, which is the number taken.
        if (q.next())
            return q.value(0).toLongLong();
        q.finish();

        // Reached when no row matched, meaning the row is missing or its SIRANO is null.
        const qint64 number = firstNumber();
        if (number < 0) {
            if (error && error->isEmpty())
                *error = QStringLiteral("MAX");
            return -1;
        }
        // A counter row whose SIRANO is empty is taken over like a new one.
        q.prepare(pg ? QStringLiteral("INSERT INTO sayaclar (tablename, sirano) VALUES (?, ?) "
                                      "ON CONFLICT (tablename) DO UPDATE SET sirano = "
                                      "EXCLUDED.sirano WHERE sayaclar.sirano IS NULL RETURNING 1")
                     : QStringLiteral("UPDATE SAYACLAR SET SIRANO = ? WHERE [TABLENAME] = ? AND "
                                      "SIRANO IS NULL"));
        if (pg) {
            q.addBindValue(table);
            q.addBindValue(number + 1);
            if (!q.exec())
                return fail(q);
            // RETURNING 1 yields a row only when the insert succeeded or a null row was taken
            // over. A conflict with a filled row yields nothing, so the loop retries the
            // increment.
            if (q.next())
                return number;
            continue;
        }
        q.addBindValue(number + 1);
        q.addBindValue(table);
        if (!q.exec())
            return fail(q);
        // One affected row means a null row was taken over. Otherwise the row is missing, so an
        // insert is tried next.
        if (q.numRowsAffected() == 1)
            return number;
        q.prepare(QStringLiteral("INSERT INTO SAYACLAR ([TABLENAME],SIRANO) VALUES(?,?)"));
        q.addBindValue(table);
        q.addBindValue(number + 1);
        if (q.exec())
            return number;
        // A unique violation means another taker created the row first, so the next round
        // increments that row.
        if (!TOrvanixDB::isUniqueViolation(q.lastError()))
            return fail(q);
    }
    if (error)
        *error = QStringLiteral("SAYACLAR");
    return -1;
}

} // namespace

qint64 TakeCounterNumber(TOrvanixDB& db, const QString& table,
                         const std::function<qint64()>& firstNumber, QString* error)
{
    QString openError;
    if (!db.ensureOpen(&openError)) {
        if (error)
            *error = openError;
        return -1;
    }
    if (db.engine() == SqlEngine::SQLite)
        return takeSqlite(db, table, firstNumber, error);
    return takeServer(db, table, firstNumber, error);
}

qint64 NextNumber(TOrvanixDB& db, const QString& table, const QString& keyField)
{
    QString error;
    // Writes into the same error text that TakeCounterNumber fills. An empty table gives MAX null
    // and so 1; a MAX of 41 gives 42.
    auto maxPlusOne = [&]() -> qint64 {
        QSqlQuery q = db.newQuery();
        if (!db.exec(q, QStringLiteral("SELECT MAX(") + keyField + QStringLiteral(") FROM ") +
                            table)) {
            error = db.errorText(q.lastError());
            return -1;
        }
        if (!q.next() || q.value(0).isNull())
            return 1;
        return q.value(0).toLongLong() + 1;
    };
    const qint64 n = TakeCounterNumber(db, table, maxPlusOne, &error);
    if (n >= 0)
        return n;
    // Every failure is turned into this message, and the function then gives 0 instead of -1.
    UiServices::instance().messageBox(
        UiServices::BoxKind::Plain,
        QStringLiteral("Sıradaki Fis No Okunamıyor; Sayaclar Dosyasına Bakım Yaptırınız.(") +
            error + QLatin1Char(')'));
    return 0;
}
