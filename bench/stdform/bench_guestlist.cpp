// The guest list (the standard form FMisafir, built from its registry row)
// on a large generated guest table, each step next to a bare forward-only
// QSqlQuery doing the same fetch on the same connection:
//
//   open    opening the list (top count MAXKAYIT) until its first screen is
//           painted  vs  the SELECT TOP MAXKAYIT of the list read whole;
//   filter  a surname prefix typed into the filter row and Enter (the
//           requery and the grid told of its first rows)  vs  the first
//           batch of the filtered SELECT;
//   paint   the grid painting one screen of the filtered list (no bare
//           twin: what any model costs Qt to draw);
//   scroll  the grid scrolled to the end of the filtered result (the view
//           fetching as it goes)  vs  the filtered SELECT read whole;
//   totals  the footer shown on the filtered list (one aggregate
//           statement)  vs  the same COUNT/SUM statement bare.
//
// And the memory per row of the list model (TDDSet + TDDSetModel) holding
// the whole filtered result next to a plain QSqlQueryModel on the same
// SELECT (heap in use, glibc mallinfo2, before and after).
//
//   bench_guestlist [sqlite|postgresql|both] [--guests N] [--rounds N]
//
// Defaults: both engines, 1,000,000 guests, best of 5 rounds. The
// generated guests have ten surnames in blocks, one in ten is "Kaya", so
// the prefix "Kay" selects 100,000 of a million. PostgreSQL needs
// KJX_TEST_PGHOST/PORT/USER as for the tests.

#include "DataFixture.h"
#include "DbProbe.h"
#include "FormOpeners.h"
#include "GuestGenerator.h"
#include "ListGrouping.h"
#include "LoginState.h"
#include "ScriptedUi.h"
#include "TDDSet.h"
#include "TDDSetModel.h"
#include "TFSDM.h"
#include "TFStdDev.h"
#include "TOrvanixDB.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScrollBar>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QTest>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <memory>

namespace {

const QString kPrefix = QStringLiteral("Kay");
const QString kFiltered =
    QStringLiteral("SELECT * FROM [MISAFIR] WHERE (SOYAD LIKE 'Kay%') ORDER BY MID");

struct Options
{
    QList<SqlEngine> engines = {SqlEngine::SQLite, SqlEngine::PostgreSQL};
    int guests = 1000000;
    int rounds = 5;
};

const char* engineName(SqlEngine e)
{
    return e == SqlEngine::SQLite ? "sqlite" : "postgresql";
}

double ms(const QElapsedTimer& t)
{
    return t.nsecsElapsed() / 1e6;
}

qint64 heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
}

// Reads a statement whole through a bare forward-only query, touching every
// value; returns the rows read.
int bareRead(const QString& sql)
{
    QSqlQuery q(FSDM->DB->database());
    q.setForwardOnly(true);
    if (!FSDM->DB->exec(q, sql))
        return -1;
    const int n = q.record().count();
    int rows = 0;
    qint64 sum = 0;
    while (q.next()) {
        for (int i = 0; i < n; ++i)
            sum += q.value(i).isNull() ? 0 : 1;
        ++rows;
    }
    return sum >= 0 ? rows : -1;
}

TFStdDev* openList()
{
    OpenFormByName(QStringLiteral("FMisafir"), OpenList, false);
    auto* form = qobject_cast<TFStdDev*>(FindOpenForm(QStringLiteral("FMisafir")));
    if (form)
        form->listView()->viewport()->grab(); // the first screen, painted
    return form;
}

void typeFilter(TFStdDev* form, const QString& text)
{
    auto* e = form->findChild<QLineEdit*>(QStringLiteral("Filter_SOYAD"));
    e->setText(text);
    QTest::keyClick(e, Qt::Key_Return);
}

// Scrolls the list grid to its end as a user dragging the scroll bar down
// does: each time it reaches the bottom the view fetches the next batch.
int scrollToEnd(TFStdDev* form)
{
    QTableView* v = form->listView();
    QScrollBar* sb = v->verticalScrollBar();
    while (v->model()->canFetchMore({})) {
        sb->setValue(sb->maximum());
        QCoreApplication::processEvents();
    }
    sb->setValue(sb->maximum());
    v->viewport()->grab();
    return v->model()->rowCount();
}

struct Step
{
    QByteArray name;
    double best = 0, bareBest = 0;
    int rows = 0, bareRows = 0;
    void take(double t, double bare)
    {
        if (best == 0 || t < best)
            best = t;
        if (bareBest == 0 || bare < bareBest)
            bareBest = bare;
    }
};

