// A list of ROWS × 20 columns (numbers, texts, dates) to an .xlsx file
// through WriteXlsxList, against a bare libxlsxwriter constant-memory loop
// writing the same values from the same TDDSet. Each way runs in a process
// of its own (best of three), so its peak memory (ru_maxrss after the work
// minus before it, the rows already read) is its own; a quarter of the
// rows is measured too, to show that the peak does not grow with them.
//
//   bench_xlsxexport [rows]                 (default 100000)
//   bench_xlsxexport --measure export|bare ROWS

#include "GridExport.h"
#include "TDDSet.h"
#include "TField.h"
#include "TOrvanixDB.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>
#include <xlsxwriter.h>

namespace {

// ru_maxrss is the process's high-water resident size, in kilobytes on Linux. It never goes down,
// so a difference of two readings only shows growth above the peak already reached.
long peakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Builds a recursive CTE counting i from 1 to rows, with 20 columns that cycle by c % 4 through
// integer, text, decimal and date values. Each column is suffixed c + 1; for example, c = 5 gives
// 5 % 4 = 1, a text column named T6.
QString statement(int rows)
{
    QStringList columns;
    for (int c = 0; c < 20; ++c) {
        switch (c % 4) {
        case 0:
            columns << QStringLiteral("i * %1 AS N%1").arg(c + 1);
            break;
        case 1:
            columns << QStringLiteral("'Misafir Adı Soyadı ' || i AS T%1").arg(c + 1);
            break;
        case 2:
            columns << QStringLiteral("i * 1.25 AS F%1").arg(c + 1);
            break;
        default:
            // i % 365 keeps the day offset under a year, so i = 400 lands 35 days after the start
            // day. The CAST gives the column a DATETIME type.
            columns << QStringLiteral("CAST(date('2026-01-01', '+' || (i % 365) || ' days') AS "
                                      "DATETIME) AS D%1")
                           .arg(c + 1);
            break;
        }
    }
    // The CTE stops at i < rows, so it yields exactly rows rows for rows >= 1. For 0 or less, the
    // seed SELECT 1 still yields one row.
    return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                          "i < %1) SELECT %2 FROM n")
        .arg(rows)
        .arg(columns.join(QStringLiteral(", ")));
}

// The same cells as the export, without its header block and formats.
void bareLoop(const QString& path, TDDSet& ds)
{
    // In constant-memory mode libxlsxwriter writes rows out as it goes and keeps only the current
    // one, so cells must arrive in ascending row order, as this row-by-row loop gives them.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(path.toUtf8().constData(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "dd.mm.yyyy");
    // Only rows already fetched into the set are read, so the loop times conversion and writing,
    // not the query.
    const int rows = ds.fetchedCount();
    const int cols = ds.fieldCount();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const TField* f = ds.field(c);
            const QVariant v = TField::convert(ds.rowValue(r, c), f->type());
            if (f->isNumeric()) {
                // Row index r + 4 leaves the sheet's first four rows empty.
                worksheet_write_number(sheet, r + 4, c, v.toDouble(), nullptr);
            } else if (f->isDateTime()) {
                const QDateTime dt = v.toDateTime();
                // Only the date part is kept; the time of day is zeroed, which matches the
                // dd.mm.yyyy format.
                lxw_datetime d{dt.date().year(), dt.date().month(), dt.date().day(), 0, 0, 0};
                worksheet_write_datetime(sheet, r + 4, c, &d, date);
            } else {
                worksheet_write_string(sheet, r + 4, c, v.toString().toUtf8().constData(), nullptr);
            }
        }
    // The file is finished here, so writing it falls inside the caller's timed span.
    workbook_close(book);
}

// Child-process side. It fetches every row before taking the memory base and starting the timer,
// so neither figure includes loading. It prints "ms kB" on one line for run() to parse and returns
// 1 when the database does not open.
int measure(const QString& mode, int rows)
{
    QTemporaryDir dir;
    TOrvanixDB db(QStringLiteral("DB"));
    db.setConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
                           dir.path() + QStringLiteral("/bench.db"));
    QString error;
    if (!db.open(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    TDDSet ds;
    ds.setConnection(&db);
    ds.setParamCheck(false);
    ds.setCommandText(statement(rows));
    ds.open();
    ds.fetchAll();
    const QString out = dir.path() + QStringLiteral("/out.xlsx");
    // Taken after fetchAll, so the reported peak is the growth caused by the export alone.
    const long base = peakKb();
    QElapsedTimer timer;
    timer.start();
    if (mode == QLatin1String("export")) {
        ExportHeader header;
        header.title = QStringLiteral("Misafir Listesi");
        WriteXlsxList(out, &ds, VisibleExportColumns(&ds), header);
    } else {
        bareLoop(out, ds);
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    std::printf("%.1f %ld\n", ms, peakKb() - base);
    return 0;
}

// ms starts at 1e18 so that the first successful round always replaces it.
struct Figures
{
    double ms = 1e18;
    long kb = 0;
};

// Starts this same executable with --measure three times, each a fresh process, so no peak carries
// over between rounds. It returns false on a non-zero exit or on output with fewer than two
// fields.
bool run(const QString& mode, int rows, Figures* f)
{
    for (int round = 0; round < 3; ++round) {
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--measure"), mode, QString::number(rows)});
        // -1 means no time limit.
        p.waitForFinished(-1);
        const QStringList parts =
            QString::fromLatin1(p.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
        if (p.exitCode() != 0 || parts.size() < 2) {
            std::fprintf(stderr, "%s failed: %s\n", qPrintable(mode),
                         p.readAllStandardError().constData());
            return false;
        }
        // kb comes from the fastest round, not from the smallest peak.
        if (parts[0].toDouble() < f->ms) {
            f->ms = parts[0].toDouble();
            f->kb = parts[1].toLong();
        }
    }
    return true;
}

} // namespace

// "--measure mode rows" makes this process a child. Otherwise the first argument is the row count;
// a non-numeric value gives 0.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args[1] == QLatin1String("--measure"))
        return measure(args[2], args[3].toInt());
    const int rows = args.size() >= 2 ? args[1].toInt() : 100000;
    // With 100000 rows this runs 25000 and then 100000, each both ways.
    for (const int n : {rows / 4, rows}) {
        Figures exported, bare;
        if (!run(QStringLiteral("export"), n, &exported) || !run(QStringLiteral("bare"), n, &bare))
            return 1;
        std::printf("rows %d x 20: export %.1f ms (peak +%ld kB), bare loop %.1f ms (peak +%ld "
                    "kB), ratio x%.2f\n",
                    n, exported.ms, exported.kb, bare.ms, bare.kb, exported.ms / bare.ms);
    }
    return 0;
}
