/*
 * Tests the logging code and the INI writer it rests on: action-log file names and the bracketed
 * numbers that keep entries of one second apart, error-log entries and the file set aside when the
 * log cannot be written, folders made again after removal, local time across zone changes, date
 * and time texts, statement redaction, and IniFile's append mode checked against a full rewrite.
 * The same binary also serves as its own worker process. main looks at argv[1] for a worker flag
 * and runs one of three writer routines instead of the test suite, so tests can start copies of it
 * that write one file at once or are killed half-way through a write. init gives each test
 * function a fresh temporary program folder. cleanup puts back the append mode and the real clock,
 * which tests swap out through IniFile::setAppending and Logging().now.
 */
#include "IniFile.h"
#include "Logs.h"
#include "ProgramFolder.h"
#include "ScriptedUi.h"
#include "SettingsStore.h"
#include "TestFiles.h"
#include "WorkerCopies.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

namespace {

// Number of worker copies each concurrency test starts; with kEntries this gives 4 × 60 = 240
// entries in the shared file.
constexpr int kWriters = 4;
// Entries each worker writes; iniWriter's keys run "<id> 0" to "<id> 59".
constexpr int kEntries = 60;

// Every third entry (0, 3, 6, …) goes to "Ayarlar" and the rest to "Liste", so concurrent writers
// interleave two sections: 20 and 40 of a writer's 60 entries.
QString writerSection(int entry)
{
    return entry % 3 == 0 ? QStringLiteral("Ayarlar") : QStringLiteral("Liste");
}

// One of several processes writing the same INI file at once, into two
// sections; each checks at once that its entry reads back.
int iniWriter(char** argv)
{
    // argv[1] is the flag main checked, argv[2] the shared file and argv[3] the writer id that
    // prefixes every key, so keys of different writers never collide.
    const QString path = QString::fromLocal8Bit(argv[2]);
    const QString id = QString::fromLatin1(argv[3]);
    IniFile ini(path);
    for (int i = 0; i < kEntries; ++i) {
        const QString key = id + QStringLiteral(" %1").arg(i);
        const QString value = QStringLiteral("değer %1").arg(i);
        // Exit code 3 marks a failed write and 4 an entry that did not read back; the parent only
        // requires 0.
        if (!ini.setValue(writerSection(i), key, value))
            return 3;
        // Reading at once, through the same IniFile, checks that the entry is there right after it
        // was written while the other copies keep writing.
        if (ini.value(writerSection(i), key) != value)
            return 4;
    }
    return 0;
}

// The one second a burst of entries is written in.
QDateTime burstSecond()
{
    // Handing this function to Logging().now puts every entry of a burst in the same second, so
    // only the bracketed number in the key can keep the entries apart.
    return QDateTime(QDate(2026, 3, 14), QTime(10, 15, 30));
}

// Checks that the action file kept `count` entries of the burst second with
// distinct values, their keys numbered 10..98 first and then on.
void checkBurstKept(const QString& path, int count)
{
    IniFile ini(path);
    // Every key must be this prefix (short date text, the burst time and " (") followed by a
    // number and ")".
    const QString stamp = ShortDateText(burstSecond().date()) + QStringLiteral(" 10:15:30 (");
    QSet<QString> values;
    QSet<int> numbers;
    for (const QString& key : ini.keys(QStringLiteral("Liste"))) {
        QVERIFY2(key.startsWith(stamp) && key.endsWith(QLatin1Char(')')), qPrintable(key));
        // Strips the prefix and the closing ")": a key ending in "10:15:30 (12)" yields 12.
        numbers.insert(key.mid(stamp.size()).chopped(1).toInt());
        values.insert(ini.value(QStringLiteral("Liste"), key));
    }
    // Each writer's values are distinct, so `count` distinct values means no entry overwrote
    // another.
    QCOMPARE(values.size(), count);
    QSet<int> expected;
    for (int n = 10; n < 10 + count; ++n)
        expected.insert(n);
    // The numbers must be exactly 10 to count+9 with no gap: for 800 entries that is 10..809, so
    // numbering carries on past 98.
    QCOMPARE(numbers, expected);
}

// One of several processes writing action entries of one second at once.
int actionWriter(char** argv)
{
    // Worker argv: argv[2] program folder, argv[3] id, argv[4] the signal folder the parent also
    // passed to StartWorkerCopiesTogether. The folder is set first because WriteActionLog writes
    // under it.
    ProgramFolder::setPath(QString::fromLocal8Bit(argv[2]));
    const QString id = QString::fromLatin1(argv[3]);
    Logging().now = burstSecond;
    // All copies block here until the parent's signal, so their bursts overlap.
    WaitForStart(QString::fromLocal8Bit(argv[4]));
    for (int i = 0; i < kEntries; ++i)
        WriteActionLog(QStringLiteral("CallCenter.txt"), id + QStringLiteral(" çağrı %1").arg(i));
    return 0;
}

// Everything a reader sees of a file: sections, their keys in order and the
// values.
QStringList readBack(const QString& path)
{
    // Flattens a file into "[section]" and "key = value" lines, so two files compare equal when
    // they read the same even if their bytes (line endings, order of appending) differ.
    IniFile ini(path);
    QStringList out;
    for (const QString& section : ini.sections()) {
        out << QLatin1Char('[') + section + QLatin1Char(']');
        for (const QString& key : ini.keys(section))
            out << key + QStringLiteral(" = ") + ini.value(section, key);
    }
    return out;
}

// Writes one key and is killed by the test half-way through the new file.
int killedIniWriter(char** argv)
{
    // The hook runs while IniFile is writing the new file. It prints a marker, flushes it so the
    // parent's waitForReadyRead sees it, and then pauses forever so the parent can kill the
    // process at exactly that point.
    IniFile::setMidWriteHook([] {
        fputs("mid-write\n", stdout);
        fflush(stdout);
        for (;;)
            pause();
    });
    // Section and key come from argv[3] and argv[4] as UTF-8, matching the toUtf8 the parent used.
    IniFile(QString::fromLocal8Bit(argv[2]))
        .setValue(QString::fromUtf8(argv[3]), QString::fromUtf8(argv[4]),
                  QStringLiteral("yarım kalan"));
    // Reached only if setValue never calls the hook.
    return 0;
}

} // namespace

