#include "IniFile.h"
#include "Logs.h"
#include "ProgramFolder.h"
#include "ScriptedUi.h"
#include "SettingsStore.h"
#include "WorkerCopies.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr int kWriters = 4;
constexpr int kEntries = 60;

QString writerSection(int entry)
{
    return entry % 3 == 0 ? QStringLiteral("Ayarlar") : QStringLiteral("Liste");
}

// One of several processes writing the same INI file at once, into two
// sections; each checks at once that its entry reads back.
int iniWriter(char** argv)
{
    const QString path = QString::fromLocal8Bit(argv[2]);
    const QString id = QString::fromLatin1(argv[3]);
    IniFile ini(path);
    for (int i = 0; i < kEntries; ++i) {
        const QString key = id + QStringLiteral(" %1").arg(i);
        const QString value = QStringLiteral("değer %1").arg(i);
        if (!ini.setValue(writerSection(i), key, value))
            return 3;
        if (ini.value(writerSection(i), key) != value)
            return 4;
    }
    return 0;
}

// Writes one key and is killed by the test half-way through the new file.
int killedIniWriter(char** argv)
{
    IniFile::setMidWriteHook([] {
        fputs("mid-write\n", stdout);
        fflush(stdout);
        for (;;)
            pause();
    });
    IniFile(QString::fromLocal8Bit(argv[2]))
        .setValue(QString::fromUtf8(argv[3]), QString::fromUtf8(argv[4]),
                  QStringLiteral("yarım kalan"));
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
    void errorLogEntry();
    void errorLogRotatesWhenUnwritable();
    void reportErrorSwitches();
    void statementRedaction_data();
    void statementRedaction();
    void concurrentIniWritersLoseNothing();
    void killedWriterLeavesOldFile_data();
    void killedWriterLeavesOldFile();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TstLogs::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    ProgramFolder::setPath(m_dir->path());
}

void TstLogs::cleanup()
{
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
    QTest::newRow("no way out of the folder") << "../../etc/passwd"
                                              << "......etc.passwd";
}

void TstLogs::actionFileName()
{
    QFETCH(QString, given);
    QFETCH(QString, written);
    WriteActionLog(given, QStringLiteral("5321112233"));
    const QString path = ProgramFolder::path() + QStringLiteral("Actions/") + written;
    QVERIFY2(QFile::exists(path), qPrintable(path));
    IniFile ini(path);
    const QStringList keys = ini.keys(QStringLiteral("Liste"));
    QCOMPARE(keys.size(), 1);
    // "<date> <time> (NN)" with NN from 10 to 98.
    const QRegularExpression shape(QStringLiteral("^.+ \\d\\d:\\d\\d:\\d\\d \\((\\d\\d)\\)$"));
    const auto m = shape.match(keys[0]);
    QVERIFY2(m.hasMatch(), qPrintable(keys[0]));
    QVERIFY(m.captured(1).toInt() >= 10 && m.captured(1).toInt() <= 98);
    QCOMPARE(ini.value(QStringLiteral("Liste"), keys[0]), QStringLiteral("5321112233"));
}

void TstLogs::actionEntriesOfOneSecondAllKept()
{
    // A burst of 200 calls, four entries each, all within one second.
    const QDateTime second(QDate(2026, 3, 14), QTime(10, 15, 30));
    Logging().now = [&] { return second; };
    constexpr int kCalls = 200;
    for (int call = 0; call < kCalls; ++call)
        for (int entry = 0; entry < 4; ++entry)
            WriteActionLog(
                QStringLiteral("CallCenter.txt"),
                QStringLiteral("53200%1 %2").arg(call, 5, 10, QLatin1Char('0')).arg(entry));
    IniFile ini(ProgramFolder::path() + QStringLiteral("Actions/CallCenter.txt"));
    const QString stamp = ShortDateText(second.date()) + QStringLiteral(" 10:15:30 (");
    QSet<QString> values;
    QSet<int> numbers;
    for (const QString& key : ini.keys(QStringLiteral("Liste"))) {
        QVERIFY2(key.startsWith(stamp) && key.endsWith(QLatin1Char(')')), qPrintable(key));
        numbers.insert(key.mid(stamp.size()).chopped(1).toInt());
        values.insert(ini.value(QStringLiteral("Liste"), key));
    }
    QCOMPARE(values.size(), kCalls * 4);
    // Every number of 10..98 first, then the next free ones.
    QSet<int> expected;
    for (int n = 10; n < 10 + kCalls * 4; ++n)
        expected.insert(n);
    QCOMPARE(numbers, expected);
}

