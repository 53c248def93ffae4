// What reading a table into a TDDSet (static cursor, typed fields) and its
// grid model costs next to a plain forward-only QSqlQuery loop over the same
// rows, and how soon the call list (read on demand) shows its first screen
// next to reading it whole. Each way runs in a process of its own so that
// its peak memory is its own; the parent prints time and peak memory per
// row, the size of the values a row holds, and the ratios (best of five
// rounds).
//
//   bench_ddset [rows]        (default 100000)
//   bench_ddset --fill FILE ROWS; bench_ddset --measure plain|ddset|model|screen FILE
#include "SqlScript.h"
#include "TDDSet.h"
#include "TDDSetModel.h"
#include "TOrvanixDB.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QVariant>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {

long peakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

int g_columns = 0;

bool fillGuests(const QString& file, int rows)
{
    QString error;
    if (!CreateDesktopDatabase(file, false, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("f"));
        db.setDatabaseName(file);
        if (!db.open())
            return false;
        g_columns = db.record(QStringLiteral("MISAFIR")).count();
        QSqlQuery q(db);
        q.exec(QStringLiteral("BEGIN"));
        q.prepare(QStringLiteral(
            "INSERT INTO MISAFIR (MID,KODU,AD,SOYAD,ADI,SEHIR,ULKE,TEL1,TEL2,EMAIL,DOGUMTARIHI,"
            "SONGELIS,GELISSAYISI,SONFIYAT,KARALISTE,NOTLAR) VALUES "
            "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
        static const char* const names[] = {"Ahmet", "Ayşe", "Mehmet", "Zeynep", "Mustafa",
                                            "Elif",  "Can",  "Deniz",  "Emre",   "Selin"};
        for (int i = 1; i <= rows; ++i) {
            const QString ad = QString::fromUtf8(names[i % 10]);
            const QString soyad = QStringLiteral("Soyad%1").arg(i % 977);
            q.addBindValue(i);
            q.addBindValue(QStringLiteral("K%1").arg(i));
            q.addBindValue(ad);
            q.addBindValue(soyad);
            q.addBindValue(ad + QLatin1Char(' ') + soyad);
            q.addBindValue(QStringLiteral("İstanbul"));
            q.addBindValue(QStringLiteral("Türkiye"));
            q.addBindValue(QStringLiteral("9053%1").arg(i, 8, 10, QLatin1Char('0')));
            q.addBindValue(
                i % 3 ? QVariant(QMetaType(QMetaType::QString))
                      : QVariant(QStringLiteral("0212%1").arg(i, 7, 10, QLatin1Char('0'))));
            q.addBindValue(QStringLiteral("misafir%1@example.com.tr").arg(i));
            q.addBindValue(QStringLiteral("19%1-0%2-1%3 00:00:00")
                               .arg(50 + i % 50)
                               .arg(1 + i % 9)
                               .arg(i % 10));
            q.addBindValue(QStringLiteral("2025-0%1-2%2 14:30:00").arg(1 + i % 9).arg(i % 10));
            q.addBindValue(i % 40);
            q.addBindValue(1000.0 + i % 500);
            q.addBindValue(i % 97 == 0 ? 1 : 0);
            q.addBindValue(i % 5 ? QVariant(QMetaType(QMetaType::QString))
                                 : QVariant(QStringLiteral("Deniz manzaralı oda ister.")));
            if (!q.exec()) {
                std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
                return false;
            }
        }
        // As many calls as guests, for the call list's first screen.
        q.exec(QStringLiteral(
                   "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1) "
                   "INSERT INTO TAPILOG (TARIH, ARAYANNO, MID, MISAFIRADI) SELECT "
                   "'2026-01-02 10:00:00', printf('%010d', x), x, 'Ahmet Soyad' || x FROM c")
                   .arg(rows));
        q.exec(QStringLiteral("COMMIT"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("f"));
    return true;
}

const QString kSelect = QStringLiteral("SELECT * FROM MISAFIR ORDER BY MID");

// Bytes of a value in its plain binary form: text as UTF-16.
qint64 valueBytes(const QVariant& v)
{
    if (v.isNull())
        return 0;
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString().size() * 2;
    case QMetaType::QByteArray:
        return v.toByteArray().size();
    case QMetaType::Bool:
        return 1;
    case QMetaType::Int:
        return 4;
    default:
        return 8;
    }
}

// The call list as the phone window declares it.
void declareCallList(TDDSet& ds)
{
    ds.setETableName(QStringLiteral("TAPILOG"));
    ds.setEOrder(QStringLiteral("ID DESC"));
    ds.addPersistentField(QStringLiteral("ID"), QMetaType::Int);
    ds.addPersistentField(QStringLiteral("TARIH"), QMetaType::QDateTime);
    ds.addPersistentField(QStringLiteral("ARAYANNO"), QMetaType::QString, 20);
    ds.addPersistentField(QStringLiteral("MID"), QMetaType::Int);
    ds.addPersistentField(QStringLiteral("MISAFIRADI"), QMetaType::QString, 255);
    ds.addPersistentField(QStringLiteral("ARAMANOTU"), QMetaType::QString, 1000);
    ds.addPersistentField(QStringLiteral("ICHAT"), QMetaType::QString);
    ds.addPersistentField(QStringLiteral("ONAYLANDI"), QMetaType::Bool);
}

// What a grid paints first: one screen of text.
qint64 paintScreen(TDDSetModel& model)
{
    qint64 sum = 0;
    for (int r = 0; r < 40 && r < model.rowCount(); ++r)
        for (int c = 0; c < model.columnCount(); ++c)
            sum += model.data(model.index(r, c)).toString().size();
    return sum;
}

// One way of reading, in this process. Prints "rows ms peakKb baseKb".
int measure(const QString& mode, const QString& file)
{
    TOrvanixDB db(QStringLiteral("DB"));
    db.setConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + file);
    QString error;
    if (!db.open(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const long base = peakKb();
    QElapsedTimer t;
    t.start();
    int rows = 0;
    qint64 checksum = 0;
    if (mode.startsWith(QLatin1String("screen"))) {
        // The call list's first paint: on demand, or (screen-whole) with
        // every call read first, as before.
        TDDSet ds;
        ds.setConnection(&db);
        declareCallList(ds);
        if (mode == QLatin1String("screen-whole"))
            ds.setCommandText(QStringLiteral("SELECT * FROM TAPILOG ORDER BY ID DESC"));
        ds.open();
        TDDSetModel model(&ds);
        checksum = paintScreen(model);
        rows = ds.fetchedCount();
        std::printf("%d %lld %ld %ld %lld 0\n", rows, t.elapsed(), peakKb(), base, checksum);
        return 0;
    }
    if (mode == QLatin1String("plain")) {
        QSqlQuery q(db.database());
        q.setForwardOnly(true);
        db.exec(q, kSelect);
        const int n = q.record().count();
        while (q.next()) {
            for (int i = 0; i < n; ++i)
                checksum += q.value(i).isNull() ? 0 : 1;
            ++rows;
        }
    } else {
        TDDSet ds;
        ds.setConnection(&db);
        ds.setCommandText(kSelect);
        ds.open();
        rows = ds.recordCount();
        if (mode == QLatin1String("model")) {
            TDDSetModel model(&ds);
            rows = model.rowCount();
            checksum += paintScreen(model);
        }
        const int n = ds.fieldCount();
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < n; ++c)
                checksum += ds.rowValue(r, c).isNull() ? 0 : 1;
        const qint64 ms = t.elapsed();
        const long peak = peakKb();
        // The size of what the rows hold, counted after the clock stopped.
        qint64 filled = 0;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < n; ++c)
                filled += valueBytes(ds.rowValue(r, c));
        std::printf("%d %lld %ld %ld %lld %lld\n", rows, ms, peak, base, checksum, filled);
        return 0;
    }
    std::printf("%d %lld %ld %ld %lld 0\n", rows, t.elapsed(), peakKb(), base, checksum);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc >= 4 && qstrcmp(argv[1], "--measure") == 0)
        return measure(QString::fromLatin1(argv[2]), QString::fromLocal8Bit(argv[3]));
    // For profiling one way by hand: bench_ddset --fill FILE ROWS, then
    // bench_ddset --measure WAY FILE.
    if (argc >= 4 && qstrcmp(argv[1], "--fill") == 0)
        return fillGuests(QString::fromLocal8Bit(argv[2]), QString::fromLatin1(argv[3]).toInt())
                   ? 0
                   : 1;

    const int rows = argc >= 2 ? QString::fromLatin1(argv[1]).toInt() : 100000;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.db"));
    QElapsedTimer fill;
    fill.start();
    if (!fillGuests(file, rows))
        return 1;
    std::printf("%d MISAFIR rows (%d columns) written in %lld ms\n", rows, g_columns,
                fill.elapsed());

    struct Result
    {
        double msPerRow = 0, bytesPerRow = 0, ms = 0, filledPerRow = 0;
        int rows = 0;
    };
    // One run of one way; false when it failed.
    auto runOnce = [&](const char* mode, Result* best) {
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--measure"), QString::fromLatin1(mode), file});
        p.waitForFinished(-1);
        const QStringList f = QString::fromLatin1(p.readAllStandardOutput()).split(' ');
        if (p.exitCode() != 0 || f.size() < 4) {
            std::fprintf(stderr, "%s failed: %s\n", mode, p.readAllStandardError().constData());
            return false;
        }
        const int n = std::max(1, f[0].toInt());
        const double ms = f[1].toDouble();
        const double bytes = (f[2].toDouble() - f[3].toDouble()) * 1024.0;
        const double filled = f.size() > 5 ? f[5].toDouble() / n : 0;
        if (best->ms == 0 || ms < best->ms)
            *best = {ms / n, bytes / n, ms, filled, n};
        return true;
    };
    // Best of five, the ways taking turns so that a change in the
    // machine's load falls on all of them (the first round also warms the
    // page cache).
    const char* const modes[] = {"plain", "ddset", "model", "screen", "screen-whole"};
    Result results[5];
    for (int round = 0; round < 5; ++round)
        for (int m = 0; m < 5; ++m)
            if (!runOnce(modes[m], &results[m]))
                return 1;
    for (int m = 0; m < 5; ++m)
        std::printf("%-28s %8.0f ms  %8.2f us/row  %8.0f bytes/row (peak), %d rows read\n",
                    modes[m], results[m].ms, results[m].msPerRow * 1000.0, results[m].bytesPerRow,
                    results[m].rows);
    const Result &plain = results[0], &ds = results[1], &model = results[2], &screen = results[3],
                 &whole = results[4];
    if (plain.ms > 0) {
        std::printf("overhead TDDSet / plain loop:        time x%.2f\n", ds.ms / plain.ms);
        std::printf("overhead TDDSet + model / plain loop: time x%.2f\n", model.ms / plain.ms);
    }
    std::printf("memory per row: TDDSet %.0f bytes, with model %.0f bytes, plain loop %.0f "
                "bytes\n",
                ds.bytesPerRow, model.bytesPerRow, plain.bytesPerRow);
    if (ds.filledPerRow > 0)
        std::printf("filled values per row %.0f bytes: memory / filled x%.2f\n", ds.filledPerRow,
                    ds.bytesPerRow / ds.filledPerRow);
    std::printf("call list first screen (%d calls): on demand %.0f ms, read whole %.0f ms\n", rows,
                screen.ms, whole.ms);
    return 0;
}
