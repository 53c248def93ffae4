#include "KjxApplication.h"
#include "KjxError.h"
#include "ProgramFolder.h"
#include "ProgramSetup.h"
#include "SecretBox.h"
#include "SettingsStore.h"
#include "TFDM.h"
#include "TFMain.h"
#include "TFSDM.h"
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
    cli.addPositionalArgument(
        QStringLiteral("database"),
        QStringLiteral("Desktop database file, or server database name followed by server, "
                       "login and password."),
        QStringLiteral("[database [server login password]]"));
    cli.process(app);

    ProgramFolder::setPath(ProgramFolder::resolve());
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
    fmain->FormCreate({});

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

    QObject::connect(fmain, &QObject::destroyed, &app, &QCoreApplication::quit);
    fmain->setAttribute(Qt::WA_DeleteOnClose);
    fmain->show();
    const int rc = app.exec();
    fsdm.reset();
    UiServices::install(nullptr);
    return rc;
}
