// What expanding a list template (one detail line with a group key, totals
// and the code page 1254 output) costs next to writing the same rows with
// a QTextStream, both from the same TDDSet already read into memory. Each
// way runs in a process of its own so that its peak memory is its own;
// the parent prints time and peak memory and the ratios (best of five
// rounds).
//
//   bench_textreport [rows]        (default 100000)
//   bench_textreport --fill FILE ROWS; bench_textreport --measure template|stream FILE
#include "KjxError.h"
#include "TDDSet.h"
#include "TField.h"
#include "TOrvanixDB.h"
#include "TextTemplate.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {

// Peak resident size of this process so far, in kilobytes on Linux; it only grows.
long peakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Three header lines and one braced detail line of bracketed fields, all with CRLF line ends.
// measure writes it to LISTE.LST, which ExpandTextTemplate then reads by name.
const char* const kTemplate = " Cagri listesi\r\n"
                              " Grup   No     Ad                   Tutar        Adet\r\n"
                              " ------ ------ -------------------- ------------ ------\r\n"
                              "{[^GRUP] [ #  ] [AD                ] [$TUTAR    ] [+ADET]}\r\n";

// Row i gets ID i+1 and group "G" plus i/50 padded to four digits, so the group changes every 50
// rows. It also gets a name picked by i mod 5, an amount of (i mod 1000) × 12.75, and a count of i
// mod 7. For example, i=123 gives "G0002", "Zeynep Çelik", 1568.25 and 4.
bool fill(const QString& file, int rows)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("f"));
    db.setDatabaseName(file);
    if (!db.open())
        return false;
    QSqlQuery q(db);
    q.exec(
        QStringLiteral("CREATE TABLE R (ID INTEGER PRIMARY KEY, GRUP VARCHAR(6), AD VARCHAR(40), "
                       "TUTAR FLOAT, ADET INTEGER)"));
    // One transaction for all inserts, so SQLite does not commit row by row.
    q.exec(QStringLiteral("BEGIN"));
    q.prepare(QStringLiteral("INSERT INTO R VALUES (?,?,?,?,?)"));
    static const char* const names[] = {"Ahmet Yılmaz", "Ayşe Kaya", "Mehmet Öztürk",
                                        "Zeynep Çelik", "Mustafa Şahin"};
    for (int i = 0; i < rows; ++i) {
        q.addBindValue(i + 1);
        q.addBindValue(QStringLiteral("G%1").arg(i / 50, 4, 10, QLatin1Char('0')));
        q.addBindValue(QString::fromUtf8(names[i % 5]));
        q.addBindValue((i % 1000) * 12.75);
        q.addBindValue(i % 7);
        q.exec();
    }
    q.exec(QStringLiteral("COMMIT"));
    return true;
}

