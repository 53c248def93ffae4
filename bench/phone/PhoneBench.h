#pragma once

// What the phone benchmarks share: a window on the simulated line and the
// screen pop timed per call.

#include "GuestGenerator.h"
#include "SimLineProvider.h"
#include "TDDSet.h"
#include "TFMain.h"
#include "TelephoneLine.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

inline double MedianMs(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

// The window listening on the simulated line's first device.
inline void OpenSimulatedLine(TFMain& w)
{
    w.TAPI->configure(LineConfig{});
    w.FormCreate(w.TAPI->deviceList());
    w.cbbDevice->setCurrentIndex(1);
    w.cbbDeviceChange();
}

// Median time from the line's call event to the stored TAPILOG row and, for
// a caller who is a guest, the filled guest card, over calls from
// `numbers`; -1 when a call never pops.
inline double PopMs(TFMain& w, const QStringList& numbers, bool guests)
{
    QList<double> ms;
    // Wakes the wait below when a call never pops, which is then reported
    // instead of stalling the run.
    QTimer guard;
    guard.setInterval(60000);
    for (const QString& number : numbers) {
        const int before = w.CurrentCallLogID;
        QElapsedTimer t;
        t.start();
        guard.start();
        w.TAPI->simProvider()->offerCall(number);
        while (w.CurrentCallLogID == before || w.TMISAFIR->active() != guests) {
            if (t.elapsed() > 60000)
                return -1;
            // Waits for the line's next event as the program's event loop
            // does: a loop spinning here would use up the process's share
            // of a loaded machine and be preempted inside the pop.
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
        ms << t.nsecsElapsed() / 1e6;
        w.TAPI->simProvider()->hangup();
        QCoreApplication::processEvents();
    }
    return MedianMs(ms);
}

// The screen pop over `calls` calls from guests spread over the first
// `guests` generated ones. `first` shifts the guests called, so that
// warm-up calls do not pick the measured ones.
inline double ScreenPopMs(TFMain& w, int guests, int calls, int first = 0)
{
    QStringList numbers;
    for (int i = first; i < first + calls; ++i)
        numbers << QStringLiteral("90") + GuestNumber((i * 7919) % guests);
    return PopMs(w, numbers, true);
}
