// What harvesting a form's texts for the translation editors costs on the
// setup connection of a PostgreSQL server: a form of 100 translatable
// components harvested the first time (every row written) and again (rows
// there, translations filled or still empty), each next to 100 indexed
// SELECTs on the same connection through the same dataset path (median of
// several rounds, after a warm-up).
//
//   bench_harvest [other rows]   (default 20000 recorded texts of other forms)
//
// Needs the test PostgreSQL server (KJX_TEST_PGHOST, KJX_TEST_PGPORT,
// KJX_TEST_PGUSER).
#include "DataFixture.h"
#include "Messages.h"
#include "SetupDatabase.h"
#include "SqlHelpers.h"
#include "TDDSet.h"
#include "TFSDM.h"
#include "TestDatabases.h"
#include "Translation.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Component count the printout reports; the loop below makes kComponents - 1 child widgets, and
// the source rows actually recorded for FBENCH are counted and printed beside it.
constexpr int kComponents = 100;
// Timed runs per median; with 15 sorted runs the median is the one at index 7.
constexpr int kRounds = 15;

// The median of kRounds runs of `run`, each after `prepare` (not timed).
double medianUs(const std::function<void()>& prepare, const std::function<void()>& run)
{
    // Three untimed runs, each after prepare, keep the costs of the first runs out of the median.
    for (int i = 0; i < 3; ++i) {
        prepare();
        run();
    }
    QList<double> us;
    for (int i = 0; i < kRounds; ++i) {
        prepare();
        QElapsedTimer t;
        t.start();
        run();
        us << t.nsecsElapsed() / 1e3;
    }
    std::sort(us.begin(), us.end());
    return us[us.size() / 2];
}

