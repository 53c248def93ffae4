/*
 * Writes each user's latest access into ERISIM and builds the literals and filter that go with it.
 * RecordAccessOf returns early on a non-server engine or when tracking is off, makes sure the
 * tables exist, and resolves the user code to USERID. It then updates that user's row or inserts
 * one.
 */
#include "Access.h"

#include "LoginState.h"
#include "SchemaUpkeep.h"
#include "SettingsStore.h"
#include "SqlHelpers.h"
#include "SqlLiterals.h"
#include "TFSDM.h"

#include <QTime>

namespace {

// Numbers go into the statement behind a leading "0", so an empty value
// reads as 0; anything but digits counts as empty.
QString number(const QString& digits)
{
    // For example, "42" becomes "042", "" becomes "0", and "4a" becomes "0".
    for (const QChar c : digits)
        if (!c.isDigit())
            return QStringLiteral("0");
    return QLatin1Char('0') + digits;
}

} // namespace

QString AccessTimeLiteral(const QTime& time)
{
    const QString text = time.toString(QStringLiteral("HH:mm:ss"));
    // SQL Server reads a bare time into a datetime as that time on
    // 1 January 1900; the other engines need the date spelled out.
    if (FSDM && FSDM->DB->engine() == SqlEngine::MSSQL)
        return QuoteSql(text);
    return QuoteSql(QStringLiteral("1900-01-01 ") + text);
}

void RecordAccessOf(const QString& userCode, const QString& status)
{
    if (!FSDM || !FSDM->DB->isServer())
        return;
    // Tracking defaults to on, because an unset setting reads as "1".
    if (ReadSetting(QStringLiteral("Sistem"), QStringLiteral("Erisimleri izle"),
                    QStringLiteral("1")) != QLatin1String("1"))
        return;
    EnsureAccessTables();
    const QString userId = number(
        SqlLookup(QStringLiteral("SELECT USERID FROM [USER] WHERE KODU=") + QuoteSql(userCode)));
    const int branch = Login().branchId;
    // A branch id of zero or less is written as 0.
    const QString branchNo = number(branch > 0 ? QString::number(branch) : QString());
    const QDateTime now = QDateTime::currentDateTime();
    const QString date = SqlDateLiteral(FSDM->DB->engine(), now.date());
    const QString time = AccessTimeLiteral(now.time());
    // An existing row is overwritten, so ERISIM holds only the latest access per user and keeps no
    // history.
    if (SqlHasRows(QStringLiteral("SELECT * FROM ERISIM WHERE USERID=") + userId)) {
        RunSqlQ(QStringLiteral("UPDATE ERISIM SET TARIH=") + date + QStringLiteral(",SAAT=") +
                time + QStringLiteral(",SUBEID=") + branchNo + QStringLiteral(",STATU=") +
                QuoteSql(status) + QStringLiteral(" WHERE USERID=") + userId);
    } else {
        RunSqlQ(QStringLiteral("INSERT INTO ERISIM (USERID,TARIH,SAAT,SUBEID,STATU) VALUES (") +
                userId + QLatin1Char(',') + date + QLatin1Char(',') + time + QLatin1Char(',') +
                branchNo + QLatin1Char(',') + QuoteSql(status) + QStringLiteral(") "));
    }
}

void RecordAccess(const QString& status)
{
    RecordAccessOf(Login().userCode, status);
}

QString RecordHistoryFilter(const QString& tableName, const QString& recordKey)
{
    // Both values pass through QuoteSql, so the key is compared as a quoted value even when it
    // holds digits.
    return QStringLiteral("KAYITNO=") + QuoteSql(recordKey) + QStringLiteral(" AND [TABLOADI]=") +
           QuoteSql(tableName);
}