class TstLogs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void actionFileName_data();
    void actionFileName();
    void actionEntriesOfOneSecondAllKept();
    void removedFolderIsMadeAgain_data();
    void removedFolderIsMadeAgain();
    void localTimeAcrossZoneChanges_data();
    void localTimeAcrossZoneChanges();
    void dateAndTimeTexts_data();
    void dateAndTimeTexts();
    void errorLogEntry();
    void errorLogRotatesWhenUnwritable();
    void reportErrorSwitches();
    void statementRedaction_data();
    void statementRedaction();
    void concurrentIniWritersLoseNothing();
    void appendedFileReadsAsRewritten_data();
    void appendedFileReadsAsRewritten();
    void appendLeavesEarlierBytesAlone();
    void appendSeesOtherWriters();
    void concurrentActionWritersKeepEveryEntry();
    void killedWriterLeavesOldFile_data();
    void killedWriterLeavesOldFile();

private:
    // Holds the current test function's program folder; replacing it in init destroys the previous
    // QTemporaryDir and with it that folder's files.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TstLogs::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // Every log and INI path below is built from ProgramFolder::path(), so each test function
    // writes into its own empty folder.
    ProgramFolder::setPath(m_dir->path());
}

void TstLogs::cleanup()
{
    // Tests switch appending off and fix the clock; restoring both here keeps later test functions
    // from inheriting them.
    IniFile::setAppending(true);
    Logging().now = [] { return QDateTime::currentDateTime(); };
}

