// The screen pop (line event to stored TAPILOG row, balloon and filled guest
// card) for guest tables × call histories, next to the two indexed lookups
// it needs timed alone and the other parts of its work timed alone (one
// round trip, the card, the stored row, the action-log entries), and the
// phone window's first paint of the call list for growing histories, next
// to one repaint of the painted grid; and the pop with the digits search of
// numbers stored with signs and blanks, as a ratio to the pop without it.
// The indexes are the ones the window creates at its first activation.
//   bench_screenpop [sqlite|postgresql|both] [--guests N,N] [--calls N,N]
//                   [--paint N,N] [--digits N,N] [--contacts N,N] [--pops N]
//                   [--paint-runs N]
// Defaults: both engines, guests 10000,1000000, calls 0,100000,1000000,
// paint 0,1000000, digits 1000000 guests, contacts 100000 (with 100000
// guests), 21 pops per cell, 3 paints per
// history. An empty list ("--paint ''") skips that part. PostgreSQL needs KJX_TEST_PGHOST/PORT/USER
// as for the tests.

#include "BareStatements.h"
#include "CallJournal.h"
#include "DataFixture.h"
#include "KjxError.h"
#include "Logs.h"
#include "PhoneBench.h"
#include "ProgramFolder.h"
#include "ScriptedUi.h"
#include "SettingsStore.h"
#include "TFSDM.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QFile>
#include <QHash>
#include <QPair>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <cstdio>
#include <memory>

