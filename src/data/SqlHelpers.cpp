/*
 * Runs SQL through the datasets and connection of the shared data module FSDM. Each public wrapper
 * chooses a dataset, whether the report timeout applies, and how errors are handled. Statements
 * beginning with SELECT are opened on a dataset, which stays open for the caller to read. Anything
 * else is executed on the connection and traced when SQL tracing is on. An error that shows a lost
 * connection usually closes it so that the next statement reconnects. Date helpers and the program
 * date, which can follow a value stored in PTARIH, are kept here too.
 */
#include "SqlHelpers.h"

#include "IniFile.h"
#include "KjxError.h"
#include "Logs.h"
#include "Messages.h"
#include "SettingsStore.h"
#include "SqlLiterals.h"
#include "SqlScript.h"
#include "TDDSet.h"
#include "TFSDM.h"
#include "UiServices.h"

#include <QCoreApplication>
#include <QFile>

namespace {

const QString kQueryFailed = QStringLiteral("Query Calismadi");

// These say what a failed SELECT does. Report passes it to ReportError, Message shows it in a
// message form and closes the dataset, and Quiet only closes a lost connection.
enum class QueryErrors
{
    Report,
    Message,
    Quiet
};
// These say what a failed command does. Report logs it with the redacted statement, Status shows
// it with ShowStatusText, and Raise throws a DataError carrying the lost-connection flag.
enum class CommandErrors
{
    Report,
    Status,
    Raise
};

// A wrapper's dataset, whether the report timeout applies, and its two error policies.
struct Runner
{
    TDDSet* query;
    bool timeout;
    QueryErrors queryErrors;
    CommandErrors commandErrors;
};

// A lost connection is recognised from the error's own flag or from text containing "Bağlantı ".
bool connectionLost(const DataError& e)
{
    return e.connectionLost() || e.text().contains(QStringLiteral("Bağlantı "));
}

// A lost connection is closed so that the next statement reconnects.
bool applyConnectionLostRule(const DataError& e)
{
    if (!connectionLost(e))
        return false;
    FSDM->DB->close();
    return true;
}

void traceCommand(const QString& sql)
{
    // The log name is "SQL" followed by the short text of the program date, and the statement is
    // redacted before logging.
    if (!Logging().sqlTraceToFile)
        return;
    QString name = QStringLiteral("SQL") + ShortDateText(ProgramDate());
    WriteActionLog(name, QStringLiteral(" Program : ") + QCoreApplication::applicationFilePath() +
                             QStringLiteral(" Kullanıcı : ") + FSDM->DB->eUserCode() +
                             QStringLiteral(" \"") + RedactStatement(sql) + QStringLiteral(" \""));
}

// True when the statement ran; its errors are handled as the runner says.
bool run(const Runner& r, const QString& sql)
{
    WaitCursorGuard wait;
    if (IsQueryStatement(sql)) {
        // Closing before the text changes drops the previous result; on success the dataset stays
        // open for the caller.
        r.query->close();
        r.query->setCommandText(sql);
        r.query->setCommandTimeout(r.timeout ? QueryTimeoutSetting() : 0);
        try {
            r.query->open();
        } catch (const DataError& e) {
            switch (r.queryErrors) {
            case QueryErrors::Report:
                if (!applyConnectionLostRule(e))
                    ReportError(kQueryFailed + QStringLiteral(" : ") + e.text());
                ReportError(e.text());
                break;
            case QueryErrors::Message:
                applyConnectionLostRule(e);
                ShowErrorInMessageForm(kQueryFailed + QStringLiteral(" : ") + e.text());
                r.query->close();
                break;
            case QueryErrors::Quiet:
                applyConnectionLostRule(e);
                break;
            }
            return false;
        }
        return true;
    }
    r.query->close();
    traceCommand(sql);
    TOrvanixDB* db = FSDM->DB;
    // The connection's own timeout is restored after the statement, on failure too, so the report
    // timeout does not carry over to later commands.
    const int saved = db->commandTimeout();
    if (r.timeout)
        db->setCommandTimeout(QueryTimeoutSetting());
    QString error;
    bool lost = false;
    QString openError;
    bool ok = db->ensureOpen(&openError);
    if (!ok) {
        error = openError;
    } else {
        db->applyCommandTimeout();
        QSqlQuery q(db->database());
        ok = db->exec(q, sql);
        if (!ok) {
            error = db->errorText(q.lastError());
            lost =
                db->isConnectionLost(q.lastError()) || error.contains(QStringLiteral("Bağlantı "));
        }
    }
    db->setCommandTimeout(saved);
    if (ok)
        return true;
    // The close happens before the error policy runs, so even with Raise the connection is closed
    // and ensureOpen reopens it for the next command.
    if (lost)
        db->close();
    switch (r.commandErrors) {
    case CommandErrors::Report:
        ReportError(error + QLatin1Char(' ') + RedactStatement(sql));
        break;
    case CommandErrors::Status:
        ShowStatusText(error);
        break;
    case CommandErrors::Raise:
        throw DataError(error, QString(), lost);
    }
    return false;
}

// True when the SELECT returns a row. The dataset stays open on it so the caller can read fields,
// as ProgramDate does. Quiet mode only shows the text and leaves the connection as it is.
bool hasRows(TDDSet* query, const QString& sql, bool quiet)
{
    WaitCursorGuard wait;
    query->close();
    query->setCommandText(sql);
    try {
        query->open();
        return !query->isEmpty();
    } catch (const DataError& e) {
        if (quiet) {
            ShowStatusText(e.text());
        } else if (!applyConnectionLostRule(e)) {
            ReportError(kQueryFailed + QStringLiteral(" : ") + e.text());
        }
        return false;
    }
}

} // namespace