// Runs a statement on the setup connection FSDM->DBSetup; on failure prints the error to stderr
// and returns false.
bool exec(const QString& sql)
{
    QString error;
    if (FSDM->DBSetup->execCommand(sql, &error))
        return true;
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int others = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20000;
    if (TestDatabases::pgServer().host.isEmpty()) {
        std::fprintf(stderr, "set KJX_TEST_PGHOST (and KJX_TEST_PGPORT, KJX_TEST_PGUSER)\n");
        return 1;
    }
    // The setup database name carries the process id, so concurrent runs use separate databases;
    // it is exported before the fixture and EnsureSetupDatabase run, and dropped by its lowercased
    // name at the end.
    const QString setupName =
        QStringLiteral("ORVSETUP_H%1").arg(QCoreApplication::applicationPid());
    qputenv("KJX_SETUP_DATABASE", setupName.toLatin1());
    int rc = 0;
    {
        // The fixture lives in this block so it is destroyed before the setup database is dropped
        // below.
        DataFixture fx(SqlEngine::PostgreSQL);
        if (!fx.ok()) {
            std::fprintf(stderr, "%s\n", qPrintable(fx.error()));
            return 1;
        }
        fx.startSharedModule();
        EnsureSetupDatabase();
        // Fills LANGSENT with `others` texts spread over 400 form names by g % 400: g = 401 gives
        // form FORM1, component Comp401.
        bool ok = exec(
            QStringLiteral(
                "INSERT INTO LANGSENT (LANGSENTID,FORMNAME,COMPNAME,LANGSENT) SELECT g, 'FORM' || "
                "(g % 400), 'Comp' || g, 'METIN ' || g FROM generate_series(1,%1) g")
                .arg(others));
        // One EN translation for every text just recorded.
        ok = ok && exec(QStringLiteral("INSERT INTO LANGSENTD (LANGSENTID,LANGCODE,TRANSLATION,"
                                       "CTYPE) SELECT LANGSENTID, 'EN', 'Text ' || LANGSENTID, 0 "
                                       "FROM LANGSENT"));
        // Moves the LANGSENT entry of SAYACLAR ten past the highest generated LANGSENTID.
        ok = ok && exec(QStringLiteral("UPDATE SAYACLAR SET SIRANO=%1 WHERE TABLENAME='LANGSENT'")
                            .arg(others + 10));
        // Refreshes PostgreSQL's planner statistics after the bulk inserts.
        ok = ok && exec(QStringLiteral("ANALYZE"));
        if (!ok)
            return 1;
        // Its rows are looked up below under FORMNAME 'FBENCH'.
        QWidget form;
        form.setObjectName(QStringLiteral("FBench"));
        form.setWindowTitle(QStringLiteral("Ölçüm"));
        for (int i = 0; i < kComponents - 1; ++i) {
            QWidget* w = nullptr;
            // Components cycle by i % 3: label, button, combo box with three items.
            if (i % 3 == 0) {
                w = new QLabel(QStringLiteral("Etiket %1").arg(i), &form);
            } else if (i % 3 == 1) {
                w = new QPushButton(QStringLiteral("Düğme %1").arg(i), &form);
            } else {
                auto* c = new QComboBox(&form);
                c->addItems({QStringLiteral("Bir"), QStringLiteral("İki"), QStringLiteral("Üç")});
                w = c;
            }
            w->setObjectName(QStringLiteral("c%1").arg(i));
        }
        SetInterfaceLanguage(QStringLiteral("en"));

        const auto nothing = [] {};
        // The floor: 100 single-row SELECTs by LANGSENTID through OpenSqlDataSet on DBSetup, ids
        // spread as 1 + (i * 197) % others; with others 20000, i = 2 reads id 395.
        const double selects = medianUs(nothing, [&] {
            for (int i = 0; i < kComponents; ++i) {
                bool rows = false;
                OpenSqlDataSet(QStringLiteral("SELECT * FROM LANGSENT WHERE LANGSENTID=%1")
                                   .arg(1 + (i * 197) % others),
                               &rows, FSDM->DBSetup);
            }
        });
        // Clears the form's translations first, while the subquery can still find their ids in
        // LANGSENT, then its source rows, so each timed first harvest writes every row anew.
        const auto forget = [] {
            exec(QStringLiteral("DELETE FROM LANGSENTD WHERE LANGSENTID IN (SELECT LANGSENTID "
                                "FROM LANGSENT WHERE FORMNAME='FBENCH')"));
            exec(QStringLiteral("DELETE FROM LANGSENT WHERE FORMNAME='FBENCH'"));
        };
        const auto harvest = [&] { HarvestFormTexts(&form); };
        const double first = medianUs(forget, harvest);
        // The last run of the previous median left the form's rows in place, so this one finds
        // them already recorded with translations as the harvest left them.
        const double repeatEmpty = medianUs(nothing, harvest);
        // Fills every FBENCH translation so the third measure sees them filled.
        exec(QStringLiteral("UPDATE LANGSENTD SET TRANSLATION='Done' WHERE LANGSENTID IN (SELECT "
                            "LANGSENTID FROM LANGSENT WHERE FORMNAME='FBENCH')"));
        const double repeatFilled = medianUs(nothing, harvest);
        bool rows = false;
        // Counts the source rows the harvests left for the form; printed as -1 if no dataset comes
        // back.
        const auto count = OpenSqlDataSet(
            QStringLiteral("SELECT COUNT(*) AS N FROM LANGSENT WHERE FORMNAME='FBENCH'"), &rows,
            FSDM->DBSetup);
        std::printf("recorded texts: %d, form of %d components (%d source rows)\n", others,
                    kComponents, count ? count->field(0)->asString().toInt() : -1);
        // Each harvest is divided by these 100 SELECTs: 5000 us over 2500 us prints 2.00 x.
        std::printf("100 indexed SELECTs                 %9.1f us  1\n", selects);
        std::printf("harvest, first time                 %9.1f us  %5.2f x\n", first,
                    first / selects);
        std::printf("harvest again, translations empty   %9.1f us  %5.2f x\n", repeatEmpty,
                    repeatEmpty / selects);
        std::printf("harvest again, translations filled  %9.1f us  %5.2f x\n", repeatFilled,
                    repeatFilled / selects);
        fx.stopSharedModule();
    }
    // The same name, lowercased as PostgreSQL folds unquoted identifiers.
    TestDatabases::dropPgDatabase(setupName.toLower());
    return rc;
}
