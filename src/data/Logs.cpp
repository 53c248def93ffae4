#include "Logs.h"

#include "IniFile.h"
#include "KjxError.h"
#include "Messages.h"
#include "ProgramFolder.h"
#include "SettingsStore.h"
#include "SqlLiterals.h"
#include "TFSDM.h"
#include "TOrvanixDB.h"
#include "UiServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlQuery>
#include <limits>

namespace {

QString userCode()
{
    return FSDM ? FSDM->DB->eUserCode() : QString();
}

// INI values are one line: a message with line breaks would split the
// entry and corrupt the file.
QString oneLine(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

// An "Error Handling" switch; on (its default) when the settings cannot be
// read, which is often what the error being reported is about. Reporting
// an error never raises another.
bool errorSwitchOn(const QString& key)
{
    try {
        return ReadSetting(QStringLiteral("Error Handling"), key, QStringLiteral("1")) ==
               QLatin1String("1");
    } catch (const KjxError&) {
        return true;
    }
}

struct SlowSlot
{
    QDateTime started;
    QString statement;
};
SlowSlot& slowSlot()
{
    static SlowSlot s;
    return s;
}

void liveTrace(const QString& statement, bool entConnection)
{
    if (Logging().liveTraceLevel <= 5)
        return;
    const QString time = TimeText(QTime::currentTime());
    const QString shown = RedactStatement(statement);
    if (entConnection) {
        ShowStatusText(time + QStringLiteral(" : ") + shown + QLatin1Char('\r'), 0);
        return;
    }
    if (!UiServices::instance().traceToMemo(QStringLiteral("/* ") + time + QStringLiteral(" */ ") +
                                            shown + QLatin1Char('\r')))
        ShowStatusText(time + QStringLiteral(" : ") + shown, 0);
}

void logSlowStatement(TOrvanixDB& db, const QString& statement)
{
    LogSwitches& sw = Logging();
    if (!sw.longSqlLogging || statement.contains(QLatin1String("INSERT INTO LOG")))
        return;
    // Inside the read-only mode the engine refuses the log row; an error
    // box for it would only puzzle the operator.
    if (db.inReadOnly())
        return;
    const SlowSlot slot = slowSlot();
    if (!slot.started.isValid() || slot.statement != statement)
        return;
    const qint64 ms = slot.started.msecsTo(sw.now());
    const double seconds = ms / 1000.0;
    if (seconds <= sw.longSqlThreshold)
        return;
    QString logged = RedactStatement(statement);
    logged.replace(QLatin1Char('\''), QLatin1Char('"'));
    const QString sql =
        QStringLiteral("INSERT INTO LOG (TARIH,SAAT,[USER],ISLEM,[TABLE],KAYITNO,DEGISIKLIK,"
                       "ICERIK1) VALUES (") +
        SqlDateLiteral(db.engine(), QDate::currentDate()) + QLatin1Char(',') +
        QuoteSql(TimeText(QTime::currentTime())) + QLatin1Char(',') +
        QuoteSql(FSDM ? FSDM->DB->eUserCode().left(15) : QString()) + QLatin1Char(',') +
        QuoteSql(QStringLiteral("SQLTEST")) + QLatin1Char(',') +
        QuoteSql(QStringLiteral("UZUNZAMAN")) + QStringLiteral(",0,") +
        QuoteSql(QStringLiteral("Sure (sn): ") + QString::number(seconds)) + QLatin1Char(',') +
        QuoteSql(logged) + QLatin1Char(')');
    QString error;
    if (!db.execCommand(sql, &error)) {
        UiServices::instance().messageBox(UiServices::BoxKind::Plain,
                                          QStringLiteral("SQL Loga Kaydedilemedi") +
                                              QStringLiteral("; ") + RedactStatement(sql) +
                                              QLatin1Char('\r') + error);
    }
}

// The folders of the log files, made once per process (and program
// folder): an entry then looks nothing up on the disk before its lock. A
// folder someone removed meanwhile is made again by the file's writer.
QString logFolder(const QString& name)
{
    static thread_local QString root;
    static thread_local QHash<QString, QString> made;
    const QString current = ProgramFolder::path();
    if (current != root) {
        made.clear();
        root = current;
    }
    const auto found = made.constFind(name);
    if (found != made.constEnd())
        return *found;
    const QString folder = ProgramFolder::folder(name);
    made.insert(name, folder);
    return folder;
}

} // namespace

QDateTime LocalTimeAt(qint64 msecsSinceEpoch)
{
    // Reading the local time asks the C library for the zone, which looks
    // at the zone file again each time. Zone changes (daylight saving)
    // fall on whole minutes, so the offset found once in a minute holds
    // for all of it.
    static thread_local qint64 minute = std::numeric_limits<qint64>::min();
    static thread_local int offset = 0;
    const qint64 ms = msecsSinceEpoch;
    const qint64 thisMinute = ms >= 0 ? ms / 60000 : (ms - 59999) / 60000;
    if (thisMinute != minute) {
        offset = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).offsetFromUtc();
        minute = thisMinute;
    }
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, offset);
}