bool IsQueryStatement(const QString& sql)
{
    // The match is case-sensitive and SELECT must start within the first three characters. "
    // SELECT 1" is a query, while "select 1" or "WITH c AS (SELECT" take the command path.
    const int at = sql.indexOf(QLatin1String("SELECT"));
    return at >= 0 && at <= 2;
}

int QueryTimeoutSetting()
{
    bool ok = false;
    const int s = ReadSetting(QStringLiteral("Raporlar"), QStringLiteral("Zaman Asimi Suresi"),
                              QStringLiteral("300"))
                      .toInt(&ok);
    // A setting that is not a whole number falls back to 300, the same as the default.
    return ok ? s : 300;
}

// RunSqlQ uses q with the timeout and reports both kinds of error. qL runs without it, RunSqlQuiet
// uses q without it and shows command errors as status text, and q2 and q3 show query errors in a
// form and throw on a failed command.
bool RunSqlQ(const QString& sql)
{
    return run({FSDM->q, true, QueryErrors::Report, CommandErrors::Report}, sql);
}

void RunSqlQL(const QString& sql)
{
    run({FSDM->qL, false, QueryErrors::Report, CommandErrors::Report}, sql);
}

void RunSqlQuiet(const QString& sql)
{
    run({FSDM->q, false, QueryErrors::Quiet, CommandErrors::Status}, sql);
}

void RunSqlQ2(const QString& sql)
{
    run({FSDM->q2, true, QueryErrors::Message, CommandErrors::Raise}, sql);
}

void RunSqlQ3(const QString& sql)
{
    run({FSDM->q3, true, QueryErrors::Message, CommandErrors::Raise}, sql);
}

bool SqlHasRows(const QString& sql)
{
    return hasRows(FSDM->qRapor, sql, false);
}

bool SqlHasRowsQRapor2(const QString& sql)
{
    return hasRows(FSDM->qRapor2, sql, false);
}

bool SqlHasRowsQRapor4(const QString& sql)
{
    return hasRows(FSDM->qRapor4, sql, false);
}

bool SqlHasRowsQRaporTarih(const QString& sql)
{
    return hasRows(FSDM->qRaporTarih, sql, false);
}

bool SqlHasRowsQuiet(const QString& sql)
{
    return hasRows(FSDM->qRapor, sql, true);
}

namespace {

// The caller owns the new dataset. On failure it gets nullptr, rows is set false, and the
// connection used (the given one or FSDM's) is closed and the error reported.
std::unique_ptr<TDDSet> openDataSet(const QString& sql, bool* rows, TOrvanixDB* connection,
                                    bool onlyReads)
{
    WaitCursorGuard wait;
    TOrvanixDB* db = connection ? connection : FSDM->DB;
    auto ds = std::make_unique<TDDSet>();
    ds->setConnection(db);
    ds->setParamCheck(false);
    ds->setCommandTimeout(QueryTimeoutSetting());
    ds->setOnlyReads(onlyReads);
    ds->setCommandText(sql);
    try {
        ds->open();
        if (rows)
            *rows = !ds->isEmpty();
        return ds;
    } catch (const DataError& e) {
        db->close();
        ReportError(e.text());
        if (rows)
            *rows = false;
        return nullptr;
    }
}

} // namespace

