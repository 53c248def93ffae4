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
    QElapsedTimer t;
    t.start();
    for (int e = 0; e < kEntriesPerCall; ++e)
        WriteActionLog(QStringLiteral("CallCenter.txt"), QStringLiteral("5321112233"));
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
           "rewriting: median call |\n|---|---|---|---|\n");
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
        printf("| %d | %.2f ms | %.3f ms | %.2f ms |\n", lines, first, median(appended),
               median(rewritten));
    }
    return 0;
}
