/*
 * Reads a statement corpus file, runs its entries in file order against one fresh DialectTestDb
 * per engine, and checks each result against the entry's expectation. readCorpus turns the file's
 * lines into Entry records, expand swaps brace placeholders for literals built by SqlLiterals, and
 * corpus gathers every mismatch before failing once, so one run reports them all. Because all
 * entries share one database, an entry can rely on tables or rows that earlier entries made.
 * databaseCreation separately checks that a CREATE DATABASE with a COLLATE clause yields a
 * database the sysdatabases look-up then finds.
 */
#include "DialectTestDb.h"
#include "SqlLiterals.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QtTest>

// Every statement shape the framework composes, run in order on a fresh
// database of each engine, with the results checked (see the corpus file's
// header for its format).
class TestSqlCorpus : public QObject
{
    Q_OBJECT

private slots:
    void corpus_data();
    void corpus();
    void databaseCreation();
};

namespace {

// One corpus entry: an '@' header line plus every SQL line after it up to the next header; line is
// the header's 1-based line number, used in failure messages.
struct Entry
{
    int line = 0;
    QString engine; // empty: every engine
    // The word after the optional engine word, such as ok, rows, value, values, set, field,
    // identity or any; corpus reports any other word as a failure.
    QString kind;
    // Two items for field and identity (a name, then the rest), one item otherwise, which is empty
    // for a bare header such as "@ok".
    QStringList args;
    QString sql;
};

// Returns an empty list with *error set when the file cannot be opened, so error must not be null;
// an empty file also gives an empty list but leaves *error untouched.
QList<Entry> readCorpus(QString* error)
{
    // When KJX_SOURCE_DIR is unset the path starts at the filesystem root.
    QFile f(qEnvironmentVariable("KJX_SOURCE_DIR") +
            QStringLiteral("/tests/dialect/statement-corpus.sql"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = f.fileName() + QStringLiteral(": ") + f.errorString();
        return {};
    }
    QList<Entry> entries;
    int line = 0;
    for (const QString& raw : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        ++line;
        // A '#' counts as a comment only in the first column; an indented '#' line becomes SQL.
        // Blank lines never reach an entry's SQL: they are dropped here or by the emptiness test
        // on the SQL branch.
        if (raw.startsWith(QLatin1Char('#')) ||
            (raw.trimmed().isEmpty() && !entries.isEmpty() && entries.last().sql.isEmpty()))
            continue;
        // Header form is "@[engine ]kind args"; for example "@postgresql value 3" gives engine
        // "postgresql", kind "value" and args ["3"]. Words are split on single blanks, so two
        // blanks in a row produce an empty word.
        if (raw.startsWith(QLatin1Char('@'))) {
            Entry e;
            e.line = line;
            QStringList words = raw.mid(1).split(QLatin1Char(' '));
            if (words.first() == QLatin1String("sqlite") ||
                words.first() == QLatin1String("postgresql"))
                e.engine = words.takeFirst();
            e.kind = words.takeFirst();
            // The last argument may hold blanks (a text value).
            if (e.kind == QLatin1String("field") || e.kind == QLatin1String("identity")) {
                // For example "@field AD Gül Kaya" gives args ["AD", "Gül Kaya"]; a missing name
                // becomes an empty string through value(0).
                e.args << words.value(0) << words.mid(1).join(QLatin1Char(' '));
            } else {
                e.args << words.join(QLatin1Char(' '));
            }
            entries << e;
        } else if (!entries.isEmpty() && !raw.trimmed().isEmpty()) {
            QString s = raw;
            // The escapes let a literal tab, carriage return or newline be written inside a single
            // corpus line.
            s.replace(QLatin1String("\\t"), QLatin1String("\t"))
                .replace(QLatin1String("\\r"), QLatin1String("\r"))
                .replace(QLatin1String("\\n"), QLatin1String("\n"));
            Entry& e = entries.last();
            // Lines are joined with newlines, so a multi-line entry is sent as one exec call.
            e.sql += (e.sql.isEmpty() ? QString() : QStringLiteral("\n")) + s;
        }
    }
    return entries;
}

// The placeholders stand for what the framework's builders put in.
QString expand(QString sql, SqlEngine engine, const QString& dbName)
{
    // Matches {kind} or {kind:arg}; the argument runs up to the first '}', so it cannot itself
    // contain one.
    static const QRegularExpression re(QStringLiteral("\\{(\\w+)(?::([^}]*))?\\}"));
    QString out;
    int last = 0;
    auto it = re.globalMatch(sql);
    while (it.hasNext()) {
        const auto m = it.next();
        // Text between placeholders is copied unchanged.
        out += sql.mid(last, m.capturedStart() - last);
        last = m.capturedEnd();
        const QString kind = m.captured(1), arg = m.captured(2);
        // For example "{date:2024-01-05}" becomes SqlDateLiteral for the engine. For codelist, the
        // text before the first ':' is the column and everything after it is the code list, which
        // may contain further colons. datetime goes through sqliteDateTimeText on every engine,
        // dbname is empty on SQLite, and an unknown kind is copied back verbatim.
        if (kind == QLatin1String("date"))
            out += SqlDateLiteral(engine, QDate::fromString(arg, Qt::ISODate));
        else if (kind == QLatin1String("today"))
            out += SqlDateLiteral(engine, QDate::currentDate());
        else if (kind == QLatin1String("datetime"))
            out += QuoteSql(sqliteDateTimeText(
                QDateTime::fromString(arg, QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
        else if (kind == QLatin1String("branch"))
            out += SqlBranchCondition(arg);
        else if (kind == QLatin1String("codelist"))
            out += SqlCodeListCondition(arg.section(QLatin1Char(':'), 1),
                                        arg.section(QLatin1Char(':'), 0, 0));
        else if (kind == QLatin1String("dbname"))
            out += dbName;
        else
            out += m.captured(0);
    }
    // Appends whatever follows the last placeholder.
    return out + sql.mid(last);
}

// Shows SQL NULL as the word NULL so that expectations can name it; a text value "NULL" reads the
// same.
QString text(const QVariant& v)
{
    return v.isNull() ? QStringLiteral("NULL") : v.toString();
}

} // namespace

// The engine is carried as an int and cast back to SqlEngine in corpus.
void TestSqlCorpus::corpus_data()
{
    QTest::addColumn<int>("engine");
    QTest::newRow("sqlite") << int(SqlEngine::SQLite);
    QTest::newRow("postgresql") << int(SqlEngine::PostgreSQL);
}

void TestSqlCorpus::corpus()
{
    QFETCH(int, engine);
    const SqlEngine e = SqlEngine(engine);
    if (e == SqlEngine::PostgreSQL) {
        KJX_REQUIRE_PG_OR_SKIP();
    }
    QString error;
    const QList<Entry> entries = readCorpus(&error);
    QVERIFY2(!entries.isEmpty(), qPrintable(error));
    // A single database serves the whole corpus, so entries share its state in file order.
    DialectTestDb d(e);
    QVERIFY2(d.ok(), qPrintable(d.error()));
    const QString engineName = sqlEngineName(e);

    QStringList failures;
    for (const Entry& entry : entries) {
        // Entry engine words must match sqlEngineName exactly.
        if (!entry.engine.isEmpty() && entry.engine != engineName)
            continue;
        const QString sql = expand(entry.sql, e, d.pgName());
        auto fail = [&](const QString& why) {
            failures << QStringLiteral("line %1: %2\n  %3").arg(entry.line).arg(why, sql);
        };
        QSqlQuery q(d.db());
        QString runError;
        // The statement runs even for "any", so its side effects still happen.
        const bool ran = d.exec(q, sql, &runError);
        if (entry.kind == QLatin1String("any"))
            continue;
        // For every kind except "any", a refused statement is a failure that carries the engine's
        // message and the translated SQL.
        if (!ran) {
            fail(runError);
            continue;
        }
        const QString arg = entry.args.value(0);
        if (entry.kind == QLatin1String("ok")) {
            continue;
        } else if (entry.kind == QLatin1String("rows")) {
            // Counts all rows; a non-numeric argument reads as 0.
            int n = 0;
            while (q.next())
                ++n;
            if (n != arg.toInt())
                fail(QStringLiteral("%1 rows, expected %2").arg(n).arg(arg));
        } else if (entry.kind == QLatin1String("value")) {
            // Only the first column of the first row is checked; any further rows are ignored.
            const QString v = q.next() ? text(q.value(0)) : QStringLiteral("<no row>");
            if (v != arg)
                fail(QStringLiteral("value %1, expected %2").arg(v, arg));
        } else if (entry.kind == QLatin1String("values") || entry.kind == QLatin1String("set")) {
            QStringList got;
            while (q.next())
                got << text(q.value(0));
            // Values are '|'-separated; "set" sorts both sides, so "1|2" matches rows 2 then 1. An
            // empty argument splits to one empty string, which matches a single empty-text row,
            // not zero rows.
            QStringList want = arg.split(QLatin1Char('|'));
            if (entry.kind == QLatin1String("set")) {
                got.sort();
                want.sort();
            }
            if (got != want)
                fail(QStringLiteral("values %1, expected %2")
                         .arg(got.join(QLatin1Char('|')), want.join(QLatin1Char('|'))));
        } else if (entry.kind == QLatin1String("field")) {
            // The column is found by name in the result record, and only the first row is checked.
            const int col = q.record().indexOf(arg);
            const QString v = col < 0    ? QStringLiteral("<no column>")
                              : q.next() ? text(q.value(col))
                                         : QStringLiteral("<no row>");
            if (v != entry.args.value(1))
                fail(QStringLiteral("%1 = %2, expected %3").arg(arg, v, entry.args.value(1)));
        } else if (entry.kind == QLatin1String("identity")) {
            QSqlDatabase db = d.db();
            // Reads no row from q; it asks the dialect for the last identity of the table named in
            // the first argument.
            const qint64 id = d.dialect().lastIdentity(db, arg);
            if (id != entry.args.value(1).toLongLong())
                fail(QStringLiteral("identity %1, expected %2").arg(id).arg(entry.args.value(1)));
        } else {
            fail(QStringLiteral("unknown expectation @") + entry.kind);
        }
    }
    // Lists every collected failure in one message.
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
}

// CREATE DATABASE with SQL Server options gives a database the catalogue
// look-up then finds.
void TestSqlCorpus::databaseCreation()
{
    KJX_REQUIRE_PG_OR_SKIP();
    DialectTestDb d(SqlEngine::PostgreSQL);
    QVERIFY2(d.ok(), qPrintable(d.error()));
    // A random eight-character upper-case suffix keeps concurrent runs from colliding.
    const QString name =
        QStringLiteral("KJX_SETUP_") + QUuid::createUuid().toString(QUuid::Id128).left(8).toUpper();
    QSqlQuery q(d.db());
    QString error;
    QVERIFY2(
        d.exec(q, QStringLiteral("CREATE DATABASE [%1] COLLATE Turkish_CI_AS").arg(name), &error),
        qPrintable(error));
    // The look-up and the drop both use the lower-case name.
    const bool found =
        d.exec(q, QStringLiteral("SELECT * FROM master.dbo.sysdatabases WHERE name=%1")
                      .arg(QuoteSql(name.toLower()))) &&
        q.next();
    // Drops the database before the check, because QVERIFY returns early and would otherwise leave
    // it on the server.
    TestDatabases::dropPgDatabase(name.toLower());
    QVERIFY(found);
}

QTEST_GUILESS_MAIN(TestSqlCorpus)
#include "tst_sql_corpus.moc"