QDateTime LocalClockNow()
{
    return LocalTimeAt(QDateTime::currentMSecsSinceEpoch());
}

QString ShortDateText(const QDate& date)
{
    // Every entry of a log writes it: made once per day (and locale).
    static thread_local QDate madeFor;
    static thread_local QLocale madeIn;
    static thread_local QString text;
    const QLocale locale;
    if (date != madeFor || locale != madeIn || !date.isValid()) {
        text = locale.toString(date, QLocale::ShortFormat);
        madeFor = date;
        madeIn = locale;
    }
    return text;
}

QString TimeText(const QTime& time)
{
    if (!time.isValid())
        return {};
    // "HH:mm:ss" without parsing the format at every entry.
    const int parts[3] = {time.hour(), time.minute(), time.second()};
    QString text(8, QLatin1Char(':'));
    for (int i = 0; i < 3; ++i) {
        text[i * 3] = QLatin1Char(char('0' + parts[i] / 10));
        text[i * 3 + 1] = QLatin1Char(char('0' + parts[i] % 10));
    }
    return text;
}

QString RedactStatement(const QString& statement)
{
    static const QRegularExpression secretWords(QStringLiteral("SIFRE|ŞIFRE|PASSWORD|PASSWD|PWD"),
                                                QRegularExpression::CaseInsensitiveOption);
    if (!statement.contains(secretWords))
        return statement;
    // Every string literal may be the password: mask them all.
    static const QRegularExpression literal(QStringLiteral("'(?:[^']|'')*'"));
    QString out = statement;
    out.replace(literal, QStringLiteral("'***'"));
    return out;
}

void ReportError(const QString& text)
{
    if (errorSwitchOn(QStringLiteral("Error Mesajlarini Goster")))
        ShowError(text);
    FileError(text);
}

void FileError(const QString& text)
{
    if (errorSwitchOn(QStringLiteral("Error Mesajlarini Kaydet")))
        WriteErrorLog(text);
}

void ShowErrorInMessageForm(const QString& text)
{
    FileError(text);
    ShowInfoMessage(text);
}

void WriteErrorLog(const QString& text)
{
    const QString folder = logFolder(QStringLiteral("Errors"));
    const QString path = folder + QStringLiteral("ErrorLog.Txt");
    const QDateTime now = Logging().now();
    const QString key = TimeText(now.time()) + QStringLiteral(" : ") + userCode();
    // Errors of one second (a burst the exception box collects) each keep
    // their entry: a later one is numbered instead of replacing the first.
    const auto chooseKey = [&](const IniFile::KeyTaken& taken) {
        QString chosen = key;
        for (int n = 2; taken(chosen); ++n)
            chosen = key + QStringLiteral(" (%1)").arg(n);
        return chosen;
    };
    IniFile ini(path);
    if (!ini.addValue(ShortDateText(now.date()), chooseKey, oneLine(text)).isEmpty())
        return;
    QString aside = ShortDateText(now.date());
    aside.replace(QLatin1Char('/'), QLatin1Char('.'));
    QFile::rename(path, folder + aside + QStringLiteral("ErrorLog.Txt"));
}

