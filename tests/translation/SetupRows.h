#pragma once

// The rows the translation tests read back from the setup database.

#include "TFSDM.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QtTest>

// The columns of every row of `sql` on the setup connection joined by "|",
// sorted.
inline QStringList rowsOf(const QString& sql)
{
    TOrvanixDB* db = FSDM->DBSetup;
    QStringList rows;
    QSqlQuery q = db->newQuery();
    if (!db->exec(q, sql)) {
        QTest::qFail(qPrintable(db->errorText(q.lastError())), __FILE__, __LINE__);
        return {};
    }
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i)
            values << q.value(i).toString();
        rows << values.join(QLatin1Char('|'));
    }
    rows.sort();
    return rows;
}
