// What run-time translation costs on the setup connection of a PostgreSQL
// server: TranslateForm of a form with 100 translatable components and
// TranslateText of a message already recorded, each next to one indexed
// SELECT on the same connection through the same dataset path (median of
// many rounds, after a warm-up).
//
//   bench_translation [other rows [languages]]
//       (default 20000 recorded texts of other forms, translated into EN,DE,RU)
//
// Needs the test PostgreSQL server (KJX_TEST_PGHOST, KJX_TEST_PGPORT,
// KJX_TEST_PGUSER).
#include "BareStatements.h"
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
#include <QDateTime>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Each component gets its own LANGSENT row under FBENCH and an EN translation.
constexpr int kComponents = 100;
// With 300 sorted rounds the median is the run at index 150.
constexpr int kRounds = 300;

// Twenty untimed warm-up runs, then kRounds timed ones; returns the median in microseconds.
double medianUs(const std::function<void()>& run)
{
    for (int i = 0; i < 20; ++i)
        run();
    QList<double> us;
    for (int i = 0; i < kRounds; ++i) {
        QElapsedTimer t;
        t.start();
        run();
        us << t.nsecsElapsed() / 1e3;
    }
    std::sort(us.begin(), us.end());
    return us[us.size() / 2];
}

// Runs a statement on the setup connection; on failure prints the error to stderr and returns
// false.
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
    // The form's widgets need no screen: without a display the bench runs
    // offscreen instead of stopping at the missing one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A non-numeric argument gives 0 other texts.
    const int others = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20000;
    // The languages the other texts are translated into.
    const QStringList languages =
        (argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("EN,DE,RU")).split(u',');
    if (TestDatabases::pgServer().host.isEmpty()) {
        std::fprintf(stderr, "set KJX_TEST_PGHOST (and KJX_TEST_PGPORT, KJX_TEST_PGUSER)\n");
        return 1;
    }
    // Per-process setup database, exported before the fixture and EnsureSetupDatabase run and
    // dropped by its lowercased name at the end.
    const QString setupName =
        QStringLiteral("ORVSETUP_B%1").arg(QCoreApplication::applicationPid());
    qputenv("KJX_SETUP_DATABASE", setupName.toLatin1());
    int rc = 0;
    {
        DataFixture fx(SqlEngine::PostgreSQL);
        if (!fx.ok()) {
            std::fprintf(stderr, "%s\n", qPrintable(fx.error()));
            return 1;
        }
        fx.startSharedModule();
        EnsureSetupDatabase();

        // Other forms' texts and free messages, as a translated installation
        // holds them, then the measured form's own.
        bool ok = exec(
            QStringLiteral(
                "INSERT INTO LANGSENT (LANGSENTID,FORMNAME,COMPNAME,LANGSENT) SELECT g, 'FORM' || "
                "(g % 400), 'Comp' || g, 'METIN ' || g FROM generate_series(1,%1) g")
                .arg(others));
        // Adds, per language, one translation for every row LANGSENT holds at this point, i.e.
        // only the other texts: 20000 texts and EN,DE,RU make 60000 rows.
        for (const QString& language : languages)
            ok = ok &&
                 exec(QStringLiteral("INSERT INTO LANGSENTD (LANGSENTID,LANGCODE,TRANSLATION,"
                                     "CTYPE) SELECT LANGSENTID, '%1', 'Text ' || LANGSENTID, 0 "
                                     "FROM LANGSENT")
                          .arg(language));
        QWidget form;
        form.setObjectName(QStringLiteral("FBench"));
        for (int i = 0; i < kComponents; ++i) {
            // The form's ids follow the other texts: with others 20000 they run from 20001 to
            // 20100.
            const int id = others + 1 + i;
            QWidget* w = nullptr;
            bool list = false;
            // Components cycle by i % 3: label, button, combo box.
            if (i % 3 == 0) {
                w = new QLabel(QStringLiteral("Etiket %1").arg(i), &form);
            } else if (i % 3 == 1) {
                w = new QPushButton(QStringLiteral("Düğme %1").arg(i), &form);
            } else {
                auto* c = new QComboBox(&form);
                c->addItems({QStringLiteral("Bir"), QStringLiteral("İki"), QStringLiteral("Üç")});
                w = c;
                // A combo's translation is stored as a comma-separated item list with CTYPE 1; the
                // others hold a single text with CTYPE 0.
                list = true;
            }
            w->setObjectName(QStringLiteral("c%1").arg(i));
            // One source row per component under form FBENCH, keyed by the widget's object name
            // c<i>.
            ok = ok && exec(QStringLiteral("INSERT INTO LANGSENT (LANGSENTID,FORMNAME,COMPNAME,"
                                           "LANGSENT) VALUES (%1,'FBENCH','c%2','Metin %2')")
                                .arg(id)
                                .arg(i));
            ok = ok && exec(QStringLiteral("INSERT INTO LANGSENTD (LANGSENTID,LANGCODE,"
                                           "TRANSLATION,CTYPE) VALUES (%1,'EN','%2',%3)")
                                .arg(id)
                                .arg(list ? QStringLiteral("One,Two,Three")
                                          : QStringLiteral("Text %1").arg(i))
                                .arg(list ? 1 : 0));
        }
        // A free message: empty form and component names, id one past the form's (others + 101).
        ok = ok && exec(QStringLiteral("INSERT INTO LANGSENT (LANGSENTID,FORMNAME,COMPNAME,"
                                       "LANGSENT) VALUES (%1,'','','KAYIT SILINSIN MI?')")
                            .arg(others + kComponents + 1));
        ok = ok && exec(QStringLiteral("INSERT INTO LANGSENTD (LANGSENTID,LANGCODE,TRANSLATION,"
                                       "CTYPE) VALUES (%1,'EN','Delete the record?',0)")
                            .arg(others + kComponents + 1));
        ok = ok && exec(QStringLiteral("ANALYZE"));
        if (!ok)
            return 1;
        SetInterfaceLanguage(QStringLiteral("en"));
        // The recorded text is upper case and the lookup here is given mixed case; the run stops
        // with 1 unless it returns the stored EN translation.
        if (TranslateText(QStringLiteral("Kayıt silinsin mi?")) !=
            QStringLiteral("Delete the record?")) {
            std::fprintf(stderr, "the recorded message was not found\n");
            return 1;
        }

        // A mid-table id, so the floor reads one existing row.
        const QString indexed =
            QStringLiteral("SELECT * FROM LANGSENT WHERE LANGSENTID=%1").arg(others / 2);
        const double select = medianUs([&] {
            bool rows = false;
            OpenSqlDataSet(indexed, &rows, FSDM->DBSetup);
        });
        // The form SELECT timed on its own below and printed as the share of TranslateForm; the
        // bare runs pass it through DBSetup->translate first.
        const QString formSelect = QStringLiteral(
            "SELECT COMPNAME,LANGSENT AS CAPTION,TRANSLATION,ISNULL(CTYPE,0) AS CTYPE,FORMNAME "
            "FROM LANGSENTD INNER JOIN LANGSENT ON LANGSENT.LANGSENTID=LANGSENTD.LANGSENTID "
            "WHERE (1=0 or FORMNAME='FBENCH') AND LANGCODE='EN'");
        const double formRows = medianUs([&] {
            bool rows = false;
            OpenSqlDataSet(formSelect, &rows, FSDM->DBSetup);
        });
        // With BENCH_EXPLAIN set, prints PostgreSQL's plan with actual timings for the translated
        // form SELECT, one output row per line.
        if (qEnvironmentVariableIsSet("BENCH_EXPLAIN")) {
            QSqlQuery q = FSDM->DBSetup->newQuery();
            q.exec(QStringLiteral("EXPLAIN ANALYZE ") + FSDM->DBSetup->translate(formSelect));
            while (q.next())
                std::printf("%s\n", qPrintable(q.value(0).toString()));
        }
        // The floors: the same two SELECTs sent bare through libpq on a
        // connection of its own to the setup database, every value read.
        BareStatements bare(FSDM->DBSetup->database());
        // The floors cannot be measured without their own connection, so the run stops with 1.
        if (!bare.ok()) {
            std::fprintf(stderr, "%s\n", qPrintable(bare.error()));
            return 1;
        }
        // Both statements are translated to the server's dialect and encoded as UTF-8 bytes for
        // libpq.
        const QByteArray bareIndexed = FSDM->DBSetup->translate(indexed).toUtf8();
        const QByteArray bareForm = FSDM->DBSetup->translate(formSelect).toUtf8();
        const double bareSelect = medianUs([&] { bare.run(bareIndexed); });
        const double bareFormRows = medianUs([&] { bare.run(bareForm); });
        const double text = medianUs([] { TranslateText(QStringLiteral("Kayıt silinsin mi?")); });
        const double wholeForm = medianUs([&] { TranslateForm(&form, QStringLiteral("EN")); });
        std::printf("recorded texts: %d (+%d of the form), translated into %s\n", others,
                    kComponents, qPrintable(languages.join(u',')));
        std::printf("one indexed SELECT                 %8.1f us\n", select);
        std::printf("TranslateText, recorded message    %8.1f us  %5.2f x\n", text, text / select);
        std::printf("TranslateForm, %d components      %8.1f us  %5.2f x\n", kComponents, wholeForm,
                    wholeForm / select);
        // Measured separately, not subtracted from TranslateForm's time.
        std::printf("  of which its SELECT (%d rows)    %8.1f us  %5.2f x\n", kComponents, formRows,
                    formRows / select);
        std::printf("bare indexed SELECT (libpq)        %8.1f us\n", bareSelect);
        std::printf("bare form SELECT (libpq)           %8.1f us\n", bareFormRows);
        // The cost of the dataset path over the bare libpq read of the same rows.
        std::printf("form SELECT / bare form SELECT     %8.2f x\n", formRows / bareFormRows);
        // The goal is only printed; rc stays 0 whatever the ratio.
        std::printf("TranslateForm / bare indexed SELECT %7.2f x (goal 5)\n",
                    wholeForm / bareSelect);
        fx.stopSharedModule();
    }
    // Dropped after the fixture block has ended.
    TestDatabases::dropPgDatabase(setupName.toLower());
    return rc;
}
