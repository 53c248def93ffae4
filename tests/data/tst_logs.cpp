#include "IniFile.h"
#include "Logs.h"
#include "ProgramFolder.h"
#include "ScriptedUi.h"
#include "SettingsStore.h"
#include "WorkerCopies.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int kWriters = 4;
constexpr int kEntries = 60;

// One of several processes appending to the same INI file at once.
int iniWriter(char** argv)
{
    const QString path = QString::fromLocal8Bit(argv[2]);
    const QString id = QString::fromLatin1(argv[3]);
    IniFile ini(path);
    for (int i = 0; i < kEntries; ++i) {
        if (!ini.setValue(QStringLiteral("Liste"), id + QStringLiteral(" %1").arg(i),
                          QStringLiteral("değer %1").arg(i)))
            return 3;
    }
    return 0;
}

} // namespace

class TstLogs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void actionFileName_data();
    void actionFileName();
    void errorLogEntry();
    void errorLogRotatesWhenUnwritable();
    void reportErrorSwitches();
    void statementRedaction_data();
    void statementRedaction();
    void concurrentIniWritersLoseNothing();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TstLogs::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    ProgramFolder::setPath(m_dir->path());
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
    QCOMPARE(ini.keys(QStringLiteral("Liste")).size(), kWriters * kEntries);
    QCOMPARE(ini.value(QStringLiteral("Liste"), QStringLiteral("w3 59")),
             QStringLiteral("değer 59"));
}

int main(int argc, char** argv)
{
    if (argc >= 4 && qstrcmp(argv[1], "--ini-writer") == 0)
        return iniWriter(argv);
    QCoreApplication app(argc, argv);
    TstLogs t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_logs.moc"
