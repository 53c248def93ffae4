// The kjxphone program itself, started as a desk or a shell starts it.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

namespace {

QString program()
{
    // Builds the program path from the KJX_BINARY_DIR environment variable, so the test runs
    // whichever kjxphone that variable points at.
    return qEnvironmentVariable("KJX_BINARY_DIR") + QStringLiteral("/kjxphone");
}

// A program folder and runtime folder of its own; runs kjxphone there.
struct Installation
{
    // Given to the program as KJX_HOME, so each test gets its own program folder with its own
    // Database.Ini, DB and Actions files.
    QTemporaryDir home;
    // Given as XDG_RUNTIME_DIR, so the programs of one test share a runtime folder and see each
    // other, while programs of other tests do not.
    QTemporaryDir runtime;
    // Owns every process begun by start(), so those processes outlive the call that started them
    // and the destructor can end them.
    std::vector<std::unique_ptr<QProcess>> running;

    // `display` false: as from a shell with no display at all.
    QProcessEnvironment environment(bool display) const
    {
        // Starts from the test's own environment and removes DISPLAY and WAYLAND_DISPLAY, so the
        // program can never reach a real desktop. With display true, the offscreen platform gives
        // it a GUI with no screen. With display false, no platform is left at all, as in a bare
        // shell.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KJX_HOME"), home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        if (display)
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        else
            env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        return env;
    }
    // Returns at once without waiting for the process to start or finish; callers wait on its
    // output or poll it through run().
    QProcess* start(const QStringList& arguments, bool display = true)
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(environment(display));
        p->start(program(), arguments);
        running.push_back(std::move(p));
        return running.back().get();
    }
    // Runs a shell client to its end: exit code, and stdout + stderr.
    int run(const QStringList& arguments, QString* output = nullptr,
            const QByteArray& input = QByteArray(), const QProcessEnvironment& extra = {})
    {
        // Runs to completion in the shell environment. `extra` is inserted last, so its entries
        // override anything with the same name.
        QProcess p;
        QProcessEnvironment env = environment(false);
        env.insert(extra);
        p.setProcessEnvironment(env);
        p.start(program(), arguments);
        p.write(input);
        // Closing standard input lets a program that reads a password from it see end of input
        // after `input`, and not block.
        p.closeWriteChannel();
        // Gives up after 30 seconds and returns -1; a crash returns -2. Output is standard output
        // followed by standard error, not interleaved.
        if (!p.waitForFinished(30000))
            return -1;
        if (output)
            *output = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    }
    QString file(const QString& name) const { return home.filePath(name); }
    // Kills each started process and waits up to 5 seconds for it, so a test that stops on a
    // failed check does not leave programs running on its temporary folders.
    ~Installation()
    {
        for (auto& p : running) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
};

// Waits until `process` wrote `text` to its error output; gives all it wrote.
QString waitForError(QProcess* process, const QString& text, int timeoutMs = 30000)
{
    // Polls in 200 ms steps until the text appears or the deadline passes. It also stops once the
    // process has exited and nothing more is ready to read.
    QString seen;
    QDeadlineTimer deadline(timeoutMs);
    while (!seen.contains(text) && !deadline.hasExpired()) {
        if (!process->waitForReadyRead(200) && process->state() == QProcess::NotRunning)
            break;
        seen += QString::fromUtf8(process->readAllStandardError());
    }
    // A last read picks up error output written between the final check and the return, such as
    // lines flushed as the process ends.
    return seen + QString::fromUtf8(process->readAllStandardError());
}

// Reads the first column of the first row of `sql`. It returns an empty string if the file cannot
// be opened or the query yields no row, so a count read through toInt() is then 0.
QString cell(const QString& databaseFile, const QString& sql)
{
    // A fresh UUID connection name keeps repeated calls from meeting an existing Qt connection.
    // Read-only opening keeps the test from changing the program's database.
    const QString name = QUuid::createUuid().toString(QUuid::Id128);
    QString value;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(databaseFile);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                value = q.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return value;
}

// Entries of the call journal: how many calls it took and how many of them
// it has seen stored.
struct JournalCount
{
    int calls = 0;
    int done = 0;
};
// A missing or unreadable journal counts as zero and zero. The number of calls still waiting is
// calls minus done; for example, CALL, CALL, DONE leaves 1 waiting.
JournalCount journalCount(const QString& path)
{
    JournalCount n;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return n;
    // Only lines starting with CALL or DONE followed by a tab are counted; any other line is
    // ignored.
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("CALL\t"))
            ++n.calls;
        else if (line.startsWith("DONE\t"))
            ++n.done;
    }
    return n;
}

