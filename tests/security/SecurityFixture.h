#pragma once

#include "DataFixture.h"
#include "LoginState.h"
#include "SqlEngine.h"
#include "TFSDM.h"
#include "TestDatabases.h"
#include "TodayWindow.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <QtTest>

// Engines as the first column of a data table.
inline void addEngineColumn()
{
    QTest::addColumn<int>("engine");
}

inline QList<SqlEngine> testEngines()
{
    return {SqlEngine::SQLite, SqlEngine::PostgreSQL};
}

inline const char* engineName(SqlEngine e)
{
    return e == SqlEngine::SQLite ? "sqlite" : "postgresql";
}

// Runs statements on the main connection; the first failure fails the test.
inline bool execAll(const QStringList& statements)
{
    for (const QString& sql : statements) {
        QString error;
        if (!FSDM->DB->execCommand(sql, &error)) {
            qWarning("%s: %s", qPrintable(sql), qPrintable(error));
            return false;
        }
    }
    return true;
}

inline QVariant scalar(const QString& sql)
{
    QSqlQuery q = FSDM->DB->newQuery();
    if (!FSDM->DB->exec(q, sql) || !q.next())
        return {};
    return q.value(0);
}

// A USERD row with the nine rights given as "LISTE,EKLE,..." numbers.
inline QString userdRow(const QString& code, const QString& form, const QString& nine)
{
    QString quotedForm = form;
    quotedForm.replace(QLatin1String("'"), QLatin1String("''"));
    QString quotedCode = code;
    quotedCode.replace(QLatin1String("'"), QLatin1String("''"));
    return QStringLiteral("INSERT INTO USERD (KODU,FORM,LISTE,EKLE,YENILE,SIL,SEC,COGALT,YAZDIR,"
                          "DETAY,RAPOR) VALUES ('%1','%2',%3)")
        .arg(quotedCode, quotedForm, nine);
}

inline void resetLogin()
{
    Login() = LoginState();
}
