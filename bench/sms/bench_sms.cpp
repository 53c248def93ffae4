// A bulk SMS send from the form to a stand-in gateway on 127.0.0.1: sends
// per second over the whole run, and the time per send of the first and the
// last hundred numbers (the action file grows by one entry per send; the
// cost of a send should not grow with it).
//
//   bench_sms [numbers]   (default 1000)
//
// Runs on a desktop database of its own; needs no server.
#include "DataFixture.h"
#include "ScriptedUi.h"
#include "SettingsStore.h"
#include "SmallRoutines.h"
#include "SmsGateway.h"
#include "TFSDM.h"
#include "TFSendSMS.h"
#include "TestHttpServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <cstdio>

namespace {

double medianMs(QList<qint64> ns)
{
    std::sort(ns.begin(), ns.end());
    return ns.isEmpty() ? 0 : ns[ns.size() / 2] / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
    ScriptedUi ui;
    DataFixture fixture(SqlEngine::SQLite);
    if (!fixture.ok() || !fixture.startSharedModule()) {
        std::fprintf(stderr, "%s\n", qPrintable(fixture.error()));
        return 1;
    }
    TestHttpServer gateway;
    if (!gateway.start())
        return 1;
    WriteSetting(QStringLiteral("SMS"), QStringLiteral("SMS Sunucu Adresi"), gateway.baseUrl());
    StoreSmsPassword(QStringLiteral("gizli"));
    QElapsedTimer clock;
    QList<qint64> arrivals;
    gateway.setResponder([&](const TestHttpServer::Request& r) {
        if (!r.body.startsWith("<MainReportRoot>"))
            arrivals << clock.nsecsElapsed();
        return TestHttpServer::Reply{200, r.body.startsWith("<MainReportRoot>")
                                              ? QByteArray("100000\nOTEL\n")
                                              : QByteArray("ID")};
    });
    EditorLauncher() = [](const QString&, const QStringList&) { return true; };

    QStringList numbers;
    for (int i = 0; i < count; ++i)
        numbers << QStringLiteral("0532%1").arg(i, 7, 10, QLatin1Char('0'));
    TFSendSMS form(numbers);
    form.memMsg->setPlainText(QStringLiteral("Sayın misafirimiz, otelimize hoş geldiniz."));
    ui.formAnswers.enqueue(true);
    clock.start();
    form.BitBtn1->click();
    const qint64 total = clock.nsecsElapsed();
    if (arrivals.size() != count) {
        std::fprintf(stderr, "the gateway received %d of %d sends\n", int(arrivals.size()), count);
        return 1;
    }
    QList<qint64> gaps;
    for (int i = 1; i < arrivals.size(); ++i)
        gaps << arrivals[i] - arrivals[i - 1];
    const int window = std::min<int>(100, int(gaps.size()));
    std::printf("bulk send of %d numbers: %.1f s, %.0f sends/s\n", count, total / 1e9,
                count / (total / 1e9));
    std::printf("median per send: first %d %.2f ms, last %d %.2f ms\n", window,
                medianMs(gaps.mid(0, window)), window, medianMs(gaps.mid(gaps.size() - window)));
    return 0;
}
