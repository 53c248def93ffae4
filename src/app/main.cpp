#include "KjxApplication.h"
#include "KjxError.h"
#include "ProgramFolder.h"
#include "ProgramSetup.h"
#include "SecretBox.h"
#include "SettingsStore.h"
#include "SetupDatabase.h"
#include "SimCallChannel.h"
#include "TFDM.h"
#include "TFMain.h"
#include "TFSDM.h"
#include "TelephoneLine.h"
#include "WidgetUiServices.h"

#include <QCommandLineParser>
#include <QMessageBox>
#include <QTextStream>
#include <cstdio>

namespace {

// Reads a password from standard input and stores it protected as the
// server password of Database.Ini.
int storePassword()
{
    QTextStream in(stdin);
    const QString plain = in.readLine();
    QString error;
    const QString stored =
        SecretBox(ProgramFolder::path() + QStringLiteral("Database.Key")).protect(plain, &error);
    if (!plain.isEmpty() && stored.isEmpty()) {
        fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    WriteDatabaseIni(QStringLiteral("SQL Server Params"), QStringLiteral("Numeric Pswd Encrypted"),
                     stored);
    return 0;
}

// The line's providers, from the installation's settings (they are needed
// before the database is open).
LineConfig lineConfigFromSettings()
{
    LineConfig config;
    config.simEnabled = ReadDatabaseIni(QStringLiteral("Tapi"), QStringLiteral("Simulasyon Hatti"),
                                        QStringLiteral("1")) == QLatin1String("1");
    config.sipBindings = LineConfig::splitSipBindings(
        ReadDatabaseIni(QStringLiteral("Tapi"), QStringLiteral("SIP Hatlari"), QString()));
    return config;
}

} // namespace

int main(int argc, char** argv)
{
    KjxApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kjxphone"));
    QApplication::setApplicationDisplayName(QStringLiteral("KJX Phone"));
    // The window lives on in the tray when it is hidden.
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser cli;
    cli.setApplicationDescription(
        QStringLiteral("KJX Phone: telephone companion of the hotel desk"));
    cli.addHelpOption();
    cli.addOption({QStringLiteral("store-password"),
                   QStringLiteral("Read the database server password from standard input and "
                                  "store it protected in Database.Ini.")});
    cli.addOption({QStringLiteral("call"),
                   QStringLiteral("Place a simulated call from NUMBER on the running program."),
                   QStringLiteral("NUMBER")});
    cli.addOption({QStringLiteral("caller-id"),
                   QStringLiteral("Make NUMBER the caller of the newest simulated call that "
                                  "rings on the running program."),
                   QStringLiteral("NUMBER")});
    cli.addOption({QStringLiteral("hangup"),
                   QStringLiteral("End the simulated calls on the running program.")});
    cli.addPositionalArgument(
        QStringLiteral("database"),
        QStringLiteral("Desktop database file, or server database name followed by server, "
                       "login and password."),
        QStringLiteral("[database [server login password]]"));
    cli.process(app);

    ProgramFolder::setPath(ProgramFolder::resolve());
    if (const auto request = SimCallClient::fromArguments(QCoreApplication::arguments())) {
        QString answer;
        const bool ok = SimCallClient::send(SimCallServer::serverName(ProgramFolder::path()),
                                            *request, &answer);
        fprintf(ok ? stdout : stderr, "%s\n", qPrintable(answer));
        return ok ? 0 : 1;
    }
    QString error;
    if (!SetUpProgramFolder(&error)) {
        QMessageBox::critical(nullptr, QStringLiteral("KJX Phone"), error);
        return 1;
    }
    if (cli.isSet(QStringLiteral("store-password")))
        return storePassword();

    WidgetUiServices ui;
    UiServices::install(&ui);
    TFSDM::setCommandLine(cli.positionalArguments());

    auto* fmain = new TFMain;
    ui.trayBalloonSink = [fmain](const QString& t, const QString& x, int s) {
        fmain->showTrayBalloon(t, x, s);
    };
    fmain->TAPI->configure(lineConfigFromSettings());
    fmain->FormCreate(fmain->TAPI->deviceList());

    RegisterSetupStartupSteps();
    std::unique_ptr<TFSDM> fsdm;
    try {
        fsdm = std::make_unique<TFSDM>();
    } catch (const KjxError& e) {
        QMessageBox::critical(nullptr, QStringLiteral("KJX Phone"), e.text());
        delete fmain;
        UiServices::install(nullptr);
        return 1;
    }
    TFDM fdm;

    SimCallServer simCalls(fmain->TAPI);
    if (!simCalls.listen(SimCallServer::serverName(ProgramFolder::path())))
        fprintf(stderr, "Simulated calls are not available: %s\n",
                qPrintable(simCalls.errorString()));

    QObject::connect(fmain, &QObject::destroyed, &app, &QCoreApplication::quit);
    fmain->setAttribute(Qt::WA_DeleteOnClose);
    fmain->show();
    // Showing raises the first activation; ask for it, since a desktop
    // without a window manager activates nothing by itself.
    fmain->activateWindow();
    const int rc = app.exec();
    fsdm.reset();
    UiServices::install(nullptr);
    return rc;
}