bool runEngine(SqlEngine engine, const Options& o)
{
    auto fx = std::make_unique<DataFixture>(engine);
    if (!fx->ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(fx->error()));
        return false;
    }
    fx->startSharedModule();
    QString error;
    QElapsedTimer fill;
    fill.start();
    if (!GenerateGuests(FSDM->DB->database(), o.guests, 1, &error)) {
        std::fprintf(stderr, "filling: %s\n", qPrintable(error));
        return false;
    }
    if (engine == SqlEngine::PostgreSQL)
        FSDM->DB->execCommand(QStringLiteral("VACUUM ANALYZE MISAFIR"));
    else
        FSDM->DB->execCommand(QStringLiteral("ANALYZE"));
    std::printf("%s: %d guests filled in %.1f s\n", engineName(engine), o.guests,
                fill.elapsed() / 1000.0);
    const QString top = column0(FSDM->DB, QStringLiteral("SELECT MAXKAYIT FROM FORMLAR WHERE "
                                                         "FORMADI='FMisafir'"))
                            .value(0);
    const QString topSql = QStringLiteral("SELECT TOP %1 * FROM [MISAFIR] ORDER BY MID").arg(top);

    Step open{"open (top " + top.toLatin1() + ")"}, filter{"filter 'Kay' first screen"},
        scroll{"scroll to the end"}, totals{"footer totals"}, paint{"paint one screen"};
    // The aggregate the footer asks, for its bare twin.
    QString totalsSql;
    for (int round = 0; round < o.rounds; ++round) {
        QElapsedTimer t;
        t.start();
        TFStdDev* form = openList();
        const double tOpen = ms(t);
        if (!form)
            return false;
        open.rows = form->master()->fetchedCount();
        t.restart();
        open.bareRows = bareRead(topSql);
        open.take(tOpen, ms(t));

        t.restart();
        typeFilter(form, kPrefix);
        const double tFilter = ms(t);
        filter.rows = form->master()->fetchedCount();
        t.restart();
        filter.bareRows =
            bareRead(QStringLiteral("SELECT TOP %1 * FROM [MISAFIR] WHERE (SOYAD LIKE 'Kay%') "
                                    "ORDER BY MID")
                         .arg(filter.rows));
        filter.take(tFilter, ms(t));

        t.restart();
        form->listView()->viewport()->grab();
        paint.rows = 1;
        paint.take(ms(t), 0);

        t.restart();
        scroll.rows = scrollToEnd(form);
        const double tScroll = ms(t);
        t.restart();
        scroll.bareRows = bareRead(kFiltered);
        scroll.take(tScroll, ms(t));

        TListGrouping* g = form->listGrouping();
        t.restart();
        g->setFooterVisible(true);
        const double tTotals = ms(t);
        totals.rows = int(g->totals().count);
        totalsSql =
            ListAggregates::TotalsSql(ListAggregates::BaseSql(form->master()), g->sumFields());
        t.restart();
        bareRead(totalsSql);
        totals.bareRows = 1;
        totals.take(tTotals, ms(t));
        g->setFooterVisible(false);

        form->close();
        delete form;
        QCoreApplication::processEvents();
    }
    for (const Step* s : {&open, &filter, &paint, &scroll, &totals})
        if (s->bareBest > 0)
            std::printf("%s  %-28s %9.1f ms (%7d rows)  bare %9.1f ms (%7d rows)  ratio x%.2f\n",
                        engineName(engine), s->name.constData(), s->best, s->rows, s->bareBest,
                        s->bareRows, s->best / s->bareBest);
        else
            std::printf("%s  %-28s %9.1f ms\n", engineName(engine), s->name.constData(), s->best);

    // Memory per row: the list model holding the whole filtered result,
    // next to a plain QSqlQueryModel read to its end.
    qint64 before = heapInUse();
    int listRows = 0;
    qint64 listBytes = 0;
    {
        TDDSet ds;
        ds.setETableName(QStringLiteral("MISAFIR"));
        ds.setEOrder(QStringLiteral("MID"));
        ds.setEFilterUser(QStringLiteral("SOYAD LIKE 'Kay%'"));
        ds.open();
        TDDSetModel model(&ds);
        while (model.canFetchMore({}))
            model.fetchMore({});
        listRows = model.rowCount();
        listBytes = heapInUse() - before;
    }
    before = heapInUse();
    int plainRows = 0;
    qint64 plainBytes = 0;
    {
        QSqlQueryModel model;
        QSqlQuery q(FSDM->DB->database());
        FSDM->DB->exec(q, kFiltered);
        model.setQuery(std::move(q));
        while (model.canFetchMore())
            model.fetchMore();
        plainRows = model.rowCount();
        // Every cell read once, as a grid scrolled over all rows would.
        qint64 sum = 0;
        for (int r = 0; r < plainRows; ++r)
            for (int c = 0; c < model.columnCount(); ++c)
                sum += model.data(model.index(r, c)).isNull() ? 0 : 1;
        plainBytes = heapInUse() - before;
        if (sum < 0)
            return false;
    }
    std::printf("%s  memory per row: list model %.0f B (%d rows), QSqlQueryModel %.0f B (%d "
                "rows), ratio x%.2f\n",
                engineName(engine), double(listBytes) / std::max(1, listRows), listRows,
                double(plainBytes) / std::max(1, plainRows), plainRows,
                plainBytes > 0
                    ? double(listBytes) / double(plainBytes) * plainRows / std::max(1, listRows)
                    : 0.0);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Options o;
    QStringList a = app.arguments().mid(1);
    if (!a.isEmpty() && !a[0].startsWith(QLatin1String("--"))) {
        const QString e = a.takeFirst();
        if (e == QLatin1String("sqlite"))
            o.engines = {SqlEngine::SQLite};
        else if (e == QLatin1String("postgresql"))
            o.engines = {SqlEngine::PostgreSQL};
    }
    for (int i = 0; i + 1 < a.size(); i += 2) {
        if (a[i] == QLatin1String("--guests"))
            o.guests = a[i + 1].toInt();
        else if (a[i] == QLatin1String("--rounds"))
            o.rounds = std::max(1, a[i + 1].toInt());
    }
    RegisterStandardForms();
    ScriptedUi ui;
    Login().rightsEnforced = false;
    for (SqlEngine e : o.engines)
        if (!runEngine(e, o))
            return 1;
    return 0;
}
