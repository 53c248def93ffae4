/*
 * Runs the statement of a report file and sends its rows to a chart, a banded layout or the text
 * report engine, either from the dialog (RunReport) or from a shell (SendQueryReportTo). Both
 * paths refuse a statement that is not a query before any rows are opened, and both hold a
 * RunScope while output runs. QueryHooks keeps the chart function that RunReport and sendRows
 * call. RaporHazirla lets scripts reach RefreshQueryReport, which refreshes a plain file name
 * before the dialog opens.
 */
#include "QueryReportOutput.h"

#include "FormMenus.h"
#include "KjxError.h"
#include "Messages.h"
#include "ProcessState.h"
#include "ProgramFolder.h"
#include "QueryChart.h"
#include "RawPrint.h"
#include "ReadOnlyQuery.h"
#include "ReportRunner.h"
#include "ScriptEngine.h"
#include "SettingsStore.h"
#include "StartupSequence.h"
#include "TDDSet.h"
#include "TFSDM.h"
#include "TOrvanixDB.h"
#include "TextOutput.h"
#include "TextTemplate.h"
#include "Translation.h"
#include "UiServices.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>

namespace {

// A prefix test on the trimmed, upper-cased text: "  select * from T" passes and "UPDATE T SET
// ..." does not; WITH also counts as a query.
bool isQuery(const QString& sql)
{
    const QString up = sql.trimmed().toUpper();
    return up.startsWith(QLatin1String("SELECT")) || up.startsWith(QLatin1String("TRANSFORM")) ||
           up.startsWith(QLatin1String("WITH"));
}

// Without a data module or an open database, the statement is built for SQLite.
SqlEngine currentEngine()
{
    return FSDM && FSDM->DB ? FSDM->DB->engine() : SqlEngine::SQLite;
}

QString reportTitle(const ReportFileContent& file)
{
    return file.title.isEmpty() ? file.fileName() : file.title;
}

// The settings of one run stay the run's: the lines per page of the
// printed list, the list output type, the shared conditions and title.
struct RunScope
{
    // The destructor puts back a default SharedReportState, also when an exception leaves the run,
    // so a later run never sees this run's conditions or title.
    explicit RunScope(const ReportFileContent& file, const ReportSql& sql)
    {
        SharedReport().conditions = sql.conditionsText;
        SharedReport().title = reportTitle(file);
    }
    ~RunScope() { SharedReport() = SharedReportState(); }
};

void sendRows(const ReportFileContent& file, const ReportSql& sql, int outputType, TDDSet* rows,
              QWidget* parent)
{
    const QString name = file.fileName();
    TextReportContext context;
    context.reportConditions = sql.conditionsText;
    switch (outputType) {
    case ReportToChart:
        QueryHooks().chart(parent, sql.sql, reportTitle(file));
        return;
    case ReportToBanded:
    case ReportToBanded3:
        // The banded layout is the .FR3 file with the report's base name: "STOK.RPR" gives
        // "STOK.FR3".
        RunFR3List(QFileInfo(name).completeBaseName() + QStringLiteral(".FR3"), rows);
        return;
    default:
        break;
    }
    // XML output is stored as list type 5; every other type is stored as it is.
    Startup().listOutputType = outputType == ReportToXml ? 5 : outputType;
    // A template report prints once per row, with the current row as its record set and the
    // template printer from the settings; a list gets all rows at once.
    if (file.isTemplate) {
        const QString printer =
            ReadPrinterSetting(QStringLiteral("Şablon Standart Printer"), QString());
        for (rows->first(); !rows->eof(); rows->next())
            PrintTextReport(name, rows, nullptr, printer, context);
        return;
    }
    PrintTextReport(name, nullptr, rows, QString(), context);
}

} // namespace

QueryReportHooks& QueryHooks()
{
    // Filled once, on first use, with ShowQueryChart; once chart is replaced, every later call
    // sees the replacement.
    static QueryReportHooks hooks = [] {
        QueryReportHooks h;
        h.chart = ShowQueryChart;
        return h;
    }();
    return hooks;
}

void RunReport(const ReportFileContent& file, const ReportSql& sql, int outputType,
               const QString& linesPerPage, QWidget* parent)
{
    if (ReadSetting(QStringLiteral("Rapor Tasarım"),
                    QStringLiteral("Raporlarken SQL i Filitreleri ile Birlikte Göster"),
                    QStringLiteral("0")) == QLatin1String("1"))
        ShowInfoMessage(sql.sql);
    // A report file is a list: it may read, never write.
    if (!isQuery(sql.sql))
        throw KjxError(ReadOnlyRefusalText() + QStringLiteral("\n") + sql.sql.left(200));
    RunScope scope(file, sql);
    UiServices::instance().setWaitCursor(true);
    // Restores the normal cursor on every exit, a thrown error included.
    auto cursor = qScopeGuard([] { UiServices::instance().setWaitCursor(false); });
    // The chart hook gets the statement itself, so no rows are opened for it.
    if (outputType == ReportToChart) {
        QueryHooks().chart(parent, sql.sql, reportTitle(file));
        return;
    }
    TDDSet rows;
    OpenReportRows(rows, sql.sql);
    const QString lineKey = QStringLiteral("Windows Çıktısında Satır Sayısı");
    // An empty edit keeps the stored line count, and spreadsheet output never changes it.
    if (!linesPerPage.isEmpty() && outputType != ReportToExcel)
        WriteSetting(QStringLiteral("Printer"), lineKey, linesPerPage);
    sendRows(file, sql, outputType, &rows, parent);
    rows.close();
}

