#include "SqlScript.h"

#include "ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

QStringList SqlBatches(const QString& scriptText)
{
    QStringList batches;
    QString batch;
    const QStringList lines = scriptText.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.startsWith(QLatin1String("GO"))) {
            if (!batch.trimmed().isEmpty())
                batches << batch;
            batch.clear();
        } else {
            batch += line + QLatin1Char('\n');
        }
    }
    return batches;
}

QStringList ScriptStatements(const QString& scriptText)
{
    const QStringList lines = scriptText.split(QLatin1Char('\n'));
    for (const QString& line : lines)
        if (line.startsWith(QLatin1String("GO")))
            return SqlBatches(scriptText);
    QStringList statements;
    QString statement;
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
            line.truncate(line.lastIndexOf(QLatin1Char(';')));
            statement += line + QLatin1Char('\n');
            finish();
        } else {
            statement += line + QLatin1Char('\n');
        }
    }
    finish();
    return statements;
}

bool CreateDesktopDatabase(const QString& filePath, bool withDemo, QString* error)
{
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    const QString temp = filePath + QStringLiteral(".creating");
    QFile::remove(temp);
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
            if (demo.open(QIODevice::ReadOnly))
                batches += ScriptStatements(QString::fromUtf8(demo.readAll()));
        }
        if (ok && batches.isEmpty()) {
            ok = false;
            if (error)
                *error = QStringLiteral("The bundled database schema is missing.");
        }
        QSqlQuery q(db);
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
    QSqlDatabase::removeDatabase(conn);
    if (ok) {
        QFile::remove(filePath);
        ok = QFile::rename(temp, filePath);
        if (!ok && error)
            *error = QStringLiteral("Cannot create %1").arg(filePath);
    }
    if (!ok)
        QFile::remove(temp);
    return ok;
}