void TstLogs::actionFileName_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("written");
    QTest::newRow("plain") << "CallCenter.txt"
                           << "CallCenter.txt";
    QTest::newRow("date with slashes") << "SQL12/14/2026"
                                       << "SQL12.14.2026";
    // Slashes become dots, so "../../etc/passwd" turns into "......etc.passwd" and the file stays
    // inside Actions.
    QTest::newRow("no way out of the folder") << "../../etc/passwd"
                                              << "......etc.passwd";
}

void TstLogs::actionFileName()
{
    QFETCH(QString, given);
    QFETCH(QString, written);
    WriteActionLog(given, QStringLiteral("5321112233"));
    // path() is used here as already ending in a separator.
    const QString path = ProgramFolder::path() + QStringLiteral("Actions/") + written;
    QVERIFY2(QFile::exists(path), qPrintable(path));
    IniFile ini(path);
    const QStringList keys = ini.keys(QStringLiteral("Liste"));
    QCOMPARE(keys.size(), 1);
    // "<date> <time> (NN)" with NN from 10 to 98.
    const QRegularExpression shape(QStringLiteral("^.+ \\d\\d:\\d\\d:\\d\\d \\((\\d\\d)\\)$"));
    const auto m = shape.match(keys[0]);
    QVERIFY2(m.hasMatch(), qPrintable(keys[0]));
    // The first entry of a second in a new file gets a number between 10 and 98.
    QVERIFY(m.captured(1).toInt() >= 10 && m.captured(1).toInt() <= 98);
    QCOMPARE(ini.value(QStringLiteral("Liste"), keys[0]), QStringLiteral("5321112233"));
}

void TstLogs::actionEntriesOfOneSecondAllKept()
{
    // A burst of 200 calls, four entries each, all within one second.
    Logging().now = burstSecond;
    // 200 calls × 4 entries = 800 entries, all stamped with the same second.
    constexpr int kCalls = 200;
    for (int call = 0; call < kCalls; ++call)
        for (int entry = 0; entry < 4; ++entry)
            WriteActionLog(
                QStringLiteral("CallCenter.txt"),
                QStringLiteral("53200%1 %2").arg(call, 5, 10, QLatin1Char('0')).arg(entry));
    checkBurstKept(ProgramFolder::path() + QStringLiteral("Actions/CallCenter.txt"), kCalls * 4);
}

void TstLogs::removedFolderIsMadeAgain_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("file");
    QTest::newRow("action file") << "Actions"
                                 << "CallCenter.txt";
    QTest::newRow("error log") << "Errors"
                               << "ErrorLog.Txt";
}

void TstLogs::removedFolderIsMadeAgain()
{
    QFETCH(QString, folder);
    QFETCH(QString, file);
    // Picks the action log or the error log by the row's folder, so one body tests both.
    const auto write = [&](const QString& text) {
        if (folder == QLatin1String("Actions"))
            WriteActionLog(file, text);
        else
            WriteErrorLog(text);
    };
    write(QStringLiteral("ilk"));
    const QString path = ProgramFolder::path() + folder + QLatin1Char('/') + file;
    QVERIFY(QFile::exists(path));
    // Someone clears the folder away while the program runs: the process
    // made it once, and the next entry still lands.
    QVERIFY(QDir(ProgramFolder::path() + folder).removeRecursively());
    // This second write must make the folder again itself.
    write(QStringLiteral("ikinci"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // The new file holds only the second entry, so it was started afresh rather than rebuilt from
    // remembered contents.
    QVERIFY2(text.contains(QLatin1String("=ikinci")) && !text.contains(QLatin1String("=ilk")),
             qPrintable(text));
}

void TstLogs::localTimeAcrossZoneChanges_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QDateTime>("utc");
    // Builds a UTC moment; each row tests one second just before or just after a zone change.
    const auto at = [](int y, int mo, int d, int h, int mi, int s) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
    };
    // Central Europe goes forward at 01:00 UTC on the last Sunday of March
    // and back at 01:00 UTC on the last Sunday of October.
    QTest::newRow("before going forward") << "Europe/Berlin" << at(2026, 3, 29, 0, 59, 59);
    QTest::newRow("after going forward") << "Europe/Berlin" << at(2026, 3, 29, 1, 0, 0);
    QTest::newRow("the same minute again") << "Europe/Berlin" << at(2026, 3, 29, 1, 0, 59);
    QTest::newRow("before going back") << "Europe/Berlin" << at(2026, 10, 25, 0, 59, 30);
    QTest::newRow("after going back") << "Europe/Berlin" << at(2026, 10, 25, 1, 0, 30);
    QTest::newRow("a zone without changes") << "Europe/Istanbul" << at(2026, 12, 14, 23, 0, 0);
    // A moment before the epoch gives negative milliseconds to LocalTimeAt.
    QTest::newRow("before 1970") << "Europe/Istanbul" << at(1969, 12, 31, 23, 59, 30);
}

