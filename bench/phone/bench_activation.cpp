// Time the window spends in one activation (it reads the phone settings and
// closes and reopens the line on the saved device), on the simulated line and
// on a SIP line, as when the operator switches back to the phone with Alt+Tab.
//   bench_activation [activations]   (default 30)

#include "DataFixture.h"
#include "KjxError.h"
#include "ScriptedUi.h"
#include "SettingsStore.h"
#include "SippRunner.h"
#include "TDDSet.h"
#include "TFMain.h"
#include "TelephoneLine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

namespace {

struct Figures
{
    double median = 0;
    double worst = 0;
};

Figures measure(const LineConfig& line, int activations)
{
    TFMain w;
    w.TAPI->configure(line);
    w.FormCreate(w.TAPI->deviceList());
    WriteMachineSetting(QStringLiteral("Tapi"), QStringLiteral("Device Id"), QStringLiteral("1"));
    // No call-centre service here: the first activation's status check fails at once.
    WriteSetting(QStringLiteral("Tapi"), QStringLiteral("State URL"),
                 QStringLiteral("http://127.0.0.1:1/"));
    try {
        w.FormActivate();
    } catch (const KjxError&) {
    }
    QList<double> ms;
    for (int i = 0; i < activations; ++i) {
        QElapsedTimer t;
        t.start();
        w.FormActivate();
        ms << t.nsecsElapsed() / 1e6;
        // What the event loop does before the next activation (a deferred close).
        t.start();
        QCoreApplication::processEvents();
        ms.last() += t.nsecsElapsed() / 1e6;
    }
    std::sort(ms.begin(), ms.end());
    return {ms.value(ms.size() / 2), ms.value(ms.size() - 1)};
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int activations = std::max(1, app.arguments().value(1, QStringLiteral("30")).toInt());
    DataFixture fx(SqlEngine::SQLite, true);
    if (!fx.ok()) {
        fprintf(stderr, "%s\n", qPrintable(fx.error()));
        return 1;
    }
    ScriptedUi ui;
    fx.startSharedModule();

    const LineConfig sim;
    LineConfig sip;
    sip.simEnabled = false;
    sip.sipBindings = {QStringLiteral("sip:4060@127.0.0.1:%1").arg(SippRunner::freePort())};
    printf("%-12s %12s %12s\n", "line", "median ms", "worst ms");
    for (const auto& [name, line] : {std::pair{"simulated", sim}, std::pair{"SIP", sip}}) {
        const Figures f = measure(line, activations);
        printf("%-12s %12.2f %12.2f\n", name, f.median, f.worst);
        fflush(stdout);
    }
    return 0;
}
