/*
 * Splits SQL script text into statements and builds a desktop SQLite database from them.
 * SqlBatchesWithLines walks the lines once, collecting text until a "GO" line ends a batch.
 * SqlBatches and ScriptStatements reuse those batches, and ScriptStatements falls back to
 * ";"-ended statements when the script has no "GO" line. CreateDesktopDatabase runs the bundled
 * schema and demo statements in one transaction on a temporary file, then renames that file into
 * place only on success.
 */
#include "SqlScript.h"

#include "ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

bool IsBatchSeparator(const QString& line)
{
    // sqlcmd's rule: the word alone on its line (a column such as GOREVI at
    // the start of a line is part of the batch).
    return line.trimmed().compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0;
}

QList<SqlBatch> SqlBatchesWithLines(const QString& scriptText)
{
    QList<SqlBatch> batches;
    QString batch;
    // Line numbers start at 1, so 0 means the batch has no line yet. For example, the lines "A",
    // "GO", "B", "GO" give {"A\n", 1, 2} and {"B\n", 3, 4}.
    int first = 0;
    const QStringList lines = scriptText.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        // The "\r" of a CRLF script is dropped, so batch text carries plain line ends.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (IsBatchSeparator(line)) {
            // A batch of only blank lines is dropped, but its lines still count in the numbering.
            if (!batch.trimmed().isEmpty())
                batches.append({batch, first, i + 1});
            batch.clear();
            first = 0;
        } else {
            if (first == 0)
                first = i + 1;
            batch += line + QLatin1Char('\n');
        }
    }
    return batches;
}

QStringList SqlBatches(const QString& scriptText)
{
    QStringList texts;
    for (const SqlBatch& b : SqlBatchesWithLines(scriptText))
        texts << b.text;
    return texts;
}

QStringList ScriptStatements(const QString& scriptText)
{
    const QStringList lines = scriptText.split(QLatin1Char('\n'));
    // One "GO" line anywhere makes the whole script batch-separated, even if it also holds
    // ";"-ended lines.
    for (const QString& line : lines)
        if (IsBatchSeparator(line))
            return SqlBatches(scriptText);
    QStringList statements;
    QString statement;
    // hasCode keeps statements made only of blank lines and "--" comment lines out of the list,
    // such as a trailing comment after the last ";".
    bool hasCode = false;
    auto finish = [&] {
        if (hasCode)
            statements << statement;
        statement.clear();
        hasCode = false;
    };
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString t = line.trimmed();
        if (!t.isEmpty() && !t.startsWith(QLatin1String("--")))
            hasCode = true;
        if (t.endsWith(QLatin1Char(';'))) {
            // Only the last ";" on the line is removed. Any text before it, including an earlier
            // ";", stays in the statement.
            line.truncate(line.lastIndexOf(QLatin1Char(';')));
            statement += line + QLatin1Char('\n');
            finish();
        } else {
            statement += line + QLatin1Char('\n');
        }
    }
    // Adds a last statement that has no ";".
    finish();
    return statements;
}

bool CreateDesktopDatabase(const QString& filePath, bool withDemo, QString* error,
                           bool replaceExisting)
{
    // The file's folder is created first, or SQLite could not open the temporary file.
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    // A name of its own, so that two workstations creating the same file
    // never build into one another's.
    const QString temp = filePath + QLatin1Char('.') + QUuid::createUuid().toString(QUuid::Id128) +
                         QStringLiteral(".creating");
    const QString conn = QStringLiteral("create_") + QUuid::createUuid().toString(QUuid::Id128);
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.setDatabaseName(temp);
        if (!db.open()) {
            ok = false;
            if (error)
                *error = db.lastError().text();
        }
        QStringList batches =
            ScriptStatements(ProgramFolder::bundledSchemaScript(QStringLiteral("sqlite")));
        if (withDemo) {
            QFile demo(QStringLiteral(":/install/DB/sqlite/demo.sql"));
            // Demo data that cannot be read is skipped without an error. Only an empty statement
            // list fails.
            if (demo.open(QIODevice::ReadOnly))
                batches += ScriptStatements(QString::fromUtf8(demo.readAll()));
        }
        if (ok && batches.isEmpty()) {
            ok = false;
            if (error)
                *error = QStringLiteral("The bundled database schema is missing.");
        }
        QSqlQuery q(db);
        // One transaction wraps all statements, so a failure part way commits nothing; the
        // temporary file is removed below in any case.
        if (ok)
            ok = q.exec(QStringLiteral("BEGIN"));
        for (const QString& b : batches) {
            if (!ok)
                break;
            if (!q.exec(b)) {
                ok = false;
                if (error)
                    *error = q.lastError().text() + QStringLiteral("\n") + b.left(200);
            }
        }
        if (ok)
            ok = q.exec(QStringLiteral("COMMIT"));
        db.close();
    }
    // The block above has already destroyed the database and query objects, which Qt requires
    // before a connection is removed.
    QSqlDatabase::removeDatabase(conn);
    if (ok) {
        // The old file is removed only after the new one is complete, so a failed build leaves the
        // old file in place.
        if (replaceExisting)
            QFile::remove(filePath);
        // The rename never replaces a file: one made meanwhile under the
        // name is kept and this one is dropped.
        ok = QFile::rename(temp, filePath);
        if (!ok && error)
            *error = QFileInfo::exists(filePath)
                         ? QStringLiteral("%1 already exists.").arg(filePath)
                         : QStringLiteral("Cannot create %1").arg(filePath);
    }
    // Covers both a failed build and a refused rename.
    if (!ok)
        QFile::remove(temp);
    return ok;
}