// Counts the TAPILOG rows whose ARAYANNO equals `number`, which the tests pass as plain digits.
int rowsOf(const QString& databaseFile, const QString& number)
{
    return cell(databaseFile,
                QStringLiteral("SELECT COUNT(*) FROM TAPILOG WHERE ARAYANNO='%1'").arg(number))
        .toInt();
}

} // namespace

class TstPhoneProgram : public QObject
{
    Q_OBJECT

private slots:
    void shellClientsNeedNoDisplay();
    void passwordBeginningWithDash_data();
    void passwordBeginningWithDash();
    void secondStartShowsTheRunningProgram();
    void unusableDatabaseStopsTheStart_data();
    void unusableDatabaseStopsTheStart();
    void waitingCallsSurviveTheEnd_data();
    void waitingCallsSurviveTheEnd();
    void snapshotOfAForm_data();
    void snapshotOfAForm();
};

void TstPhoneProgram::shellClientsNeedNoDisplay()
{
    Installation kjx;
    QString output;
    // With no program running in this runtime folder, each line client exits with 1 and says so,
    // even though there is no display.
    QCOMPARE(kjx.run({QStringLiteral("--call"), QStringLiteral("905321112233")}, &output), 1);
    QVERIFY2(output.contains(QLatin1String("not running")), qPrintable(output));
    QCOMPARE(kjx.run({QStringLiteral("--hangup")}, &output), 1);
    QVERIFY2(output.contains(QLatin1String("not running")), qPrintable(output));
    QCOMPARE(kjx.run({QStringLiteral("--caller-id"), QStringLiteral("905321112233")}, &output), 1);
    QVERIFY2(output.contains(QLatin1String("not running")), qPrintable(output));
    // A password may begin with "-" on standard input too.
    QCOMPARE(kjx.run({QStringLiteral("--store-password")}, &output, "-gizli\n"), 0);
    QFile ini(kjx.file(QStringLiteral("Database.Ini")));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(ini.readAll());
    QVERIFY(text.contains(QLatin1String("Numeric Pswd Encrypted=")));
    QVERIFY(!text.contains(QLatin1String("gizli")));
    QCOMPARE(kjx.run({QStringLiteral("--help")}, &output), 0);
    QVERIFY(output.contains(QLatin1String("--call")));
}

void TstPhoneProgram::passwordBeginningWithDash_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The fourth argument starts with a dash, which is the case under test. The second row puts
    // "--" first, so an option parser treats everything after it as positional.
    const QStringList database{QStringLiteral("otel"), QStringLiteral("127.0.0.1,1"),
                               QStringLiteral("kjx"), QStringLiteral("-gizli")};
    QTest::newRow("positional") << database;
    QTest::newRow("after --") << QStringList{QStringLiteral("--")} + database;
}

