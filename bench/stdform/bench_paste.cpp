// Pasting rows copied from a spreadsheet into a standard form's list: the
// lines go through the form's dataset (parsing, checking every value, one
// append and post per row with its audit row, one transaction), next to a
// bare loop of prepared INSERTs of the same values in one transaction on
// the same connection.
//
//   bench_paste [sqlite|postgresql|both] [--lines N] [--rounds N]
//
// Defaults: both engines, 5,000 lines, best of 3 rounds. PostgreSQL needs
// KJX_TEST_PGHOST/PORT/USER as for the tests.

#include "DataFixture.h"
#include "DbProbe.h"
#include "FormOpeners.h"
#include "LoginState.h"
#include "ScriptedUi.h"
#include "TFSDM.h"
#include "TFStdDev.h"
#include "TOrvanixDB.h"
#include "TopLevels.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <cstdio>
#include <memory>

namespace {

// Run settings filled from the command line by main; runEngine is called once for each entry of
// engines, in list order.
struct Options
{
    QList<SqlEngine> engines = {SqlEngine::SQLite, SqlEngine::PostgreSQL};
    int lines = 5000;
    int rounds = 3;
};

// Any engine other than SQLite prints as "postgresql", the only other one main can pick.
const char* engineName(SqlEngine e)
{
    return e == SqlEngine::SQLite ? "sqlite" : "postgresql";
}

// Builds the clipboard text as a spreadsheet hands it over: a header line naming the URUN columns,
// then one tab-separated line per row, each ending in a newline. Prices use a decimal comma, so
// lines = 2 gives rows "K1 … 1,50" and "K2 … 2,50".
QString pastedText(int lines)
{
    QString text = QStringLiteral("KODU\tADI\tFIYAT\tTARIH\n");
    for (int i = 1; i <= lines; ++i)
        text += QStringLiteral("K%1\tÜrün %1\t%1,50\t15.12.2026\n").arg(i);
    return text;
}

// The floor for the paste: one prepared INSERT, rebound per row, inside a single write
// transaction, with the same codes, names, prices and date as pastedText. Returns elapsed
// milliseconds, or -1 after rolling back at the first failed exec.
double bareInserts(int lines)
{
    TOrvanixDB* db = FSDM->DB;
    QElapsedTimer t;
    t.start();
    // The timer is already running, so opening the transaction, preparing and committing all count
    // in the floor.
    db->beginWrite();
    QSqlQuery q(db->database());
    q.prepare(QStringLiteral("INSERT INTO URUN (KODU, ADI, FIYAT, TARIH) VALUES (?, ?, ?, ?)"));
    const QDateTime date(QDate(2026, 12, 15), QTime(0, 0));
    for (int i = 1; i <= lines; ++i) {
        q.addBindValue(QStringLiteral("K%1").arg(i));
        q.addBindValue(QStringLiteral("Ürün %1").arg(i));
        // Matches the pasted "%1,50": row 3 is pasted as "3,50" and bound here as 3.5.
        q.addBindValue(i + 0.5);
        q.addBindValue(date);
        if (!q.exec()) {
            db->rollback();
            return -1;
        }
    }
    db->commit();
    return t.nsecsElapsed() / 1e6;
}

// Builds a fresh fixture database for one engine, creates URUN and registers the form FUrun on it,
// then times o.rounds pastes against the bare loop and prints the best of each. Returns false on
// any failure, which makes main exit with 1.
bool runEngine(SqlEngine engine, const Options& o)
{
    auto fx = std::make_unique<DataFixture>(engine);
    if (!fx->ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(fx->error()));
        return false;
    }
    fx->startSharedModule();
    Login().rightsEnforced = false;
    execOrFail(FSDM->DB, QStringLiteral("CREATE TABLE URUN (ID int IDENTITY(1,1) NOT NULL PRIMARY "
                                        "KEY, KODU nvarchar(10), ADI nvarchar(30), FIYAT float, "
                                        "TARIH datetime)"));
    // The FORMLAR row that OpenFormByName below finds the form by: class TFStdDev on table URUN.
    execOrFail(FSDM->DB, QStringLiteral("INSERT INTO FORMLAR (FORMADI,CAPTION,CLASSNAME,ETABLENAME,"
                                        "MAXKAYIT,TASARIMAKTIF) VALUES ('FUrun','Ürünler',"
                                        "'TFStdDev','URUN',100,1)"));
    const QString text = pastedText(o.lines);
    double best = 0, bareBest = 0;
    for (int round = 0; round < o.rounds; ++round) {
        // Each round pastes into an emptied table, so every round stores the same K1…Kn rows from
        // the same starting state.
        execOrFail(FSDM->DB, QStringLiteral("DELETE FROM URUN"));
        OpenFormByName(QStringLiteral("FUrun"), OpenList, false);
        auto* form = qobject_cast<TFStdDev*>(FindOpenForm(QStringLiteral("FUrun")));
        if (!form)
            return false;
        QElapsedTimer t;
        t.start();
        // Returns the number of rows stored; anything other than o.lines ends the run as a
        // failure.
        const int stored = form->PasteRows(text, true);
        const double ms = t.nsecsElapsed() / 1e6;
        form->close();
        // Removes the windows this round opened, so the next round opens the form anew.
        DeleteTopLevelWidgetsExcept(nullptr);
        if (stored != o.lines)
            return false;
        // The bare loop inserts the same codes, so it too starts from an empty table.
        execOrFail(FSDM->DB, QStringLiteral("DELETE FROM URUN"));
        const double bare = bareInserts(o.lines);
        if (bare < 0)
            return false;
        // Round 0 seeds both bests; later rounds keep the minimum.
        best = round == 0 ? ms : std::min(best, ms);
        bareBest = round == 0 ? bare : std::min(bareBest, bare);
    }
    // Ratio is paste over floor: 400 ms against 100 ms prints 4.00.
    std::printf("%s: paste %d lines %.1f ms, bare INSERT loop %.1f ms, ratio %.2f\n",
                engineName(engine), o.lines, best, bareBest, best / bareBest);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Options o;
    QStringList a = app.arguments().mid(1);
    // A first argument without "--" picks the engine; any other word is consumed and leaves both
    // engines.
    if (!a.isEmpty() && !a[0].startsWith(QLatin1String("--"))) {
        const QString e = a.takeFirst();
        if (e == QLatin1String("sqlite"))
            o.engines = {SqlEngine::SQLite};
        else if (e == QLatin1String("postgresql"))
            o.engines = {SqlEngine::PostgreSQL};
    }
    // Arguments are read as flag/value pairs; a trailing flag without a value is ignored, --rounds
    // is raised to at least 1, --lines is taken as given.
    for (int i = 0; i + 1 < a.size(); i += 2) {
        if (a[i] == QLatin1String("--lines"))
            o.lines = a[i + 1].toInt();
        else if (a[i] == QLatin1String("--rounds"))
            o.rounds = std::max(1, a[i + 1].toInt());
    }
    RegisterStandardForms();
    ScriptedUi ui;
    for (SqlEngine e : o.engines)
        if (!runEngine(e, o))
            return 1;
    return 0;
}