void TstLogs::errorLogEntry()
{
    WriteErrorLog(QStringLiteral("satır 1\nsatır 2"));
    IniFile ini(ProgramFolder::path() + QStringLiteral("Errors/ErrorLog.Txt"));
    const QStringList sections = ini.sections();
    QCOMPARE(sections, QStringList{ShortDateText(QDate::currentDate())});
    const QStringList keys = ini.keys(sections[0]);
    QCOMPARE(keys.size(), 1);
    QVERIFY(keys[0].endsWith(QLatin1String(" :")));
    // A message with line breaks stays one entry.
    QCOMPARE(ini.value(sections[0], keys[0]), QStringLiteral("satır 1 satır 2"));
}

void TstLogs::errorLogRotatesWhenUnwritable()
{
    // Something that cannot be written as a file stands where the log goes.
    const QString errors = ProgramFolder::folder(QStringLiteral("Errors"));
    QVERIFY(QDir().mkpath(errors + QStringLiteral("ErrorLog.Txt")));
    WriteErrorLog(QStringLiteral("ilk"));
    QString aside = ShortDateText(QDate::currentDate());
    aside.replace(QLatin1Char('/'), QLatin1Char('.'));
    QVERIFY(QFileInfo::exists(errors + aside + QStringLiteral("ErrorLog.Txt")));
    // The next entry starts a new file.
    WriteErrorLog(QStringLiteral("ikinci"));
    QVERIFY(QFileInfo(errors + QStringLiteral("ErrorLog.Txt")).isFile());
    IniFile ini(errors + QStringLiteral("ErrorLog.Txt"));
    const QString section = ShortDateText(QDate::currentDate());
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
    QTest::newRow("password column") << "UPDATE [USER] SET SIFRESI='gizli''123' WHERE KODU='ADM'"
                                     << "UPDATE [USER] SET SIFRESI='***' WHERE KODU='***'";
    QTest::newRow("insert with values") << "INSERT INTO [USER] (KODU,SIFRESI) VALUES ('A','p4ss')"
                                        << "INSERT INTO [USER] (KODU,SIFRESI) VALUES ('***','***')";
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
    QDir().mkpath(QFileInfo(path).absolutePath());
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
    QCOMPARE(ini.keys(QStringLiteral("Liste")).size() + ini.keys(QStringLiteral("Ayarlar")).size(),
             kWriters * kEntries);
}

void TstLogs::killedWriterLeavesOldFile_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::newRow("changed key") << "SQL Server Params"
                                 << "Server Name";
    QTest::newRow("new key") << "SQL Server Params"
                             << "Database Name";
    QTest::newRow("new section") << "Tapi"
                                 << "SIP Hatlari";
}

void TstLogs::killedWriterLeavesOldFile()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    const QString path = ProgramFolder::path() + QStringLiteral("Database.Ini");
    QByteArray original = "[Database]\r\nSQL Server 2000=1\r\n\r\n[SQL Server Params]\r\n"
                          "Server Name=srv\r\nLogin Name=kjx\r\n\r\n[Otel]\r\n";
    for (int i = 0; i < 2000; ++i)
        original += QStringLiteral("Seçenek %1=değer %1\r\n").arg(i).toUtf8();
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(original);
    }
    auto writer = StartWorkerCopy(
        {QStringLiteral("--killed-ini-writer"), path, section.toUtf8(), key.toUtf8()});
    QVERIFY(writer->waitForReadyRead(60000));
    QCOMPARE(writer->readAllStandardOutput(), QByteArray("mid-write\n"));
    writer->kill();
    QVERIFY(writer->waitForFinished(60000));
    QCOMPARE(writer->exitStatus(), QProcess::CrashExit);

    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), original);
    // The dead writer holds nothing: the next write goes through.
    IniFile ini(path);
    QVERIFY(ini.setValue(section, key, QStringLiteral("yeni")));
    QCOMPARE(ini.value(section, key), QStringLiteral("yeni"));
    QCOMPARE(ini.value(QStringLiteral("Otel"), QStringLiteral("Seçenek 1999")),
             QStringLiteral("değer 1999"));
}

int main(int argc, char** argv)
{
    if (argc >= 4 && qstrcmp(argv[1], "--ini-writer") == 0)
        return iniWriter(argv);
    if (argc >= 5 && qstrcmp(argv[1], "--killed-ini-writer") == 0)
        return killedIniWriter(argv);
    QCoreApplication app(argc, argv);
    TstLogs t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_logs.moc"