void TstLogs::localTimeAcrossZoneChanges()
{
    QFETCH(QString, zone);
    QFETCH(QDateTime, utc);
    // TZ is saved and restored by the scope guard, which also runs when a failed QCOMPARE returns
    // early.
    const QByteArray before = qgetenv("TZ");
    qputenv("TZ", zone.toLatin1());
    const auto restore = qScopeGuard([&] {
        if (before.isEmpty())
            qunsetenv("TZ");
        else
            qputenv("TZ", before);
    });
    // The expected value is Qt's own local-time conversion under the set TZ; LocalTimeAt must
    // agree on date, time and UTC offset.
    const QDateTime expected =
        QDateTime::fromMSecsSinceEpoch(utc.toMSecsSinceEpoch(), Qt::LocalTime);
    const QDateTime local = LocalTimeAt(utc.toMSecsSinceEpoch());
    QCOMPARE(local.date(), expected.date());
    QCOMPARE(local.time(), expected.time());
    QCOMPARE(local.offsetFromUtc(), expected.offsetFromUtc());
}

void TstLogs::dateAndTimeTexts_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("timeText");
    QTest::newRow("midnight") << QDate(2026, 1, 1) << QTime(0, 0, 0) << "00:00:00";
    // Milliseconds are dropped, not rounded: 13:05:09.999 gives "13:05:09".
    QTest::newRow("afternoon") << QDate(2026, 12, 14) << QTime(13, 5, 9, 999) << "13:05:09";
    QTest::newRow("last second") << QDate(2026, 12, 31) << QTime(23, 59, 59) << "23:59:59";
    // An invalid QTime gives an empty text.
    QTest::newRow("no time") << QDate(2026, 2, 28) << QTime() << "";
}

void TstLogs::dateAndTimeTexts()
{
    QFETCH(QDate, date);
    QFETCH(QTime, time);
    QFETCH(QString, timeText);
    QCOMPARE(TimeText(time), timeText);
    // The day's text is kept, and changes with the day.
    QCOMPARE(ShortDateText(date), QLocale().toString(date, QLocale::ShortFormat));
    // Asking for the next day and then the first day again checks that a kept text is replaced
    // when the day differs.
    QCOMPARE(ShortDateText(date.addDays(1)),
             QLocale().toString(date.addDays(1), QLocale::ShortFormat));
    QCOMPARE(ShortDateText(date), QLocale().toString(date, QLocale::ShortFormat));
}