void TstPhoneProgram::passwordBeginningWithDash()
{
    QFETCH(QStringList, arguments);
    Installation kjx;
    QFile ini(kjx.file(QStringLiteral("Database.Ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // Selects the postgresql engine, so the positional arguments are used for a server connection
    // and not for the SQLite file.
    ini.write("[SQL Server Params]\nEngine=postgresql\n");
    ini.close();
    // The arguments reach the connection: the (closed) server port is what
    // stops the start, not the command line.
    QProcess* p = kjx.start(arguments);
    const QString error = waitForError(p, QStringLiteral("KJX Phone: "));
    QVERIFY2(error.contains(QLatin1String("KJX Phone: ")), qPrintable(error));
    // "nknown option" would mean the parser took "-gizli" as an option. The password must also
    // never be echoed in the error.
    QVERIFY2(!error.contains(QLatin1String("nknown option")), qPrintable(error));
    QVERIFY2(!error.contains(QLatin1String("gizli")), qPrintable(error));
}

void TstPhoneProgram::secondStartShowsTheRunningProgram()
{
    Installation kjx;
    QProcess* first = kjx.start({});
    // Ready once its simulated line takes requests.
    QTRY_VERIFY_WITH_TIMEOUT(kjx.run({QStringLiteral("--hangup")}) == 0, 60000);

    QString output;
    QProcess second;
    second.setProcessEnvironment(kjx.environment(true));
    second.start(program(), {});
    // The second start must hand over to the first and exit 0 by itself; if it kept running, the
    // 30-second wait would fail.
    QVERIFY(second.waitForFinished(30000));
    QCOMPARE(second.exitCode(), 0);
    output = QString::fromUtf8(second.readAllStandardOutput());
    QVERIFY2(output.contains(QLatin1String("OK window shown")), qPrintable(output));

    // The first program still takes the calls.
    QCOMPARE(first->state(), QProcess::Running);
    QCOMPARE(kjx.run({QStringLiteral("--call"), QStringLiteral("905321112233")}, &output), 0);
    const QString db = kjx.file(QStringLiteral("DB/ORVANIX.db"));
    // Stored numbers are checked without the leading 90 of the dialled 905321112233, which is how
    // the test expects TAPILOG to hold them.
    QTRY_VERIFY_WITH_TIMEOUT(
        cell(db, QStringLiteral("SELECT COUNT(*) FROM TAPILOG WHERE ARAYANNO='5321112233'"))
                .toInt() > 0,
        20000);
}

void TstPhoneProgram::unusableDatabaseStopsTheStart_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("finding");
    // Each row pairs a way of damaging the database with the text the start error must contain.
    QTest::newRow("empty file") << "empty"
                                << "has no table CONFIG, MISAFIR";
    QTest::newRow("cut short") << "truncate"
                               << "is damaged";
    QTest::newRow("not a database") << "text"
                                    << "is damaged";
    QTest::newRow("no guests") << "drop"
                               << "has no table MISAFIR";
}

void TstPhoneProgram::unusableDatabaseStopsTheStart()
{
    QFETCH(QString, damage);
    QFETCH(QString, finding);
    Installation kjx;
    // The first start (here from a shell) lays down the demo database.
    QCOMPARE(kjx.run({QStringLiteral("--store-password")}, nullptr, "\n"), 0);
    const QString db = kjx.file(QStringLiteral("DB/ORVANIX.db"));
    QVERIFY(QFileInfo(db).size() > 0);
    QFile file(db);
    if (damage == QLatin1String("drop")) {
        const QString name = QUuid::createUuid().toString(QUuid::Id128);
        {
            QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            c.setDatabaseName(db);
            QVERIFY(c.open());
            QVERIFY(QSqlQuery(c).exec(QStringLiteral("DROP TABLE MISAFIR")));
        }
        QSqlDatabase::removeDatabase(name);
    } else if (damage == QLatin1String("text")) {
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Replaces the database with 11000 bytes of text, 11 bytes repeated 1000 times, so the
        // file is not empty but is not SQLite either.
        file.write(QByteArray("guest list\n").repeated(1000));
        file.close();
    } else {
        // "empty" truncates to 0 bytes; "truncate" keeps the first third, for example 30720 bytes
        // of a 92160-byte file.
        QVERIFY(file.resize(damage == QLatin1String("empty") ? 0 : file.size() / 3));
    }

    QProcess* p = kjx.start({});
    const QString error = waitForError(p, QStringLiteral("KJX Phone: "));
    QVERIFY2(error.contains(QLatin1String("KJX Phone: ")), qPrintable(error));
    QVERIFY2(error.contains(db) && error.contains(finding), qPrintable(error));
    QVERIFY2(error.contains(QLatin1String("Database.Ini")), qPrintable(error));
    // The error must be reported exactly once, and it must name the file, the finding and
    // Database.Ini.
    QCOMPARE(error.count(QLatin1String("KJX Phone: ")), 1);
}

void TstPhoneProgram::waitingCallsSurviveTheEnd_data()
{
    QTest::addColumn<bool>("killed");
    QTest::newRow("killed (SIGKILL)") << true;
    QTest::newRow("stopped (SIGTERM) while calls wait") << false;
}

void TstPhoneProgram::waitingCallsSurviveTheEnd()
{
    QFETCH(bool, killed);
    Installation kjx;
    QProcess* first = kjx.start({});
    QTRY_VERIFY_WITH_TIMEOUT(kjx.run({QStringLiteral("--hangup")}) == 0, 60000);
    const QString db = kjx.file(QStringLiteral("DB/ORVANIX.db"));
    const QString journal = kjx.file(QStringLiteral("Actions/CallJournal.txt"));
    // Once a call is stored the program is past its start.
    QCOMPARE(kjx.run({QStringLiteral("--call"), QStringLiteral("5550000000")}), 0);
    // Waiting for this row ensures the program is past its start before the lock is taken.
    QTRY_COMPARE_WITH_TIMEOUT(rowsOf(db, QStringLiteral("5550000000")), 1, 30000);

    // Another program of the hotel holds the desktop file's write lock.
    const QString lockName = QUuid::createUuid().toString(QUuid::Id128);
    // Removes the lock connection even when a check fails early and the test returns.
    const auto dropLock = qScopeGuard([&] { QSqlDatabase::removeDatabase(lockName); });
    {
        QSqlDatabase lock = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), lockName);
        lock.setDatabaseName(db);
        QVERIFY(lock.open());
        // BEGIN IMMEDIATE takes SQLite's write lock. The connection stays open after the handle
        // goes out of scope, so the lock holds until the later ROLLBACK.
        QVERIFY(QSqlQuery(lock).exec(QStringLiteral("BEGIN IMMEDIATE")));
    }
    const QStringList numbers{QStringLiteral("5550000001"), QStringLiteral("5550000002"),
                              QStringLiteral("5550000003")};
    // After each call, the number of waiting journal entries must reach i + 1; for example, 2
    // after the second call. In the SIGTERM row the last call is not waited on, so the stop may
    // come while that call is still in the line.
    for (int i = 0; i < numbers.size(); ++i) {
        QString answer;
        QCOMPARE(kjx.run({QStringLiteral("--call"), numbers[i]}, &answer), 0);
        // Stopped at once after the last call, that one still waits in
        // the line.
        if (killed || i + 1 < numbers.size())
            QTRY_COMPARE_WITH_TIMEOUT(journalCount(journal).calls - journalCount(journal).done,
                                      i + 1, 30000);
    }
    if (killed) {
        first->kill();
        QVERIFY(first->waitForFinished(10000));
    } else {
        // A normal stop must still exit normally with code 0, even with calls unstored.
        first->terminate();
        QVERIFY(first->waitForFinished(30000));
        QCOMPARE(first->exitStatus(), QProcess::NormalExit);
        QCOMPARE(first->exitCode(), 0);
    }
    // Every call of the lock is in the journal, none marked stored.
    QCOMPARE(journalCount(journal).calls - journalCount(journal).done, int(numbers.size()));
    {
        QSqlDatabase lock = QSqlDatabase::database(lockName);
        // Releases the write lock, so the next start can store the waiting calls.
        QSqlQuery(lock).exec(QStringLiteral("ROLLBACK"));
        lock.close();
    }
    for (const QString& number : numbers)
        QCOMPARE(rowsOf(db, number), 0);

    // The next start stores them, each once, in the order they came.
    kjx.start({});
    // The restart replays the journal. The last waiting number appearing in the table shows the
    // replay reached it.
    QTRY_VERIFY_WITH_TIMEOUT(rowsOf(db, numbers.last()) > 0, 60000);
    // A fresh call after the replay must be stored as usual, exactly once.
    QCOMPARE(kjx.run({QStringLiteral("--call"), QStringLiteral("5550000009")}), 0);
    QTRY_COMPARE_WITH_TIMEOUT(rowsOf(db, QStringLiteral("5550000009")), 1, 30000);
    QStringList order;
    for (const QString& number : numbers) {
        QCOMPARE(rowsOf(db, number), 1);
        order << cell(db, QStringLiteral("SELECT ID FROM TAPILOG WHERE ARAYANNO='%1'").arg(number));
    }
    // Row IDs rising in the order of `numbers` show the replay kept the order the calls came in.
    QVERIFY(order[0].toInt() < order[1].toInt() && order[1].toInt() < order[2].toInt());
    const JournalCount after = journalCount(journal);
    // Every CALL now has a DONE, so nothing is left waiting for a later start.
    QCOMPARE(after.calls, after.done);
}