void RunQueryReport(const QString& name)
{
    RefreshQueryReport(name, QStringLiteral("1.0"));
}

void RefreshQueryReport(const QString& name, const QString& requiredVersion)
{
    // Only a plain file name is copied or fetched; a path is the
    // installation's own.
    if (!name.contains(QLatin1Char('\\')) && !name.contains(QLatin1Char('/'))) {
        EnsureLanguageReportCopy(name, QStringLiteral("RPR"));
        UpdateReportFromFtp(name, Startup().reportFolderRPR, requiredVersion);
    }
    RunReportDialog(name);
}

ReportCondition ParseWhereArgument(const QString& argument)
{
    const qsizetype eq = argument.indexOf(QLatin1Char('='));
    // Rejects a text without "=" and one starting with it, such as "=5", which names no field.
    if (eq <= 0)
        throw KjxError(QStringLiteral("--where \"%1\": FIELD=VALUE expected").arg(argument));
    ReportCondition c;
    c.field = argument.left(eq).trimmed();
    // Only the field is trimmed. The first ".." splits the value: "KOD=A..B" gives A and B,
    // "KOD=..B" gives an empty first value and B, "KOD=5" gives 5 twice, and "KOD=1..2..3" gives 1
    // and 2..3.
    const QString value = argument.mid(eq + 1);
    const qsizetype range = value.indexOf(QLatin1String(".."));
    if (range < 0) {
        c.value1 = c.value2 = value;
    } else {
        c.value1 = value.left(range);
        c.value2 = value.mid(range + 2);
    }
    return c;
}

void SendQueryReportTo(const QString& name, const QStringList& wheres, const QString& destination,
                       const QString& path)
{
    // The kind is trimmed and lowered, so " XLSX " is accepted, and SendTextReportTo gets the
    // lowered kind.
    const QString to = destination.trimmed().toLower();
    static const QStringList kinds{QStringLiteral("screen-text"), QStringLiteral("file"),
                                   QStringLiteral("xlsx"),        QStringLiteral("csv"),
                                   QStringLiteral("xml"),         QStringLiteral("pdf")};
    if (!kinds.contains(to))
        throw KjxError(QStringLiteral("--to must be one of %1, not \"%2\"")
                           .arg(kinds.join(QLatin1Char('|')), destination));
    if (path.isEmpty())
        throw KjxError(QStringLiteral("--query-report needs --out FILE"));
    CheckReportListRight(name);
    const ReportFileContent file = ReadReportFile(name);
    ReportRequest request;
    for (const QString& w : wheres)
        request.rows << ParseWhereArgument(w);
    const ReportSql sql = BuildReportSql(file, request, currentEngine());
    // The statement is checked after the --where conditions are applied, as in RunReport.
    if (!isQuery(sql.sql))
        throw KjxError(ReadOnlyRefusalText());
    RunScope scope(file, sql);
    TDDSet rows;
    OpenReportRows(rows, sql.sql);
    TextReportContext context;
    context.reportConditions = sql.conditionsText;
    // No one answers in a shell, so every question about whether to continue is answered no.
    context.askContinue = [](const QString&) { return false; };
    if (to == QLatin1String("screen-text")) {
        const TextReport report = ExpandTextTemplate(file.fileName(), nullptr, &rows, context);
        // QSaveFile replaces `path` only on commit, so a failed write leaves an existing file as
        // it was.
        QSaveFile out(path);
        const QByteArray bytes = report.lines.join(QLatin1Char('\n')).toUtf8() + '\n';
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
            throw KjxError(QStringLiteral("%1 yazılamadı: %2").arg(path, out.errorString()));
        return;
    }
    SendTextReportTo(file.fileName(), to, path, context, &rows);
}

bool UploadCodeAccepted(const QString& typed)
{
    const QString code =
        ReadSetting(QStringLiteral("ftp"), QStringLiteral("Upload Erisim Kodu"), QString());
    if (code.isEmpty() || typed.isEmpty())
        return false;
    // Digests of equal length compared without an early exit: the time
    // taken says nothing about how much of the code was right.
    const QByteArray a = QCryptographicHash::hash(code.toUtf8(), QCryptographicHash::Sha256);
    const QByteArray b = QCryptographicHash::hash(typed.toUtf8(), QCryptographicHash::Sha256);
    // Both SHA-256 digests are 32 bytes, so b.at(i) stays in range; diff is zero only when every
    // byte matches.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

namespace {

void registerOn(kjx::script::ScriptEngine* engine)
{
    engine->registerProcedure(QStringLiteral("RaporHazirla"), {QMetaType::fromType<QString>()},
                              [](const QVariantList& a) -> QVariant {
                                  try {
                                      RefreshQueryReport(a.value(0).toString(),
                                                         QStringLiteral("1.0"));
                                  } catch (const KjxError& e) {
                                      // A KjxError becomes a HostError with the same text, so the
                                      // script engine reports it as the script's failure.
                                      throw kjx::script::HostError(e.text());
                                  }
                                  return {};
                              });
}

} // namespace

void RegisterQueryReportBindings()
{
    // A second call adds nothing.
    static bool done = false;
    if (done)
        return;
    done = true;
    AddScriptBindings(registerOn);
}