void TstLogs::errorLogEntry()
{
    // Both entries below get this same second.
    const QDateTime at(QDate(2026, 3, 1), QTime(23, 59, 59));
    Logging().now = [at] { return at; };
    WriteErrorLog(QStringLiteral("satır 1\nsatır 2"));
    // A second error of the same second keeps its own entry.
    WriteErrorLog(QStringLiteral("ikinci"));
    IniFile ini(ProgramFolder::path() + QStringLiteral("Errors/ErrorLog.Txt"));
    const QStringList sections = ini.sections();
    // The error log has one section per day, named by the short date text.
    QCOMPARE(sections, QStringList{ShortDateText(at.date())});
    const QStringList keys = ini.keys(sections[0]);
    QCOMPARE(keys.size(), 2);
    // Entry keys end in " :".
    QVERIFY(keys[0].endsWith(QLatin1String(" :")));
    // A message with line breaks stays one entry.
    QCOMPARE(ini.value(sections[0], keys[0]), QStringLiteral("satır 1 satır 2"));
    QCOMPARE(ini.value(sections[0], keys[1]), QStringLiteral("ikinci"));
}

void TstLogs::errorLogRotatesWhenUnwritable()
{
    // Something that cannot be written as a file stands where the log goes.
    const QString errors = ProgramFolder::folder(QStringLiteral("Errors"));
    // A directory named like the log file makes the log path impossible to open as a file.
    QVERIFY(QDir().mkpath(errors + QStringLiteral("ErrorLog.Txt")));
    const QDateTime at(QDate(2026, 3, 1), QTime(23, 59, 59));
    Logging().now = [at] { return at; };
    WriteErrorLog(QStringLiteral("ilk"));
    // The set-aside name is the short date text with slashes turned into dots, put in front of the
    // file name in the Errors folder.
    QString aside = ShortDateText(at.date());
    aside.replace(QLatin1Char('/'), QLatin1Char('.'));
    QVERIFY(QFileInfo::exists(errors + aside + QStringLiteral("ErrorLog.Txt")));
    // The next entry starts a new file.
    WriteErrorLog(QStringLiteral("ikinci"));
    // The next write makes a regular file at the usual path.
    QVERIFY(QFileInfo(errors + QStringLiteral("ErrorLog.Txt")).isFile());
    IniFile ini(errors + QStringLiteral("ErrorLog.Txt"));
    const QString section = ShortDateText(at.date());
    // value(0) gives an empty key when the section has none, and the comparison then fails.
    QCOMPARE(ini.value(section, ini.keys(section).value(0)), QStringLiteral("ikinci"));
}

void TstLogs::reportErrorSwitches()
{
    // Without the shared data module the switches read their defaults
    // ("1"): shown and filed.
    ScriptedUi ui;
    ReportError(QStringLiteral("hata"));
    QCOMPARE(ui.texts("error"), QStringList{"hata"});
    QVERIFY(QFile::exists(ProgramFolder::path() + QStringLiteral("Errors/ErrorLog.Txt")));
}

void TstLogs::statementRedaction_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("expected");
    // Every quoted literal becomes '***', and the doubled quote inside 'gizli''123' stays part of
    // one literal.
    QTest::newRow("password column") << "UPDATE [USER] SET SIFRESI='gizli''123' WHERE KODU='ADM'"
                                     << "UPDATE [USER] SET SIFRESI='***' WHERE KODU='***'";
    QTest::newRow("insert with values") << "INSERT INTO [USER] (KODU,SIFRESI) VALUES ('A','p4ss')"
                                        << "INSERT INTO [USER] (KODU,SIFRESI) VALUES ('***','***')";
    // With no such column in the statement, literals are left as they are.
    QTest::newRow("no secret") << "SELECT * FROM MISAFIR WHERE AD='Ali'"
                               << "SELECT * FROM MISAFIR WHERE AD='Ali'";
}

void TstLogs::statementRedaction()
{
    QFETCH(QString, statement);
    QFETCH(QString, expected);
    QCOMPARE(RedactStatement(statement), expected);
}

