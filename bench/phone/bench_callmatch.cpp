// Latency from a line event to the stored TAPILOG row and the filled guest
// card, for growing guest tables, with and without expression indexes on
// the four number suffixes.
//   bench_callmatch [sqlite|postgresql] [counts...]   (default: sqlite 10000 100000 1000000)
// PostgreSQL needs KJX_TEST_PGHOST/PORT/USER as for the tests.

#include "DataFixture.h"
#include "PhoneBench.h"
#include "ScriptedUi.h"
#include "TFSDM.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTest>
#include <cstdio>

namespace {

// The four phone columns of MISAFIR that the caller search compares by their last ten characters.
const char* kIndexes[] = {"TEL1", "TEL2", "TEL3", "TEL4"};

// For each column, drops both the benchmark's index and the ix_misafir_*_son10 one, so the off
// case has neither. IF EXISTS lets a missing index pass. When on, it creates an index on
// RIGHT(RTRIM(col),10), the same expression the search compares. A failed CREATE is printed and
// the run goes on.
void setIndexes(bool on)
{
    for (const char* col : kIndexes) {
        const QString c = QString::fromLatin1(col);
        FSDM->DB->execCommand(QStringLiteral("DROP INDEX IF EXISTS IX_BENCH_%1").arg(c));
        FSDM->DB->execCommand(
            QStringLiteral("DROP INDEX IF EXISTS ix_misafir_%1_son10").arg(c.toLower()));
        QString error;
        if (on &&
            !FSDM->DB->execCommand(
                QStringLiteral("CREATE INDEX IX_BENCH_%1 ON MISAFIR (RIGHT(RTRIM(%1),10))").arg(c),
                &error))
            fprintf(stderr, "index on %s: %s\n", col, qPrintable(error));
    }
    // Fresh statistics after the bulk load. Not on SQLite: given statistics,
    // its planner prefers one scan to the four-index OR of the caller search.
    if (FSDM->DB->engine() == SqlEngine::PostgreSQL)
        FSDM->DB->execCommand(QStringLiteral("ANALYZE"));
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Only "postgresql" selects PostgreSQL; anything else, no argument included, runs SQLite.
    QStringList args = app.arguments().mid(1);
    const SqlEngine engine =
        args.value(0) == QLatin1String("postgresql") ? SqlEngine::PostgreSQL : SqlEngine::SQLite;
    // A first argument not starting with a digit is taken as the engine name and dropped, whether
    // it was recognised or not.
    if (!args.isEmpty() && !args[0].at(0).isDigit())
        args.removeFirst();
    QList<int> counts;
    for (const QString& a : args)
        counts << a.toInt();
    if (counts.isEmpty())
        counts = {10000, 100000, 1000000};

    printf("%-10s %10s %14s %14s %8s\n", "engine", "guests", "no index ms", "indexed ms", "ratio");
    for (int n : counts) {
        // Each guest count gets a fresh fixture, so the tables of the previous size do not carry
        // over.
        DataFixture fx(engine);
        if (!fx.ok()) {
            fprintf(stderr, "%s\n", qPrintable(fx.error()));
            return 1;
        }
        ScriptedUi ui;
        fx.startSharedModule();
        QString error;
        if (!GenerateGuests(FSDM->DB->database(), n, 1000, &error)) {
            fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        TFMain w;
        OpenSimulatedLine(w);
        w.TTAPILOG->open();
        // Both timings use the same window and the same 15 callers (first defaults to 0). Only the
        // indexes differ between them.
        setIndexes(false);
        const double plain = ScreenPopMs(w, n, 15);
        setIndexes(true);
        // Prints the translated caller search and its plan for one fixed number.
        if (qEnvironmentVariableIsSet("KJX_BENCH_PLAN")) {
            QSqlQuery plan = FSDM->DB->newQuery();
            const QString search = QStringLiteral(
                "SELECT MID,AD,SOYAD FROM MISAFIR WHERE RIGHT(RTRIM(TEL1),10)='5300000001' OR "
                "RIGHT(RTRIM(TEL2),10)='5300000001' OR RIGHT(RTRIM(TEL3),10)='5300000001' OR "
                "RIGHT(RTRIM(TEL4),10)='5300000001' ");
            fprintf(stderr, "%s\n", qPrintable(FSDM->DB->translate(search)));
            FSDM->DB->exec(plan,
                           (engine == SqlEngine::SQLite ? QStringLiteral("EXPLAIN QUERY PLAN ")
                                                        : QStringLiteral("EXPLAIN ")) +
                               search);
            while (plan.next())
                fprintf(stderr, "%s\n",
                        qPrintable(plan.value(engine == SqlEngine::SQLite ? 3 : 0).toString()));
        }
        const double indexed = ScreenPopMs(w, n, 15);
        // The ratio is 0 when the indexed median is not positive, as when a pop never happened and
        // returned -1.
        printf("%-10s %10d %14.2f %14.2f %8.1f\n",
               engine == SqlEngine::SQLite ? "sqlite" : "postgresql", n, plain, indexed,
               indexed > 0 ? plain / indexed : 0.0);
        fflush(stdout);
    }
    return 0;
}
