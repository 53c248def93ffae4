// What one value key of the query dialog costs on a large guest table: the
// step statement (the report's statement as a derived table, the next value
// above the typed one) next to the same SELECT written flat and sent bare
// through SQLite's C interface. Median of the rounds.
//
//   bench_valuestep [guests] [rounds]      (default 1000000, 9)
#include "BareStatements.h"
#include "KjxError.h"
#include "QueryReport.h"
#include "TDDSet.h"
#include "TField.h"
#include "TOrvanixDB.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

// Fills the SQLite file through its own named connection "f". Row i gets MID i+1, a first name
// picked by i mod 6 plus i padded to seven digits, a city picked by i mod 5, and a region. For
// example, i=7 gives MID 8, "Ayşe 0000007", "İzmir", "Türkiye".
bool fill(const QString& file, int rows)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("f"));
    db.setDatabaseName(file);
    if (!db.open())
        return false;
    QSqlQuery q(db);
    q.exec(QStringLiteral("CREATE TABLE MISAFIR (MID INTEGER PRIMARY KEY, ADI VARCHAR(50), "
                          "SEHIR VARCHAR(30), ULKE VARCHAR(20))"));
    // Wrapping every insert in one transaction stops SQLite from committing each row on its own.
    q.exec(QStringLiteral("BEGIN"));
    // Prepared once; each row then binds four values by position, so they must be added in column
    // order MID, ADI, SEHIR, ULKE.
    q.prepare(QStringLiteral("INSERT INTO MISAFIR VALUES (?,?,?,?)"));
    static const char* const names[] = {"Ahmet", "Ayşe", "Mehmet", "Zeynep", "Mustafa", "Elif"};
    static const char* const cities[] = {"İstanbul", "Ankara", "İzmir", "Berlin", "Paris"};
    for (int i = 0; i < rows; ++i) {
        q.addBindValue(i + 1);
        // The seven-digit zero padding makes each name unique, and within one first name the text
        // order follows i.
        q.addBindValue(QStringLiteral("%1 %2")
                           .arg(QString::fromUtf8(names[i % 6]))
                           .arg(i, 7, 10, QLatin1Char('0')));
        q.addBindValue(QString::fromUtf8(cities[i % 5]));
        // Cities 0 to 2 of the five get "Türkiye" and the other two get "Avrupa".
        q.addBindValue(i % 5 < 3 ? QStringLiteral("Türkiye") : QStringLiteral("Avrupa"));
        q.exec();
    }
    q.exec(QStringLiteral("COMMIT"));
    // The field a report lets the user step through is the one a hotel
    // keeps an index on.
    q.exec(QStringLiteral("CREATE INDEX IX_MISAFIR_ADI ON MISAFIR (ADI)"));
    db.close();
    return true;
}

// Takes the list by value, so sorting does not touch the caller's list. It returns the element at
// size/2: with 9 rounds that is index 4, with an even count it is the upper of the two middle
// values, and an empty list gives 0.0.
double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.value(v.size() / 2);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int rows = args.size() >= 2 ? args[1].toInt() : 1000000;
    const int rounds = args.size() >= 3 ? args[2].toInt() : 9;
    // The temporary directory and the file in it are removed when main returns.
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/bench.db");
    if (!fill(file, rows))
        return 1;

    // Opens the filled file through the program's own connection class, so the step statement runs
    // through the same layers a report would use.
    TOrvanixDB db(QStringLiteral("DB"));
    db.setConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + file);
    QString error;
    if (!db.open(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // Built on the program connection's database, so the bare runs and the program runs read the
    // same file.
    BareStatements bare(db.database());
    if (!bare.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(bare.error()));
        return 1;
    }
    // The report's statement filters on MID>0 and orders by ADI; the flat and derived strings
    // below repeat that filter.
    const ReportFileContent report = ParseReportLines(
        QStringLiteral("MISAFIR.RPR"),
        {QStringLiteral("SELECT ADI, SEHIR, ULKE FROM MISAFIR WHERE MID>0 ORDER BY ADI"),
         QStringLiteral("0"), QStringLiteral("{[ADI      ] [SEHIR    ] [ULKE    ]}")});
    // The indexed name, then the city, which has no index (a full scan).
    struct Case
    {
        const char* field;
        const char* current;
    };
    // "Mehmet 0500000" is row i=500000 (500000 mod 6 is 2). For the flat statement, SQLite's byte
    // order puts the cities as Ankara, Berlin, Paris, İstanbul, İzmir, so the next city after
    // "Berlin" is "Paris".
    for (const Case& c : {Case{"ADI", "Mehmet 0500000"}, Case{"SEHIR", "Berlin"}}) {
        const QString field = QString::fromLatin1(c.field);
        const QString current = QString::fromUtf8(c.current);
        const QString step = ValueStepSql(report, field, current, false, SqlEngine::SQLite);
        // The step condition is added straight into the report's WHERE. The field is aliased as
        // the first column, and LIMIT 1 keeps only the nearest value above the current one.
        const QByteArray flat = QStringLiteral("SELECT %1 AS XYZALANI, ADI, SEHIR, ULKE FROM "
                                               "MISAFIR WHERE MID>0 AND %1 > '%2' ORDER BY %1 "
                                               "LIMIT 1")
                                    .arg(field, current)
                                    .toUtf8();
        // The same filter and order, applied outside the report statement wrapped as TBL1. Next to
        // the flat form, this shows what the wrapping alone costs at the engine.
        const QByteArray derived = QStringLiteral("SELECT %1 AS XYZALANI, * FROM (SELECT ADI, "
                                                  "SEHIR, ULKE FROM MISAFIR WHERE MID>0) AS TBL1 "
                                                  "WHERE %1 > '%2' ORDER BY %1 LIMIT 1")
                                       .arg(field, current)
                                       .toUtf8();
        QList<double> program, derivedBare, flatBare;
        QString found;
        // The three ways take turns inside each round, so any drift during the run falls on all of
        // them alike.
        for (int r = 0; r < rounds; ++r) {
            flatBare << bare.runMs(flat);
            derivedBare << bare.runMs(derived);
            QElapsedTimer t;
            t.start();
            // A fresh data set is built inside the timed span each round, so its setup counts
            // toward the program's time.
            try {
                TDDSet ds;
                ds.setConnection(&db);
                ds.setParamCheck(false);
                ds.setOnlyReads(true);
                ds.setCommandText(step);
                ds.open();
                // Only the last round's value is kept. It is empty when no row lies above the
                // current value.
                found = ds.eof() ? QString() : ds.field(0)->asString();
            } catch (const KjxError& e) {
                std::fprintf(stderr, "%s\n", qPrintable(e.text()));
                return 1;
            }
            // Nanoseconds divided by 1e6 give milliseconds with fractions, in the same unit as
            // runMs.
            program << t.nsecsElapsed() / 1e6;
        }
        std::printf("%s (guests: %d, rounds: %d, next value: %s)\n", c.field, rows, rounds,
                    qPrintable(found));
        std::printf("  flat SELECT, bare:               %9.3f ms\n", median(flatBare));
        // Both ratios are taken against the flat bare median: for example, 0.5 ms against 0.2 ms
        // prints x2.50.
        std::printf("  step as a derived table, bare:   %9.3f ms  (x%.2f)\n", median(derivedBare),
                    median(derivedBare) / median(flatBare));
        std::printf("  step through the program:        %9.3f ms  (x%.2f)\n", median(program),
                    median(program) / median(flatBare));
    }
    return 0;
}