void TstPhoneProgram::snapshotOfAForm_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("says");
    // `says` is a regular expression matched against the output; an empty one matches any output.
    // The login rows use alternatives so they pass in either language.
    QTest::newRow("phone window") << "FMain"
                                  << ""
                                  << "" << true << "";
    QTest::newRow("guest list by its form name") << "FMisafir"
                                                 << ""
                                                 << "" << true << "";
    QTest::newRow("call list") << "FTapiLog"
                               << "S"
                               << "" << true << "";
    QTest::newRow("form registry by its class") << "TFFormList"
                                                << ""
                                                << "" << true << "";
    QTest::newRow("unknown form") << "TFYokBoyle"
                                  << ""
                                  << "" << false << "TFYokBoyle";
    // The login speaks the system's language.
    QTest::newRow("wrong password")
        << "FMisafir"
        << ""
        << "yanlis" << false << "Kullanıcı Şifresi Hatalı|Wrong User Password";
    QTest::newRow("unknown user") << "FMisafir"
                                  << "YOK"
                                  << "" << false << "Kullanıcı Kodu Hatalı|Wrong User Code";
    QTest::newRow("no right to the form") << "FMisafir"
                                          << "K0"
                                          << "" << false << "Formu Açma Yetkiniz Yok";
    QTest::newRow("no right to the class") << "TFFormList"
                                           << "K0"
                                           << "" << false << "Yetkisi Yok";
}