void WriteActionLog(const QString& fileName, const QString& text)
{
    QString name = fileName;
    name.replace(QLatin1Char('/'), QLatin1Char('.'));
    name = QFileInfo(name).fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return;
    const QDateTime now = Logging().now();
    const QString stamp =
        ShortDateText(now.date()) + QLatin1Char(' ') + TimeText(now.time()) + QStringLiteral(" (");
    const auto keyOf = [&](int n) { return stamp + QString::number(n) + QLatin1Char(')'); };
    // The number of the key is drawn from 10..98 as the files always had it,
    // but never one this second already used: an entry must not replace
    // another. When a second has used them all, the next free number follows.
    const auto chooseKey = [&](const IniFile::KeyTaken& taken) {
        const int drawn = 10 + int(QRandomGenerator::global()->bounded(89));
        if (!taken(keyOf(drawn)))
            return keyOf(drawn);
        QList<int> free;
        for (int n = 10; n <= 98; ++n)
            if (!taken(keyOf(n)))
                free << n;
        if (!free.isEmpty())
            return keyOf(free[int(QRandomGenerator::global()->bounded(int(free.size())))]);
        int n = 99;
        while (taken(keyOf(n)))
            ++n;
        return keyOf(n);
    };
    IniFile(logFolder(QStringLiteral("Actions")) + name)
        .addValue(QStringLiteral("Liste"), chooseKey, oneLine(text));
}

void ShowStatusText(const QString& text, int panel)
{
    UiServices::instance().statusText(panel == 0 && !InterfaceIsTurkish() ? QString() : text,
                                      panel);
}

void WriteAuditEntry(const QString& table, const QString& recordNo, const QString& operation,
                     const QString& change)
{
    if (!FSDM)
        return;
    QString c = change;
    c.remove(QLatin1Char('\''));
    c.remove(QLatin1Char('"'));
    c = c.left(100);
    const QString user =
        userCode().left(5) + QLatin1Char('(') + ComputerName().left(8) + QLatin1Char(')');
    TOrvanixDB* db = FSDM->DB;
    const QString sql =
        QStringLiteral("INSERT INTO LOG (TARIH,SAAT,[TABLE],[USER],ISLEM,KAYITNO,DEGISIKLIK) "
                       "VALUES  (") +
        SqlDateLiteral(db->engine(), QDate::currentDate()) + QLatin1Char(',') +
        QuoteSql(TimeText(QTime::currentTime())) + QLatin1Char(',') + QuoteSql(table) +
        QLatin1Char(',') + QuoteSql(user) + QLatin1Char(',') + QuoteSql(operation.left(25)) +
        QLatin1Char(',') + QuoteSql(recordNo) + QLatin1Char(',') + QuoteSql(c) + QLatin1Char(')');
    QString error;
    if (!db->execCommand(sql, &error))
        UiServices::instance().messageBox(UiServices::BoxKind::Plain, error);
}

void InstallStatementHooks(TOrvanixDB* connection, bool timed)
{
    if (!timed) {
        connection->willExecute = [](TOrvanixDB&, const QString& s) { liveTrace(s, true); };
        return;
    }
    connection->willExecute = [](TOrvanixDB&, const QString& s) {
        if (Logging().longSqlLogging) {
            slowSlot().started = Logging().now();
            slowSlot().statement = s;
        }
        liveTrace(s, false);
    };
    connection->executeComplete = [](TOrvanixDB& db, const QString& s) { logSlowStatement(db, s); };
}