namespace {

struct Options
{
    QList<SqlEngine> engines = {SqlEngine::SQLite, SqlEngine::PostgreSQL};
    QList<int> guests = {10000, 1000000};
    QList<int> calls = {0, 100000, 1000000};
    QList<int> paint = {0, 1000000};
    QList<int> digits = {1000000};
    QList<int> contacts = {100000};
    int pops = 21;
    int paintRuns = 3;
};

QList<int> numbers(const QString& list)
{
    QList<int> out;
    for (const QString& s : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
        out << s.toInt();
    return out;
}

Options parse(QStringList a)
{
    Options o;
    if (!a.isEmpty() && !a[0].startsWith(QLatin1String("--"))) {
        const QString e = a.takeFirst();
        if (e == QLatin1String("sqlite"))
            o.engines = {SqlEngine::SQLite};
        else if (e == QLatin1String("postgresql"))
            o.engines = {SqlEngine::PostgreSQL};
    }
    for (int i = 0; i + 1 < a.size(); i += 2) {
        const QString& k = a[i];
        if (k == QLatin1String("--guests"))
            o.guests = numbers(a[i + 1]);
        else if (k == QLatin1String("--calls"))
            o.calls = numbers(a[i + 1]);
        else if (k == QLatin1String("--paint"))
            o.paint = numbers(a[i + 1]);
        else if (k == QLatin1String("--digits"))
            o.digits = numbers(a[i + 1]);
        else if (k == QLatin1String("--contacts"))
            o.contacts = numbers(a[i + 1]);
        else if (k == QLatin1String("--pops"))
            o.pops = std::max(1, a[i + 1].toInt());
        else if (k == QLatin1String("--paint-runs"))
            o.paintRuns = std::max(1, a[i + 1].toInt());
    }
    return o;
}

const char* engineName(SqlEngine e)
{
    return e == SqlEngine::SQLite ? "sqlite" : "postgresql";
}

double residentMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

// A fresh database with `guests` guests and `calls` stored calls, and the
// shared data module on it; null (after a message) on an error.
std::unique_ptr<DataFixture> filledDatabase(SqlEngine engine, int guests, int calls)
{
    auto fx = std::make_unique<DataFixture>(engine);
    if (!fx->ok()) {
        fprintf(stderr, "%s\n", qPrintable(fx->error()));
        return nullptr;
    }
    fx->startSharedModule();
    QString error;
    QElapsedTimer t;
    t.start();
    if (!GenerateGuests(FSDM->DB->database(), guests, 1000, &error) ||
        !GenerateCalls(FSDM->DB->database(), calls, guests, 1000, &error)) {
        fprintf(stderr, "filling: %s\n", qPrintable(error));
        return nullptr;
    }
    // The activation reopens the line on the saved device: the simulated one.
    WriteMachineSetting(QStringLiteral("Tapi"), QStringLiteral("Device Id"), QStringLiteral("1"));
    // No call-centre service here: the status check at activation fails at once.
    WriteSetting(QStringLiteral("Tapi"), QStringLiteral("State URL"),
                 QStringLiteral("http://127.0.0.1:1/"));
    fprintf(stderr, "%s: %d guests, %d calls filled in %.1f s\n", engineName(engine), guests, calls,
            t.elapsed() / 1000.0);
    return fx;
}

// The activation as the window runs it when shown: builds the indexes once
// per database, opens the call list. Its status check fails here.
void activate(TFMain& w)
{
    try {
        w.FormActivate();
    } catch (const KjxError&) {
    }
}

// Fresh statistics after the bulk load, as a server's autovacuum would
// gather them. Not on SQLite: given statistics, its planner prefers one
// scan to the four-index OR of the caller search.
void analyse()
{
    if (FSDM->DB->engine() == SqlEngine::PostgreSQL)
        FSDM->DB->execCommand(QStringLiteral("ANALYZE"));
}

// Median time of one statement run alone through the program's connection
// (translated, executed, every row read).
double statementMs(const QList<QString>& statements)
{
    QList<double> ms;
    for (const QString& s : statements) {
        QElapsedTimer t;
        t.start();
        QSqlQuery q = FSDM->DB->newQuery();
        FSDM->DB->exec(q, s);
        while (q.next()) {
        }
        ms << t.nsecsElapsed() / 1e6;
    }
    return MedianMs(ms);
}

// The caller search and the approval test as the screen pop sends them, for
// the calls ScreenPopMs makes.
void bareLookups(int guests, int first, int pops, double* search, double* approval)
{
    QList<QString> searches, approvals;
    for (int i = first; i < first + pops; ++i) {
        const int g = (i * 7919) % guests;
        const QString n = QLatin1Char('\'') + GuestNumber(g) + QLatin1Char('\'');
        searches << QStringLiteral(
                        "SELECT MID,AD,SOYAD FROM MISAFIR WHERE RIGHT(RTRIM(TEL1),10)=") +
                        n + QStringLiteral(" OR RIGHT(RTRIM(TEL2),10)=") + n +
                        QStringLiteral(" OR RIGHT(RTRIM(TEL3),10)=") + n +
                        QStringLiteral(" OR RIGHT(RTRIM(TEL4),10)=") + n + QStringLiteral(" ");
        approvals << QStringLiteral("SELECT * FROM TAPILOG WHERE ISNULL(ONAYLANDI,0)=1 AND MID=") +
                         QString::number(1000 + g) +
                         QStringLiteral(" AND  RIGHT(RTRIM(ISNULL(ARAYANNO,'')),10)=") + n;
    }
    // Once unmeasured, as the pops had their warm-up.
    statementMs(searches.mid(0, 1) + approvals.mid(0, 1));
    *search = statementMs(searches);
    *approval = statementMs(approvals);
}

// The pop's other work, each part timed alone in the order the pop does it
// (medians over the same guests): one bare round trip ("SELECT 1"), storing
// the call row as the pop does (insert, post, back to edit), the guest
// card's read, the pop's two action-log entries, and the call journal's
// part (the synced entry, its guest, its mark once stored).
struct PopParts
{
    double roundTrip = 0, store = 0, card = 0, log = 0, journal = 0;
};

PopParts popParts(TFMain& w, int guests, int first, int pops)
{
    PopParts p;
    p.roundTrip = statementMs(QList<QString>(pops, QStringLiteral("SELECT 1")));
    QList<double> store, card, log, journal;
    CallJournal journalFile(ProgramFolder::folder(QStringLiteral("Temp")) +
                            QStringLiteral("BenchJournal.txt"));
    for (int i = first; i < first + pops; ++i) {
        const int g = (i * 7919) % guests;
        const QString number = GuestNumber(g);
        QElapsedTimer t;
        t.start();
        TDDSet* calls = w.TTAPILOG;
        calls->insert();
        calls->fieldByName(QStringLiteral("TARIH"))->setValue(QDateTime::currentDateTime());
        calls->fieldByName(QStringLiteral("ARAYANNO"))->setValue(number);
        calls->fieldByName(QStringLiteral("MID"))->setValue(1000 + g);
        calls->fieldByName(QStringLiteral("MISAFIRADI"))->setValue(QStringLiteral("Ad Soyad"));
        calls->fieldByName(QStringLiteral("ICHAT"))->setValue(QStringLiteral("4060"));
        calls->post();
        calls->edit();
        store << t.nsecsElapsed() / 1e6;
        calls->cancel();

        t.restart();
        w.TMISAFIR->close();
        w.TMISAFIR->setEFilter(QStringLiteral("MID=") + QString::number(1000 + g));
        RefreshDataSet(w.TMISAFIR);
        card << t.nsecsElapsed() / 1e6;

        t.restart();
        WriteActionLog(QStringLiteral("CallCenter.txt"), QStringLiteral("90") + number);
        WriteActionLog(QStringLiteral("CallCenter.txt"), number);
        log << t.nsecsElapsed() / 1e6;

        t.restart();
        CallJournal::Entry entry{0, QDateTime::currentDateTime(), number, QStringLiteral("4060"), 0,
                                 {}};
        journalFile.add(entry);
        journalFile.setGuest(entry.id, 1000 + g, QStringLiteral("Ad Soyad"));
        journalFile.markStored(entry.id);
        journal << t.nsecsElapsed() / 1e6;
    }
    p.store = MedianMs(store);
    p.card = MedianMs(card);
    p.log = MedianMs(log);
    p.journal = MedianMs(journal);
    return p;
}

// The floor of a pop: its four statements (caller search, approval test,
// the call row's INSERT, the guest card's SELECT) as the program's
// connection sends them to the engine, sent bare on a connection of their
// own, every value read; medians over the same guests as the pops. The
// INSERT is prepared once and executed, as the program's is.
struct PopFloor
{
    double pop = 0, store = 0, card = 0;
    QString error;
};

// `tsql` as the engine receives it, with "?" numbered for libpq.
QByteArray engineText(const QString& tsql, bool postgres)
{
    QString sql = FSDM->DB->translate(tsql);
    if (postgres)
        for (int n = 1, at = 0; (at = int(sql.indexOf(QLatin1Char('?'), at))) >= 0; ++n)
            sql.replace(at, 1, QLatin1Char('$') + QString::number(n));
    return sql.toUtf8();
}

PopFloor popFloor(int guests, int first, int pops)
{
    PopFloor f;
    BareStatements bare(FSDM->DB->database());
    if (!bare.ok()) {
        f.error = bare.error();
        return f;
    }
    QString insert = QStringLiteral(
        "INSERT INTO [TAPILOG] ([TARIH],[ARAYANNO],[MID],[MISAFIRADI],[ICHAT]) VALUES (?,?,?,?,?)");
    insert += FSDM->DB->dialect().identityReturning(QStringLiteral("[ID]"));
    const QByteArray insertSql = engineText(insert, bare.postgres());
    QList<double> pop, store, card;
    for (int warm = 1; warm >= 0; --warm) {
        for (int i = first; i < first + pops; ++i) {
            const int g = (i * 7919) % guests;
            const QString n = QLatin1Char('\'') + GuestNumber(g) + QLatin1Char('\'');
            const QString mid = QString::number(1000 + g);
            const QByteArray search = engineText(
                QStringLiteral("SELECT MID,AD,SOYAD FROM MISAFIR WHERE RIGHT(RTRIM(TEL1),10)=") +
                    n + QStringLiteral(" OR RIGHT(RTRIM(TEL2),10)=") + n +
                    QStringLiteral(" OR RIGHT(RTRIM(TEL3),10)=") + n +
                    QStringLiteral(" OR RIGHT(RTRIM(TEL4),10)=") + n + QStringLiteral(" "),
                bare.postgres());
            const QByteArray approval = engineText(
                QStringLiteral("SELECT * FROM TAPILOG WHERE ISNULL(ONAYLANDI,0)=1 AND MID=") + mid +
                    QStringLiteral(" AND  RIGHT(RTRIM(ISNULL(ARAYANNO,'')),10)=") + n,
                bare.postgres());
            const QByteArray cardSql =
                engineText(QStringLiteral("SELECT  * FROM [MISAFIR] WHERE ( (MID=") + mid +
                               QStringLiteral(") ) "),
                           bare.postgres());
            const QList<QByteArray> row{QDateTime::currentDateTime()
                                            .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                                            .toUtf8(),
                                        GuestNumber(g).toUtf8(), mid.toUtf8(),
                                        QByteArrayLiteral("Ad Soyad"), QByteArrayLiteral("4060")};
            QElapsedTimer t;
            t.start();
            if (bare.run(search) < 0 || bare.run(approval) < 0) {
                f.error = bare.error();
                return f;
            }
            const double lookups = t.nsecsElapsed() / 1e6;
            const double st = bare.runMs(insertSql, row, true);
            const double cd = bare.runMs(cardSql);
            if (warm)
                continue;
            pop << lookups + st + cd;
            store << st;
            card << cd;
        }
    }
    f.pop = MedianMs(pop);
    f.store = MedianMs(store);
    f.card = MedianMs(card);
    return f;
}

bool screenPop(SqlEngine engine, int guests, int calls, int pops)
{
    auto fx = filledDatabase(engine, guests, calls);
    if (!fx)
        return false;
    ScriptedUi ui;
    TFMain w;
    OpenSimulatedLine(w);
    activate(w);
    analyse();
    const int warmUp = 3;
    ScreenPopMs(w, guests, warmUp, 1);
    const double pop = ScreenPopMs(w, guests, pops, 1 + warmUp);
    double search = 0, approval = 0;
    bareLookups(guests, 1 + warmUp, pops, &search, &approval);
    printf("pop   %-10s %9d %9d %9.2f %9.3f %9.3f %7.1f\n", engineName(engine), guests, calls, pop,
           search, approval, pop / std::max(search + approval, 1e-3));
    const PopParts p = popParts(w, guests, 1 + warmUp, pops);
    printf("parts %-10s %9d %9d %9.3f %9.3f %9.3f %9.3f %9.3f %7.2f\n", engineName(engine), guests,
           calls, p.roundTrip, p.store, p.card, p.log, p.journal,
           pop / std::max(pop - p.journal, 1e-3));
    const PopFloor f = popFloor(guests, 1 + warmUp, pops);
    if (!f.error.isEmpty())
        fprintf(stderr, "floor: %s\n", qPrintable(f.error));
    printf("floor %-10s %9d %9d %9.3f %9.3f %9.3f %7.2f %7.2f %7.2f\n", engineName(engine), guests,
           calls, f.pop, f.store, f.card, pop / std::max(f.pop, 1e-3),
           p.store / std::max(f.store, 1e-3), p.card / std::max(f.card, 1e-3));
    fflush(stdout);
    return true;
}

// The pop when the usual search finds nobody and the digits search runs,
// next to the pop as it was before that search (switched off): a guest
// whose only number is written "+90 (544) 000-00-07" (found by the digits
// search alone), and a number no guest has (both searches find nothing),
// against a guest found by the usual search.
bool digitsPop(SqlEngine engine, int guests, int pops)
{
    auto fx = filledDatabase(engine, guests, 0);
    if (!fx)
        return false;
    const int warmUp = 3;
    QStringList formatted, strangers;
    for (int i = 0; i < pops + warmUp; ++i) {
        const QString d = QStringLiteral("544%1").arg(i, 7, 10, QLatin1Char('0'));
        FSDM->DB->execCommand(QStringLiteral("INSERT INTO MISAFIR (MID,AD,SOYAD,TEL1) VALUES "
                                             "(%1,'Biçimli','Numara','+90 (%2) %3-%4-%5')")
                                  .arg(900000000 + i)
                                  .arg(d.left(3), d.mid(3, 3), d.mid(6, 2), d.mid(8, 2)));
        formatted << QStringLiteral("90") + d;
        strangers << QStringLiteral("90555%1").arg(i, 7, 10, QLatin1Char('0'));
    }
    ScriptedUi ui;
    TFMain w;
    OpenSimulatedLine(w);
    activate(w);
    analyse();
    const auto measure = [&](const QStringList& numbers, bool guest) {
        PopMs(w, numbers.mid(0, warmUp), guest);
        return PopMs(w, numbers.mid(warmUp), guest);
    };
    const QString key = QStringLiteral("Numarayi Rakamlarla Da Ara");
    WriteSetting(QStringLiteral("Tapi"), key, QStringLiteral("0"));
    ScreenPopMs(w, guests, warmUp, 1);
    const double before = ScreenPopMs(w, guests, pops, 1 + warmUp);
    const double strangerBefore = measure(strangers, false);
    WriteSetting(QStringLiteral("Tapi"), key, QStringLiteral("1"));
    const double known = ScreenPopMs(w, guests, pops, 1 + warmUp + pops);
    const double byDigits = measure(formatted, true);
    const double strangerNow = measure(strangers, false);
    printf("digits %-9s %9d %9.2f %9.2f %9.2f %9.2f %9.2f %7.2f %7.2f\n", engineName(engine),
           guests, before, known, byDigits, strangerBefore, strangerNow,
           byDigits / std::max(before, 1e-3), strangerNow / std::max(strangerBefore, 1e-3));
    fflush(stdout);
    return true;
}

// The pop of a caller no guest has, with the phone book looked up, next to
// the guests-only pop of the same kind of caller (the lookup switched off):
// a contact's mobile number written "0532 123 45 67" among `contacts`
// contacts, and a number nobody has. 100,000 guests; the guest pop is timed
// with the lookup on, where it must cost nothing.
bool contactsPop(SqlEngine engine, int contacts, int pops)
{
    const int guests = 100000;
    auto fx = filledDatabase(engine, guests, 0);
    if (!fx)
        return false;
    const int warmUp = 3;
    QSqlQuery q(FSDM->DB->database());
    FSDM->DB->database().transaction();
    q.prepare(QStringLiteral("INSERT INTO REHBER (ADISOYADI,CEPTEL,ISTEL) VALUES (?,?,?)"));
    for (int i = 0; i < contacts; ++i) {
        const QString d = QStringLiteral("532%1").arg(i, 7, 10, QLatin1Char('0'));
        q.addBindValue(QStringLiteral("Kişi %1").arg(i));
        q.addBindValue(
            QStringLiteral("0%1 %2 %3 %4").arg(d.left(3), d.mid(3, 3), d.mid(6, 2), d.mid(8, 2)));
        q.addBindValue(QStringLiteral("0212%1").arg(i, 7, 10, QLatin1Char('0')));
        if (!q.exec()) {
            fprintf(stderr, "contacts: %s\n", qPrintable(q.lastError().text()));
            return false;
        }
    }
    FSDM->DB->database().commit();
    QStringList known, strangers;
    for (int i = 0; i < pops + warmUp; ++i) {
        known << QStringLiteral("90532%1").arg((i * 7919) % contacts, 7, 10, QLatin1Char('0'));
        strangers << QStringLiteral("90555%1").arg(i, 7, 10, QLatin1Char('0'));
    }
    ScriptedUi ui;
    TFMain w;
    OpenSimulatedLine(w);
    activate(w);
    analyse();
    const auto measure = [&](const QStringList& numbers, int from) {
        PopMs(w, numbers.mid(from, warmUp), false);
        return PopMs(w, numbers.mid(from + warmUp, pops), false);
    };
    const QString key = QStringLiteral("Rehberde De Ara");
    WriteSetting(QStringLiteral("Tapi"), key, QStringLiteral("0"));
    ScreenPopMs(w, guests, warmUp, 1);
    const double guestBefore = ScreenPopMs(w, guests, pops, 1 + warmUp);
    const double strangerBefore = measure(strangers, 0);
    WriteSetting(QStringLiteral("Tapi"), key, QStringLiteral("1"));
    const double guestNow = ScreenPopMs(w, guests, pops, 1 + warmUp + pops);
    const double contact = measure(known, 0);
    strangers.clear();
    for (int i = 0; i < pops + warmUp; ++i)
        strangers << QStringLiteral("90556%1").arg(i, 7, 10, QLatin1Char('0'));
    const double strangerNow = measure(strangers, 0);
    printf("book   %-9s %9d %9.2f %9.2f %9.2f %9.2f %9.2f %7.2f %7.2f\n", engineName(engine),
           contacts, guestBefore, guestNow, strangerBefore, contact, strangerNow,
           contact / std::max(strangerBefore, 1e-3), guestNow / std::max(guestBefore, 1e-3));
    fflush(stdout);
    return true;
}

// Counts the grid's paints once the call list is open.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(TFMain& w) : m_w(w) { w.DBG->viewport()->installEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && m_w.TTAPILOG->active())
            painted = true;
        return QObject::eventFilter(o, e);
    }

private:
    TFMain& m_w;
};