void TstLogs::concurrentIniWritersLoseNothing()
{
    const QString path = ProgramFolder::path() + QStringLiteral("Actions/ortak.txt");
    // The workers write the file directly, so its folder has to exist beforehand.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Starts kWriters copies of this binary with "--ini-writer", the path and an id per index,
    // allowing 60000 ms.
    const auto writers = RunWorkerCopies(
        kWriters,
        [&](int i) {
            return QStringList{QStringLiteral("--ini-writer"), path, QStringLiteral("w%1").arg(i)};
        },
        60000);
    for (const WorkerCopy& w : writers) {
        QVERIFY(w.finished);
        QCOMPARE(w.exitCode, 0);
    }
    IniFile ini(path);
    for (int w = 0; w < kWriters; ++w) {
        for (int i = 0; i < kEntries; ++i) {
            const QString key = QStringLiteral("w%1 %2").arg(w).arg(i);
            QCOMPARE(ini.value(writerSection(i), key), QStringLiteral("değer %1").arg(i));
        }
    }
    // The two sections hold 240 keys in all: nothing lost and nothing doubled.
    QCOMPARE(ini.keys(QStringLiteral("Liste")).size() + ini.keys(QStringLiteral("Ayarlar")).size(),
             kWriters * kEntries);
}

void TstLogs::appendedFileReadsAsRewritten_data()
{
    QTest::addColumn<QByteArray>("start");
    // exists false means no file at all; true writes `start` first, which may be empty.
    QTest::addColumn<bool>("exists");
    // "section|key|value" entries written one after the other.
    QTest::addColumn<QStringList>("entries");
    // "a" and "A" differ only in case, and "Diğer" has a non-ASCII letter; both modes must read
    // them the same way.
    const QStringList usual{"Liste|a|1", "Liste|b|2", "Liste|A|3",
                            "Diğer|c|ç", "Liste|d|4", "Diğer|e|5"};
    QTest::newRow("no file") << QByteArray() << false << usual;
    QTest::newRow("empty file") << QByteArray() << true << usual;
    QTest::newRow("list last, bare line feeds")
        << QByteArray("[Genel]\nA=1\n\n[Liste]\nx=1\n") << true
        << QStringList{"Liste|y|2", "Liste|X|3", "Liste|z|4", "Genel|B|5"};
    QTest::newRow("no final line break") << QByteArray("[Liste]\r\nx=1") << true << usual;
    QTest::newRow("blank lines at the end")
        << QByteArray("[Liste]\r\nx=1\r\n\r\n\r\n") << true << usual;
    QTest::newRow("comment at the end")
        << QByteArray("[Liste]\r\nx=1\r\n; yorum\r\n") << true << usual;
    QTest::newRow("list not last")
        << QByteArray("[Liste]\r\nx=1\r\n[Son]\r\ny=2\r\n") << true << usual;
    // The section appears twice under different case, and entries go to a third spelling.
    QTest::newRow("list twice") << QByteArray("[Liste]\r\nx=1\r\n[Ara]\r\n[liste]\r\ny=2\r\n")
                                << true << QStringList{"Liste|y|3", "Liste|z|4", "LISTE|w|5"};
    // The existing value is bytes that are not UTF-8, written by something other than this
    // program.
    QTest::newRow("windows-1254 file")
        << QByteArray("[Liste]\r\nad=\xDE\xFEk\r\n") << true
        << QStringList{"Liste|b|ascii", "Liste|şehir|İzmir", "Liste|c|son"};
    QTest::newRow("byte order mark")
        << QByteArray("\xEF\xBB\xBF[Liste]\r\nx=1\r\n") << true << usual;
    // A key before any section header, and one entry that goes to the empty section name.
    QTest::newRow("keys without a section")
        << QByteArray("a=1\r\n") << true << QStringList{"Liste|a|2", "Liste|b|3", "|c|4"};
}

