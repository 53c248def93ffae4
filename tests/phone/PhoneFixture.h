#pragma once

// The phone window of the end-to-end tests, on a database of its own.

#include "DataFixture.h"
#include "ScriptedUi.h"
#include "SettingsStore.h"
#include "SimLineProvider.h"
#include "SippRunner.h"
#include "SqlHelpers.h"
#include "TDDSet.h"
#include "TFMain.h"
#include "TelephoneLine.h"
#include "TestDatabases.h"
#include "TestHttpServer.h"

#include <QtTest>
#include <functional>
#include <memory>

// The demo guest Ayşe Demir (MID 2) has TEL2 '05321112233   '.
inline const QString kGuestCaller = QStringLiteral("905321112233");

// The simulated line first, then a SIP endpoint on the given local port.
inline LineConfig simAndSip(quint16 port)
{
    LineConfig line;
    line.simEnabled = true;
    line.sipBindings = {QStringLiteral("sip:4060@127.0.0.1:%1").arg(port)};
    return line;
}

// A phone window on a fresh database with demo guests, its call-centre
// addresses on a local HTTP server, its line on the given providers.
struct Phone
{
    explicit Phone(SqlEngine engine) : fx(engine, true) {}
    DataFixture fx;
    ScriptedUi ui;
    TestHttpServer http;
    std::unique_ptr<TFMain> w;
    bool prepared = false;

    // `beforeWindow` runs once the settings are in place, before the window
    // is made.
    bool start(const LineConfig& line, int devicePosition = 1,
               const std::function<void()>& beforeWindow = {})
    {
        if (!prepared) {
            if (!fx.ok() || !http.start())
                return false;
            fx.startSharedModule();
            prepared = true;
        }
        http.answer(QStringLiteral("action=status"), "TRUE agent online");
        http.answer(QStringLiteral("action=login"), "Giris tamam");
        http.answer(QStringLiteral("action=logoff"), "Cikis tamam");
        const QString base = http.baseUrl() + QStringLiteral("/yonetim/service/orvanix.php?");
        WriteSetting("Tapi", "Login URL", base + "action=login&agent=1[ICHAT]&exten=[ICHAT]");
        WriteSetting("Tapi", "Logoff URL", base + "action=logoff&agent=1[ICHAT]");
        WriteSetting("Tapi", "State URL", base + "action=status&agent=1[ICHAT]");
        WriteMachineSetting("Tapi", "Device Id", QString::number(devicePosition));
        if (beforeWindow)
            beforeWindow();
        w = std::make_unique<TFMain>();
        w->TAPI->configure(line);
        w->FormCreate(w->TAPI->deviceList());
        w->show();
        w->activateWindow();
        return QTest::qWaitFor([&] { return w->TTAPILOG->active(); }, 10000);
    }
    // A port probed free may be taken by a test running beside this one
    // before the line binds it: probe again and make a new window.
    bool startOnFreeSipPort(quint16& port, const std::function<LineConfig(quint16)>& lineOn,
                            int devicePosition)
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            port = SippRunner::freePort();
            if (!start(lineOn(port), devicePosition))
                return false;
            if (w->TAPI->active())
                return true;
            w.reset();
            ui.clear();
        }
        return false;
    }
    SimLineProvider* sim() const { return w->TAPI->simProvider(); }

    QString cell(const QString& sql) const { return SqlLookup(sql); }
    QStringList balloons() const
    {
        QStringList out;
        for (const auto& s : ui.shown)
            if (s.what == QLatin1String("balloon"))
                out << s.title + QStringLiteral(" | ") + s.text;
        return out;
    }
};

// The test database's server lets new sessions in, or keeps them out as a
// server that is away does (its open sessions are ended as well).
inline QString setPgSessionsAllowed(const QString& database, bool allow)
{
    QString error;
    if (!TestDatabases::pgExec(QStringLiteral("postgres"),
                               {QStringLiteral("ALTER DATABASE \"%1\" ALLOW_CONNECTIONS %2")
                                    .arg(database, allow ? "true" : "false")},
                               &error))
        return error;
    if (!allow && TestDatabases::terminatePgSessions(database) < 0)
        return QStringLiteral("the sessions of %1 could not be ended").arg(database);
    return {};
}

inline void addEngines()
{
    QTest::addColumn<int>("engine");
    QTest::newRow("sqlite") << int(SqlEngine::SQLite);
    QTest::newRow("postgresql") << int(SqlEngine::PostgreSQL);
}
