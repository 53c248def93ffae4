// Cost of the action-log entries of one incoming call (four entries) as the
// action file grows: appended under the file's lock against rewritten whole.

#include "IniFile.h"
#include "Logs.h"
#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kEntriesPerCall = 4;

void fillActionFile(const QString& path, int lines)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QByteArray text = "[Liste]\r\n";
    for (int i = 0; i < lines; ++i) {
        text += QStringLiteral("%1.03.2026 %2:%3:%4 (%5)=53200%6\r\n")
                    .arg(1 + i / 86400 % 28, 2, 10, QLatin1Char('0'))
                    .arg(i / 3600 % 24, 2, 10, QLatin1Char('0'))
                    .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                    .arg(i % 60, 2, 10, QLatin1Char('0'))
                    .arg(10 + i % 89)
                    .arg(i, 5, 10, QLatin1Char('0'))
                    .toUtf8();
        if (text.size() > (1 << 20)) {
            f.write(text);
            text.clear();
        }
    }
    f.write(text);
}

double callMs()
{
    // Entries through the program's clock.
    QElapsedTimer t;
    t.start();
    for (int e = 0; e < kEntriesPerCall; ++e)
        WriteActionLog(QStringLiteral("CallCenter.txt"), QStringLiteral("5321112233"));
    return double(t.nsecsElapsed()) / 1e6;
}

// The floor: four entries appended as bare as the file's rules allow
// (the lock file taken, the line appended, both closed), to a file of its
// own in the same folder.
double floorMs(const QString& folder)
{
    const QByteArray lockName = QFile::encodeName(folder + QStringLiteral(".Floor.txt.lock"));
    const QByteArray fileName = QFile::encodeName(folder + QStringLiteral("Floor.txt"));
    const QByteArray line = "14.12.2026 23:00:00 (42)=5321112233\r\n";
    QElapsedTimer t;
    t.start();
    for (int e = 0; e < kEntriesPerCall; ++e) {
        const int lock = ::open(lockName.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        ::flock(lock, LOCK_EX);
        const int fd =
            ::open(fileName.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        if (::write(fd, line.constData(), size_t(line.size())) < 0)
            std::perror("write");
        ::close(fd);
        ::close(lock);
    }
    return double(t.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    printf("| lines in the file | appending: first call of a process | appending: median call | "
           "rewriting: median call | one call a second: median call | four locked appends "
           "(floor) | one call a second / floor |\n|---|---|---|---|---|---|---|\n");
    for (int lines : {0, 10000, 100000}) {
        QTemporaryDir dir;
        ProgramFolder::setPath(dir.path());
        const QString path =
            ProgramFolder::folder(QStringLiteral("Actions")) + QStringLiteral("CallCenter.txt");
        fillActionFile(path, lines);
        IniFile::setAppending(true);
        const double first = callMs();
        std::vector<double> appended;
        for (int call = 0; call < 200; ++call)
            appended.push_back(callMs());
        IniFile::setAppending(false);
        std::vector<double> rewritten;
        for (int call = 0; call < (lines >= 100000 ? 5 : 25); ++call)
            rewritten.push_back(callMs());
        // A desk's calls come seconds apart, so its entries never search
        // the second's keys for a free one, as the calls above (all in the
        // same few seconds) do: the clock moves one second per call here.
        IniFile::setAppending(true);
        qint64 second = 0;
        Logging().now = [&second] { return LocalClockNow().addSecs(second); };
        std::vector<double> desk;
        for (int call = 0; call < 200; ++call, ++second)
            desk.push_back(callMs());
        Logging().now = [] { return LocalClockNow(); };
        const QString folder = ProgramFolder::folder(QStringLiteral("Actions"));
        std::vector<double> floor;
        for (int call = 0; call < 200; ++call)
            floor.push_back(floorMs(folder));
        printf("| %d | %.2f ms | %.3f ms | %.2f ms | %.3f ms | %.3f ms | %.1f |\n", lines, first,
               median(appended), median(rewritten), median(desk), median(floor),
               median(desk) / median(floor));
    }
    return 0;
}