void TstLogs::appendedFileReadsAsRewritten()
{
    QFETCH(QByteArray, start);
    QFETCH(bool, exists);
    QFETCH(QStringList, entries);
    const QString appended = ProgramFolder::path() + QStringLiteral("/eklenen.txt");
    const QString rewritten = ProgramFolder::path() + QStringLiteral("/yazilan.txt");
    if (exists) {
        // Both files start from the same bytes; one only ever gets appended to and the other
        // rewritten.
        WriteFileBytes(appended, start);
        WriteFileBytes(rewritten, start);
    }
    for (const QString& e : entries) {
        const QStringList p = e.split(QLatin1Char('|'));
        // setAppending is a global switch, so it is set before each write; cleanup turns it back
        // on.
        IniFile::setAppending(true);
        QVERIFY(IniFile(appended).setValue(p[0], p[1], p[2]));
        IniFile::setAppending(false);
        QVERIFY(IniFile(rewritten).setValue(p[0], p[1], p[2]));
        // Comparing after every entry points at the entry where the two files first read
        // differently.
        QCOMPARE(readBack(appended), readBack(rewritten));
    }
}

void TstLogs::appendLeavesEarlierBytesAlone()
{
    // Written by another tool: bare line feeds, which a rewrite would change.
    const QString path =
        ProgramFolder::folder(QStringLiteral("Actions")) + QStringLiteral("CallCenter.txt");
    // Bare line feeds, which only an untouched prefix keeps.
    const QByteArray before = "[Liste]\n14.03.2026 10:15:30 (11)=5321112233\n";
    WriteFileBytes(path, before);
    WriteActionLog(QStringLiteral("CallCenter.txt"), QStringLiteral("5324445566"));
    WriteActionLog(QStringLiteral("CallCenter.txt"), QStringLiteral("5327778899"));
    const QByteArray after = ReadFileBytes(path);
    QVERIFY2(after.startsWith(before), after.constData());
    // Appended entries end in CRLF even though the earlier lines do not.
    QVERIFY(after.endsWith("=5327778899\r\n"));
    // The earlier key and the two new ones.
    QCOMPARE(IniFile(path).keys(QStringLiteral("Liste")).size(), 3);
}

void TstLogs::appendSeesOtherWriters()
{
    const QString path = ProgramFolder::path() + QStringLiteral("/ortak.txt");
    // The same IniFile object stays in use while the file changes under it.
    IniFile ini(path);
    QVERIFY(ini.setValue(QStringLiteral("Liste"), QStringLiteral("a"), QStringLiteral("1")));
    // Another writer adds a section behind this process's back: the next
    // entry of "Liste" must not land under it.
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::Append));
        f.write("[Yeni]\r\nq=1\r\n");
    }
    QVERIFY(ini.setValue(QStringLiteral("Liste"), QStringLiteral("b"), QStringLiteral("2")));
    QCOMPARE(ini.keys(QStringLiteral("Liste")), (QStringList{"a", "b"}));
    QCOMPARE(ini.keys(QStringLiteral("Yeni")), QStringList{"q"});
    // Another writer puts a whole new file in place, the key included.
    WriteFileBytes(path, "[Yeni]\r\nq=1\r\nc=eski\r\n");
    QVERIFY(ini.setValue(QStringLiteral("Yeni"), QStringLiteral("c"), QStringLiteral("yeni")));
    QCOMPARE(ini.keys(QStringLiteral("Yeni")), (QStringList{"q", "c"}));
    QCOMPARE(ini.value(QStringLiteral("Yeni"), QStringLiteral("c")), QStringLiteral("yeni"));
    // ... or cuts the file short.
    WriteFileBytes(path, "[Yeni]\r\n");
    QVERIFY(ini.setValue(QStringLiteral("Yeni"), QStringLiteral("c"), QStringLiteral("son")));
    QCOMPARE(readBack(path), (QStringList{"[Yeni]", "c = son"}));
}