// A picture of a form from a shell: the form as the user would see it, or
// the reason it cannot be opened and a failing status.
void TstPhoneProgram::snapshotOfAForm()
{
    QFETCH(QString, form);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, taken);
    QFETCH(QString, says);
    Installation kjx;
    QString output;
    // The program folder and its demo database; on a fresh one the first
    // login makes the user S.
    QCOMPARE(kjx.run({QStringLiteral("--store-password")}, &output, "\n"), 0);
    if (user == QLatin1String("K0")) {
        // S, and a user with no rights.
        const QString name = QUuid::createUuid().toString(QUuid::Id128);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(kjx.file(QStringLiteral("DB/ORVANIX.db")));
            QVERIFY(db.open());
            QSqlQuery q(db);
            // Adds S with YETKISI 7 and K0 with YETKISI 0, so K0 can log in but lacks the right to
            // open these forms.
            QVERIFY(q.exec(QStringLiteral("INSERT INTO [USER] (KODU,ADI,YETKISI) VALUES "
                                          "('S','Supervisor',7), ('K0','Kısıtlı',0)")));
        }
        QSqlDatabase::removeDatabase(name);
    }
    QStringList arguments{QStringLiteral("--snapshot"), form, QStringLiteral("--out"),
                          kjx.file(QStringLiteral("form.png"))};
    if (!user.isEmpty())
        arguments << QStringLiteral("--user") << user;
    QProcessEnvironment env;
    // KJX_PASSWORD is set for every row, empty except in the wrong-password row. It reaches the
    // program only through run()'s extra environment.
    env.insert(QStringLiteral("KJX_PASSWORD"), password);
    const int rc = kjx.run(arguments, &output, QByteArray(), env);
    QVERIFY2(output.contains(QRegularExpression(says)), qPrintable(output));
    if (!taken) {
        QVERIFY2(rc != 0, qPrintable(output));
        // A refused snapshot must leave no picture behind, not even an empty file.
        QVERIFY(!QFile::exists(kjx.file(QStringLiteral("form.png"))));
        return;
    }
    QVERIFY2(rc == 0, qPrintable(output));
    const QImage picture(kjx.file(QStringLiteral("form.png")));
    QVERIFY(!picture.isNull());
    QVERIFY(picture.width() >= 300 && picture.height() >= 200);
    // Not one flat colour: the form was painted.
    QSet<QRgb> colours;
    // Samples every seventh pixel in each direction; a 300 by 200 picture gives 43 by 29, that is
    // 1247, sample points.
    for (int y = 0; y < picture.height(); y += 7)
        for (int x = 0; x < picture.width(); x += 7)
            colours.insert(picture.pixel(x, y));
    // More than three distinct colours among the samples is taken as proof that the form's
    // controls were painted, not just a plain background.
    QVERIFY(colours.size() > 3);
}

QTEST_MAIN(TstPhoneProgram)
#include "tst_phoneprogram.moc"