// First paints by engine and history, for the PostgreSQL / SQLite ratio:
// the desktop file's paint is the server's floor.
QHash<QPair<int, int>, double>& paints()
{
    static QHash<QPair<int, int>, double> p;
    return p;
}

bool firstPaint(SqlEngine engine, int calls, int runs)
{
    const int guests = 10000;
    auto fx = filledDatabase(engine, guests, calls);
    if (!fx)
        return false;
    ScriptedUi ui;
    {
        // The first activation of a database builds its indexes: not timed.
        TFMain w;
        OpenSimulatedLine(w);
        activate(w);
        analyse();
    }
    QList<double> ms, repaints;
    double mb = 0;
    for (int r = 0; r < runs; ++r) {
        TFMain w;
        OpenSimulatedLine(w);
        w.resize(900, 600);
        PaintWatch watch(w);
        const double before = residentMb();
        QElapsedTimer t;
        t.start();
        // Turning to the call list page opens the list; the activation
        // then finds it open.
        w.PC->setCurrentWidget(w.tbGelenArama);
        w.show();
        activate(w);
        while (!watch.painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ms << t.nsecsElapsed() / 1e6;
        mb = std::max(mb, residentMb() - before);
        // What painting the grid's rows costs by itself, once painted.
        for (int k = 0; k < 21; ++k) {
            t.restart();
            w.DBG->viewport()->repaint();
            repaints << t.nsecsElapsed() / 1e6;
        }
    }
    printf("paint %-10s %9d %9d %9.2f %9.1f %9.2f\n", engineName(engine), guests, calls,
           MedianMs(ms), mb, MedianMs(repaints));
    fflush(stdout);
    paints()[qMakePair(int(engine), calls)] = MedianMs(ms);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Options o = parse(app.arguments().mid(1));
    printf("%-5s %-10s %9s %9s %9s %9s %9s %7s\n", "", "engine", "guests", "calls", "pop ms",
           "search", "approval", "ratio");
    // The journal's ratio: the pop as it is, to the pop without the journal.
    printf("%-5s %-10s %9s %9s %9s %9s %9s %9s %9s %7s\n", "", "", "", "", "trip ms", "store",
           "card", "log x2", "journal", "ratio");
    // The floor: the pop's four statements sent bare (see popFloor), and
    // the pop, the stored row and the card each over its bare statement.
    printf("%-5s %-10s %9s %9s %9s %9s %9s %7s %7s %7s\n", "", "", "", "", "floor ms", "store",
           "card", "pop/fl", "store", "card");
    fflush(stdout);
    for (SqlEngine e : o.engines)
        for (int g : o.guests)
            for (int c : o.calls)
                if (!screenPop(e, g, c, o.pops))
                    return 1;
    if (!o.digits.isEmpty())
        printf("%-6s %-9s %9s %9s %9s %9s %9s %9s %7s %7s\n", "", "engine", "guests", "before",
               "known", "digits", "nobody<", "nobody", "ratio", "nobody");
    for (SqlEngine e : o.engines)
        for (int g : o.digits)
            if (!digitsPop(e, g, o.pops))
                return 1;
    if (!o.contacts.isEmpty())
        printf("%-6s %-9s %9s %9s %9s %9s %9s %9s %7s %7s\n", "", "engine", "contacts", "guest<",
               "guest", "nobody<", "contact", "nobody", "ratio", "guest");
    for (SqlEngine e : o.engines)
        for (int c : o.contacts)
            if (!contactsPop(e, c, o.pops))
                return 1;
    printf("%-5s %-10s %9s %9s %9s %9s %9s\n", "", "engine", "guests", "calls", "paint ms",
           "RSS +MB", "repaint");
    for (SqlEngine e : o.engines)
        for (int c : o.paint)
            if (!firstPaint(e, c, o.paintRuns))
                return 1;
    for (int c : o.paint) {
        const double lite = paints().value(qMakePair(int(SqlEngine::SQLite), c));
        const double pg = paints().value(qMakePair(int(SqlEngine::PostgreSQL), c));
        if (lite > 0 && pg > 0)
            printf("paint postgresql / sqlite, %d calls: %.2f\n", c, pg / lite);
    }
    return 0;
}
