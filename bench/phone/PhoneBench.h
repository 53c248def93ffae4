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

// Median time from the line's call event to the stored TAPILOG row and the
// filled guest card, over `calls` calls from guests spread over the first
// `guests` generated ones. `first` shifts the guests called, so that
// warm-up calls do not pick the measured ones.
inline double ScreenPopMs(TFMain& w, int guests, int calls, int first = 0)
{
    QList<double> ms;
    for (int i = first; i < first + calls; ++i) {
        const int before = w.CurrentCallLogID;
        QElapsedTimer t;
        t.start();
        w.TAPI->simProvider()->offerCall(QStringLiteral("90") + GuestNumber((i * 7919) % guests));
        while (w.CurrentCallLogID == before || !w.TMISAFIR->active()) {
            // A call that never pops would stall the run: report it instead.
            if (t.elapsed() > 60000)
                return -1;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        ms << t.nsecsElapsed() / 1e6;
        w.TAPI->simProvider()->hangup();
        QCoreApplication::processEvents();
    }
    return MedianMs(ms);
}