// One way, in this process. Prints "rows ms peakKb baseKb bytes".
int measure(const QString& mode, const QString& file)
{
    // Every default-constructed QLocale now formats the Turkish way, including the one the stream
    // path uses.
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    TOrvanixDB db(QStringLiteral("DB"));
    db.setConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + file);
    QString error;
    if (!db.open(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    TDDSet ds;
    ds.setConnection(&db);
    ds.setCommandText(QStringLiteral("SELECT GRUP, AD, TUTAR, ADET FROM R ORDER BY ID"));
    ds.open();
    // Every row is read into memory before the baseline and the timer, so database reading counts
    // in neither time nor memory growth.
    ds.fetchAll();
    QTemporaryDir dir;
    QFile t(dir.path() + QStringLiteral("/LISTE.LST"));
    t.open(QIODevice::WriteOnly);
    t.write(kTemplate);
    t.close();
    const QString out = dir.path() + QStringLiteral("/out.txt");

    // Printed as it is, next to the later peak; the parent does the subtraction.
    const long base = peakKb();
    QElapsedTimer timer;
    timer.start();
    qint64 bytes = 0;
    if (mode == QLatin1String("template")) {
        TextReportContext context;
        // The template is looked up in this folder, given with its trailing separator.
        context.templateFolder = dir.path() + QLatin1Char('/');
        try {
            const TextReport r =
                ExpandTextTemplate(QStringLiteral("LISTE.LST"), nullptr, &ds, context);
            QFile f(out);
            f.open(QIODevice::WriteOnly);
            // The byte count is whatever write reports for the encoded lines.
            bytes = f.write(EncodeTextLines(r.lines, out));
        } catch (const KjxError& e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.text()));
            return 1;
        }
    } else {
        // The same columns by hand: fixed widths, no groups or totals.
        QFile f(out);
        f.open(QIODevice::WriteOnly);
        QTextStream s(&f);
        s.setEncoding(QStringConverter::Latin1);
        TField* grup = ds.fieldByName(QStringLiteral("GRUP"));
        TField* ad = ds.fieldByName(QStringLiteral("AD"));
        TField* tutar = ds.fieldByName(QStringLiteral("TUTAR"));
        TField* adet = ds.fieldByName(QStringLiteral("ADET"));
        const QLocale locale;
        int n = 0;
        for (ds.first(); !ds.eof(); ds.next()) {
            // Group and name are cut to 7 and 20 characters, the running number is padded to 6,
            // and the amount and count are right-aligned to 12 and 6. Each line ends with a space
            // and CRLF.
            s << ' ' << grup->asString().leftJustified(7, u' ', true) << ' '
              << QString::number(++n).leftJustified(6) << ' '
              << ad->asString().leftJustified(20, u' ', true) << ' '
              << locale.toString(tutar->asFloat(), 'f', 2).rightJustified(12) << ' '
              << QString::number(adet->asInteger()).rightJustified(6) << " \r\n";
        }
        s.flush();
        bytes = f.size();
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    std::printf("%d %.1f %ld %ld %lld\n", ds.fetchedCount(), ms, peakKb(), base, bytes);
    return 0;
}

// ms starts at 1e18, so the first successful run always replaces it.
struct Figures
{
    double ms = 1e18;
    long kb = 0;
    qint64 bytes = 0;
};

// Runs one way in a child process on the filled file. A non-zero exit or fewer than five fields
// prints the child's error output and returns false. Otherwise the figures of the fastest run are
// kept.
bool runOnce(const QString& mode, const QString& file, Figures* f)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--measure"), mode, file});
    p.waitForFinished(-1);
    const QStringList parts =
        QString::fromLatin1(p.readAllStandardOutput()).split(QLatin1Char(' '));
    if (p.exitCode() != 0 || parts.size() < 5) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(mode),
                     p.readAllStandardError().constData());
        return false;
    }
    const double ms = parts[1].toDouble();
    if (ms < f->ms) {
        f->ms = ms;
        // Memory is peak minus baseline from that same run: for example, 180000 − 120000 gives
        // 60000 kB.
        f->kb = parts[2].toLong() - parts[3].toLong();
        f->bytes = parts[4].trimmed().toLongLong();
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Fills a file on its own and exits; the timing below does not use this path.
    if (args.size() >= 4 && args[1] == QLatin1String("--fill"))
        return fill(args[2], args[3].toInt()) ? 0 : 1;
    if (args.size() >= 4 && args[1] == QLatin1String("--measure"))
        return measure(args[2], args[3]);
    const int rows = args.size() >= 2 ? args[1].toInt() : 100000;
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/bench.db");
    if (!fill(file, rows))
        return 1;
    Figures tmpl;
    Figures stream;
    // Five rounds, template and stream taking turns; the first failure ends the program with 1.
    for (int round = 0; round < 5; ++round)
        if (!runOnce(QStringLiteral("template"), file, &tmpl) ||
            !runOnce(QStringLiteral("stream"), file, &stream))
            return 1;
    std::printf("rows: %d\n", rows);
    std::printf("template expansion: %8.1f ms, peak +%6ld kB, %lld bytes\n", tmpl.ms, tmpl.kb,
                tmpl.bytes);
    std::printf("QTextStream:        %8.1f ms, peak +%6ld kB, %lld bytes\n", stream.ms, stream.kb,
                stream.bytes);
    // The memory ratio is 0 when the stream way showed no growth.
    std::printf("ratio template / QTextStream: time x%.2f, memory x%.2f\n", tmpl.ms / stream.ms,
                stream.kb > 0 ? double(tmpl.kb) / double(stream.kb) : 0.0);
    return 0;
}