std::unique_ptr<TDDSet> OpenSqlDataSet(const QString& sql, bool* rows, TOrvanixDB* connection)
{
    return openDataSet(sql, rows, connection, false);
}

std::unique_ptr<TDDSet> OpenReadOnlyDataSet(const QString& sql, bool* rows, TOrvanixDB* connection)
{
    return openDataSet(sql, rows, connection, true);
}

QString SqlLookup(const QString& sql)
{
    // The result is the first column of the first row as text, or empty when the statement fails
    // or returns no row or column.
    QString result;
    try {
        FSDM->qL->close();
        RunSqlQL(sql);
        if (FSDM->qL->active() && !FSDM->qL->isEmpty() && FSDM->qL->fieldCount() > 0)
            result = FSDM->qL->field(0)->asString();
        FSDM->qL->close();
    } catch (const KjxError& e) {
        ReportError(QStringLiteral("SQLLookup: ") + RedactStatement(sql) + QLatin1Char(' ') +
                    e.text());
        return {};
    }
    return result;
}

void RunSqlScript(const QString& fileName, TOrvanixDB* connection, bool showErrors)
{
    TOrvanixDB* db = connection ? connection : FSDM->DB;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        if (showErrors)
            UiServices::instance().messageBox(UiServices::BoxKind::Plain, f.errorString());
        return;
    }
    // Each batch runs separately, so a failing batch is shown when showErrors is set and the rest
    // still run.
    const QStringList batches = ScriptStatements(IniFile::decode(f.readAll()));
    WaitCursorGuard wait;
    for (const QString& batch : batches) {
        QString error;
        if (!db->execCommand(batch, &error) && showErrors)
            UiServices::instance().messageBox(UiServices::BoxKind::Plain, error);
    }
}

QDate FirstDayOfMonth(const QDate& d)
{
    return QDate(d.year(), d.month(), 1);
}

QDate FirstDayOfYear(const QDate& d)
{
    return QDate(d.year(), 1, 1);
}

QDate LastDayOfYear(const QDate& d)
{
    return QDate(d.year(), 12, 31);
}

QDate LastDayOfMonth(const QDate& d)
{
    // daysInMonth handles leap years, giving the 29th for February of a leap year.
    return QDate(d.year(), d.month(), d.daysInMonth());
}

QDate ParseDateText(const QString& text)
{
    // Positions are fixed: day from characters 0-1, month 3-4 and year 6-9. The separators at 2
    // and 5 are not checked, and numbers that form no date give an invalid QDate.
    if (text.size() < 10)
        return {};
    bool okD = false, okM = false, okY = false;
    const int day = text.mid(0, 2).toInt(&okD);
    const int month = text.mid(3, 2).toInt(&okM);
    const int year = text.mid(6, 4).toInt(&okY);
    if (!okD || !okM || !okY)
        return {};
    return QDate(year, month, day);
}

QDate ProgramDate()
{
    const QDate today = QDate::currentDate();
    // Without the shared data module, or when the program date does not follow the night audit,
    // the system date is used.
    if (!FSDM || !FSDM->databaseSettings().programDateFollowsNightAudit)
        return today;
    const QString select = QStringLiteral("SELECT TARIH FROM PTARIH");
    // A second read runs only when the first found no row or failed.
    bool found = SqlHasRowsQRaporTarih(select) || SqlHasRowsQRaporTarih(select);
    if (found) {
        const QDate d = FSDM->qRaporTarih->field(0)->asDateTime().date();
        if (d.isValid())
            return d;
    }
    // With no valid stored date, PTARIH is emptied and given today as an engine-specific literal.
    // The change is then written to the audit log before today is returned.
    const QString literal = SqlDateLiteral(FSDM->DB->engine(), today);
    FSDM->DB->execCommand(QStringLiteral("DELETE FROM  PTARIH "));
    FSDM->DB->execCommand(QStringLiteral("INSERT INTO PTARIH (TARIH) VALUES(") + literal +
                          QLatin1Char(')'));
    WriteAuditEntry(QStringLiteral("PTARIH"), QStringLiteral("0"), QStringLiteral("SETPROGDATE"),
                    literal);
    return today;
}

QString ProgramDateLiteral()
{
    // This is the same date as ProgramDate, as a literal for the connection's engine.
    return SqlDateLiteral(FSDM->DB->engine(), ProgramDate());
}
