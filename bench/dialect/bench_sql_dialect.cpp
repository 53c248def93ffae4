// Translation runs on every statement, so it must be small next to the
// database call. Prints, per statement shape, the time of a first
// translation and of translating a statement seen before (the dialect's
// cache), and the latter's ratio to executing a one-row SELECT on SQLite
// (read from a file database with the shims installed, as the connection
// does).
#include "SqlDialect.h"
#include "SqlTranslator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <cstdio>

namespace {

// Runs `f` 200 times untimed, then times batches of 1000, 4000, 16000 and so on calls, four times
// larger each round, and returns the nanoseconds per call of the first batch that passes the
// limits below. For a call of 100 ns, the batch of 1,024,000 takes about 102 ms, so the next batch
// of 4,096,000 (about 410 ms) is the one reported.
template <typename F> double nanosPerCall(F&& f)
{
    // Warm up, then time enough calls for a stable figure.
    for (int i = 0; i < 200; ++i)
        f();
    int n = 1000;
    for (;;) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < n; ++i)
            f();
        const qint64 ns = t.nsecsElapsed();
        // A batch ends the search once it takes more than 0.3 s, or once it held more than ten
        // million calls. For very fast calls the 16,384,000 batch is therefore always the last
        // one, however quickly it finished.
        if (ns > 300'000'000 || n > 10'000'000)
            return double(ns) / n;
        n *= 4;
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // This one SQLite dialect serves three purposes: it installs the shims, it translates the
    // reference SELECT, and it is the cached translator timed as "again lite" below.
    const auto dialect = SqlDialect::create(SqlEngine::SQLite);
    double selectNs = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("b"));
        db.setDatabaseName(dir.filePath(QStringLiteral("bench.sqlite")));
        QString error;
        // The shims go onto the file database before any statement runs, so the timed SELECT runs
        // under the same functions a translated statement may call.
        if (!db.open() || !dialect->installShims(db, &error)) {
            std::fprintf(stderr, "cannot open: %s %s\n", qPrintable(db.lastError().text()),
                         qPrintable(error));
            return 1;
        }
        QSqlQuery q(db);
        // In SQLite the UNIQUE constraint builds an index on the three columns. The one-row lookup
        // below therefore finds its row through that index.
        q.exec(QStringLiteral("CREATE TABLE CONFIG (PROGNAME TEXT, SECTIONSTR TEXT, KEYNAME "
                              "TEXT, VALUESTR TEXT, UNIQUE (PROGNAME, SECTIONSTR, KEYNAME))"));
        // The 2000 inserts share one transaction, so SQLite commits once instead of once per row.
        q.exec(QStringLiteral("BEGIN"));
        for (int i = 0; i < 2000; ++i)
            q.exec(QStringLiteral("INSERT INTO CONFIG VALUES ('', 'Sistem', 'K%1', '1')").arg(i));
        q.exec(QStringLiteral("COMMIT"));
        // The SELECT is translated once, before the clock starts, so selectNs counts only
        // execution and reading.
        const QString select = dialect->translate(
            QStringLiteral("SELECT SECTIONSTR,KEYNAME,VALUESTR FROM CONFIG WHERE PROGNAME='' "
                           "AND SECTIONSTR='Sistem' AND KEYNAME='K1234'"));
        // Each call builds a fresh QSqlQuery, executes the text, steps to the single row and reads
        // its third value. Preparing the statement is part of each timed call.
        selectNs = nanosPerCall([&] {
            QSqlQuery r(db);
            r.exec(select);
            r.next();
            (void)r.value(2);
        });
    }
    // removeDatabase runs only after the block closes, when `db` and the queries using it are
    // gone; Qt warns if a connection is removed while still in use.
    QSqlDatabase::removeDatabase(QStringLiteral("b"));

    struct Shape
    {
        const char* name;
        QString tsql;
    };
    const Shape shapes[] = {
        {"settings read", QStringLiteral("SELECT SECTIONSTR,KEYNAME,VALUESTR FROM CONFIG WHERE "
                                         "PROGNAME='' AND SECTIONSTR='Sistem' AND "
                                         "KEYNAME='Parametreleri Hafızada Tut'")},
        {"composed list", QStringLiteral("SELECT TOP 100 * FROM [TAPILOG] ORDER BY ID DESC ")},
        {"caller search",
         QStringLiteral(
             "SELECT MID,AD,SOYAD FROM MISAFIR WHERE RIGHT(RTRIM(TEL1),10)='5321234567' "
             "OR RIGHT(RTRIM(TEL2),10)='5321234567' OR "
             "RIGHT(RTRIM(TEL3),10)='5321234567' OR RIGHT(RTRIM(TEL4),10)='5321234567' ")},
        {"audit insert",
         QStringLiteral("INSERT INTO LOG (TARIH,SAAT,[USER],ISLEM,[TABLE],KAYITNO,DEGISIKLIK,"
                        "ICERIK1) VALUES ('2024-01-15 00:00:00','10:30:00','S (PC1)','YENILE', "
                        "'MISAFIR','12','BP : AD:Ayse->Ayşe / ','MID         : 12\rAD          : "
                        "Ayse\t--> Ayşe\r')")},
        {"rights fold",
         QStringLiteral("SELECT KODU,FORM,LISTE FROM USERD WHERE KODU = 'GENEL' AND (LISTE = 1 OR "
                        "LISTE = -1) AND  REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE("
                        "REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(UPPER(FORM),'Ç','C'),'İ','I'),"
                        "'Ş','S'),'Ğ','G'),'Ü','U'),'ç','c'),'ı','i'),'İ','I'),'ş','s'),'ğ','g')"
                        ",'ü','u')  = 'MUSTERI KARTI'")},
        {"approval test",
         QStringLiteral("SELECT * FROM TAPILOG WHERE ISNULL(ONAYLANDI,0)=1 AND MID=2 AND  "
                        "RIGHT(RTRIM(ISNULL(ARAYANNO,'')),10)='5321234567'")},
        {"table guard",
         QStringLiteral("if not exists (select * from dbo.sysobjects where id = "
                        "object_id(N'[dbo].[TAPILOG]') and OBJECTPROPERTY(id, N'IsUserTable') = "
                        "1) CREATE TABLE [dbo].TAPILOG ( [ID] [int] IDENTITY(1,1) NOT NULL, "
                        "[TARIH] [datetime] NULL,[ICHAT] [nvarchar](50) NULL,[ARAYANNO] "
                        "[nvarchar](50) NULL,\t[MID] [int] NULL,\t[MISAFIRADI] [nvarchar](50) "
                        "NULL,\t[ARAMANOTU] [nvarchar](1000) NULL,ONAYLANDI BIT NULL,CONSTRAINT "
                        "[PK_TAPILOG] PRIMARY KEY CLUSTERED(\t[ID] ASC) ON [PRIMARY]) ON "
                        "[PRIMARY]")},
    };
    std::printf("one-row SELECT on SQLite: %.0f ns\n\n", selectNs);
    std::printf("%-16s %12s %12s %12s %12s %8s %8s\n", "statement", "first lite", "first pg",
                "again lite", "again pg", "lite", "pg");
    const auto pg = SqlDialect::create(SqlEngine::PostgreSQL);
    for (const Shape& s : shapes) {
        // These two figures call translateTsql directly on each call, with no dialect object; the
        // table labels them "first".
        const double firstLite =
            nanosPerCall([&] { (void)translateTsql(s.tsql, SqlEngine::SQLite); });
        const double firstPg =
            nanosPerCall([&] { (void)translateTsql(s.tsql, SqlEngine::PostgreSQL); });
        // The program composes a statement afresh each time it runs it: look
        // up a copy in a buffer of its own, not the text the cache keeps.
        (void)dialect->translate(s.tsql);
        (void)pg->translate(s.tsql);
        const QString again(s.tsql.constData(), s.tsql.size());
        const double lite = nanosPerCall([&] { (void)dialect->translate(again); });
        const double post = nanosPerCall([&] { (void)pg->translate(again); });
        // The last two columns show the cached translation as a percentage of the one-row SELECT.
        // For example, 500 ns against a 20000 ns SELECT prints 2.5%.
        std::printf("%-16s %12.0f %12.0f %12.0f %12.0f %7.1f%% %7.1f%%\n", s.name, firstLite,
                    firstPg, lite, post, 100.0 * lite / selectNs, 100.0 * post / selectNs);
    }
    return 0;
}