void TstLogs::concurrentActionWritersKeepEveryEntry()
{
    // The folder's path goes to StartWorkerCopiesTogether and to every worker as its start signal.
    QTemporaryDir signal;
    const auto writers = StartWorkerCopiesTogether(
        kWriters,
        [&](int i) {
            return QStringList{QStringLiteral("--action-writer"), ProgramFolder::path(),
                               QStringLiteral("w%1").arg(i), signal.path()};
        },
        signal.path(), 60000);
    for (const auto& w : writers) {
        QVERIFY(w->waitForFinished(60000));
        QCOMPARE(w->exitCode(), 0);
    }
    const QString path = ProgramFolder::path() + QStringLiteral("/Actions/CallCenter.txt");
    IniFile ini(path);
    // All 240 entries of the shared second are kept, numbered 10..249.
    checkBurstKept(path, kWriters * kEntries);
    // The same entries written in the same order by rewriting read the same.
    IniFile::setAppending(false);
    const QString replay = ProgramFolder::path() + QStringLiteral("/replay.txt");
    for (const QString& key : ini.keys(QStringLiteral("Liste")))
        QVERIFY(IniFile(replay).setValue(QStringLiteral("Liste"), key,
                                         ini.value(QStringLiteral("Liste"), key)));
    QCOMPARE(readBack(path), readBack(replay));
}

void TstLogs::killedWriterLeavesOldFile_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    // Rows change a key in a middle section, add a new key there, and change one in the long last
    // section.
    QTest::newRow("changed key") << "SQL Server Params"
                                 << "Server Name";
    QTest::newRow("new key") << "SQL Server Params"
                             << "Database Name";
    QTest::newRow("changed key of the last section") << "Otel"
                                                     << "Seçenek 5";
}

void TstLogs::killedWriterLeavesOldFile()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    const QString path = ProgramFolder::path() + QStringLiteral("Database.Ini");
    QByteArray original = "[Database]\r\nSQL Server 2000=1\r\n\r\n[SQL Server Params]\r\n"
                          "Server Name=srv\r\nLogin Name=kjx\r\n\r\n[Otel]\r\n";
    // 2000 lines go into the last section, the one row three writes to.
    for (int i = 0; i < 2000; ++i)
        original += QStringLiteral("Seçenek %1=değer %1\r\n").arg(i).toUtf8();
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(original);
    }
    auto writer = StartWorkerCopy(
        {QStringLiteral("--killed-ini-writer"), path, section.toUtf8(), key.toUtf8()});
    // Waits for the hook's marker, so the kill lands while the new file is being written.
    QVERIFY(writer->waitForReadyRead(60000));
    QCOMPARE(writer->readAllStandardOutput(), QByteArray("mid-write\n"));
    writer->kill();
    QVERIFY(writer->waitForFinished(60000));
    // A killed process reports CrashExit.
    QCOMPARE(writer->exitStatus(), QProcess::CrashExit);

    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The file is byte for byte the original: the half-written new file never took its place.
    QCOMPARE(f.readAll(), original);
    // The dead writer holds nothing: the next write goes through.
    IniFile ini(path);
    // This write goes through, so the killed writer left nothing that blocks it.
    QVERIFY(ini.setValue(section, key, QStringLiteral("yeni")));
    QCOMPARE(ini.value(section, key), QStringLiteral("yeni"));
    QCOMPARE(ini.value(QStringLiteral("Otel"), QStringLiteral("Seçenek 1999")),
             QStringLiteral("değer 1999"));
}

int main(int argc, char** argv)
{
    // Each worker mode needs as many arguments as it reads: --ini-writer up to argv[3], the other
    // two up to argv[4].
    if (argc >= 4 && qstrcmp(argv[1], "--ini-writer") == 0)
        return iniWriter(argv);
    if (argc >= 5 && qstrcmp(argv[1], "--action-writer") == 0)
        return actionWriter(argv);
    if (argc >= 5 && qstrcmp(argv[1], "--killed-ini-writer") == 0)
        return killedIniWriter(argv);
    // Worker modes return before this, so only the test run makes a QCoreApplication and runs the
    // slots.
    QCoreApplication app(argc, argv);
    TstLogs t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_logs.moc"
