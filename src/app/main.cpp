#include "CompanyDatabase.h"
#include "DatabaseCheck.h"
#include "KjxApplication.h"
#include "KjxError.h"
#include "Passwords.h"
#include "ProgramFolder.h"
#include "ProgramSetup.h"
#include "QueryChart.h"
#include "QueryReportOutput.h"
#include "RawPrint.h"
#include "ReportCommandLine.h"
#include "ReportScriptBindings.h"
#include "SecretBox.h"
#include "SettingsStore.h"
#include "SetupDatabase.h"
#include "SimCallChannel.h"
#include "SmsGateway.h"
#include "Snapshot.h"
#include "StartupSequence.h"
#include "TFDM.h"
#include "TFDYSec.h"
#include "TFDebugForm.h"
#include "TFGrafik.h"
#include "TFMain.h"
#include "TFRaporSec.h"
#include "TFRehber.h"
#include "TFSDM.h"
#include "TFStdDev.h"
#include "TFStdFtp.h"
#include "TelephoneLine.h"
#include "TextOutput.h"
#include "TextTemplate.h"
#include "Translation.h"
#include "WidgetUiServices.h"

#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLockFile>
#include <QMessageBox>
#include <QPointer>
#include <QSocketNotifier>
#include <QTextStream>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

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

// The options that ask a running program (or the password store) for
// something and end: they never show a window.
constexpr const char* kClientOptions[] = {
    "call",           "caller-id",   "hangup",          "show",         "report",
    "store-password", "text-report", "create-database", "query-report", "send-sms"};

// The options of the command line; the same for the window and for the
// shell clients.
void describeCommandLine(QCommandLineParser& cli)
{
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
    cli.addOption({QStringLiteral("show"),
                   QStringLiteral("Bring the running program's window to the front.")});
    cli.addOption({QStringLiteral("text-report"),
                   QStringLiteral("Expand the text report template Tsr/NAME on the program "
                                  "folder's database (its SQL line supplies the rows) and write "
                                  "the printer job to --out or send it to --printer."),
                   QStringLiteral("NAME")});
    cli.addOption({QStringLiteral("out"),
                   QStringLiteral("File that receives the text report's printer job (or what "
                                  "--to names), or the picture of --snapshot."),
                   QStringLiteral("FILE")});
    cli.addOption({QStringLiteral("to"),
                   QStringLiteral("What --text-report writes to --out instead of the printer "
                                  "job: file (the text), pdf (printed pages), or the "
                                  "template's rows as xlsx, csv or xml."),
                   QStringLiteral("KIND")});
    cli.addOption({QStringLiteral("query-report"),
                   QStringLiteral("Run the report file RPR/NAME with the conditions of --where "
                                  "and write its output to --out as --to says: screen-text, "
                                  "file, xlsx, csv, xml or pdf."),
                   QStringLiteral("NAME")});
    cli.addOption({QStringLiteral("where"),
                   QStringLiteral("A condition of --query-report (repeatable): FIELD=VALUE, "
                                  "FIELD=FROM..TO, FIELD=FROM.. or FIELD=..TO on a field the "
                                  "report lays out."),
                   QStringLiteral("FIELD=VALUE")});
    cli.addOption({QStringLiteral("snapshot"),
                   QStringLiteral("Open the form FORM (a form name, a form class, or FMain for "
                                  "the phone window) offscreen as --user, let it load its data "
                                  "and write a PNG picture of it to --out. The password comes "
                                  "from the environment variable KJX_PASSWORD."),
                   QStringLiteral("FORM")});
    cli.addOption({QStringLiteral("user"),
                   QStringLiteral("User code that --snapshot logs in as (default S)."),
                   QStringLiteral("CODE")});
    cli.addOption({QStringLiteral("printer"),
                   QStringLiteral("CUPS queue that receives the text report as a raw job."),
                   QStringLiteral("QUEUE")});
    cli.addOption({QStringLiteral("report"),
                   QStringLiteral("Render the banded report design NAME of the report folder on "
                                  "the rows of --sql (bound to frDB) into the PDF file --pdf. A "
                                  "design that does not exist yet is made as a plain list of the "
                                  "statement's fields and saved under NAME."),
                   QStringLiteral("NAME")});
    cli.addOption({QStringLiteral("sql"),
                   QStringLiteral("The query whose rows the banded report shows: one SELECT, "
                                  "run so that it cannot change the database."),
                   QStringLiteral("STATEMENT")});
    cli.addOption({QStringLiteral("chart"),
                   QStringLiteral("Print the chart of STATEMENT (one SELECT that may only read; "
                                  "its first label and number fields, row by row) on one page of "
                                  "the PDF file --out, with --title over it. --snapshot TFGrafik "
                                  "takes its statement from --sql (guests by country without)."),
                   QStringLiteral("STATEMENT")});
    cli.addOption({QStringLiteral("title"), QStringLiteral("Title over the --chart chart."),
                   QStringLiteral("TEXT")});
    cli.addOption({QStringLiteral("pdf"), QStringLiteral("File that receives the banded report."),
                   QStringLiteral("FILE")});
    cli.addOption({QStringLiteral("create-database"),
                   QStringLiteral("Create the company database NAME (a letter, then letters, "
                                  "digits and _) and fill it from the creation script: a desktop "
                                  "file DB/NAME.db, or a database on the server. Database.Ini is "
                                  "left as it is."),
                   QStringLiteral("NAME")});
    cli.addOption({QStringLiteral("engine"),
                   QStringLiteral("Engine of --create-database: sqlite (the default without "
                                  "--server) or postgresql."),
                   QStringLiteral("ENGINE")});
    cli.addOption({QStringLiteral("server"),
                   QStringLiteral("Server of --create-database (default: the server of "
                                  "Database.Ini). The password comes from the environment "
                                  "variable KJX_SERVER_PASSWORD, else from Database.Ini when "
                                  "the server is the one configured there."),
                   QStringLiteral("HOST,PORT")});
    cli.addOption({QStringLiteral("login"),
                   QStringLiteral("Login name of --create-database on the server (default: "
                                  "the login of Database.Ini)."),
                   QStringLiteral("USER")});
    cli.addOption({QStringLiteral("send-sms"),
                   QStringLiteral("Send the first argument as an SMS to NUMBER through the "
                                  "gateway of the SMS settings; the gateway's answer is "
                                  "printed, and the status is 0 only when it accepted it."),
                   QStringLiteral("NUMBER")});
    cli.addOption({QStringLiteral("script"),
                   QStringLiteral("Script file that the first script IDE (\"Orvanix Designer "
                                  "IDE\") opened from a form's designer loads in place of the "
                                  "form's script."),
                   QStringLiteral("FILE")});
    cli.addPositionalArgument(
        QStringLiteral("database"),
        QStringLiteral("Desktop database file, or server database name followed by server, "
                       "login and password. A password beginning with \"-\" is taken as "
                       "it stands here, or after \"--\"."),
        QStringLiteral("[database [server login password]]"));
    // Everything after the database name is a database argument, so that a
    // password may begin with "-".
    cli.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
}

// True when the command line asks for one of the clients that run from a
// shell and never show a window (a shell may have no display). Options
// end at "--" or at the first database argument, as for the parser.
bool isShellClient(int argc, char** argv)
{
    static const char* const helpOptions[] = {"--help", "-h", "-?", "--help-all"};
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "--" || !argument.startsWith('-'))
            return false;
        for (const char* option : kClientOptions)
            if (argument == QByteArray("--") + option ||
                argument.startsWith(QByteArray("--") + option + '='))
                return true;
        for (const char* option : helpOptions)
            if (argument == option)
                return true;
    }
    return false;
}

// What a shell client needs before its shared data module: the program
// folder, the message texts and the start-up steps of the setup tables.
bool prepareShellClient(const QCommandLineParser& cli,
                        const QStringList& neededTables = {QStringLiteral("CONFIG")})
{
    QString error;
    if (!SetUpProgramFolder(&error)) {
        fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    InstallMessageTranslation();
    TFSDM::setCommandLine(cli.positionalArguments());
    TFSDM::setNeededTables(neededTables);
    RegisterSetupStartupSteps();
    return true;
}

// A text report from a shell (a night's list from cron): the template
// expanded on the program folder's database, written to a file or sent to
// a printer queue byte for byte the same. Every failure ends with its text
// on standard error and a non-zero status.
int runTextReport(const QCommandLineParser& cli)
{
    const QString name = cli.value(QStringLiteral("text-report"));
    const QString out = cli.value(QStringLiteral("out"));
    const QString queue = cli.value(QStringLiteral("printer"));
    if (out.isEmpty() == queue.isEmpty()) {
        fprintf(stderr, "--text-report needs either --out FILE or --printer QUEUE.\n");
        return 2;
    }
    if (cli.isSet(QStringLiteral("to")) && out.isEmpty()) {
        fprintf(stderr, "--to needs --out FILE.\n");
        return 2;
    }
    if (!prepareShellClient(cli))
        return 1;
    try {
        TFSDM fsdm;
        TextReportContext context;
        // Nobody is there to answer: a field the rows lack ends the report.
        context.askContinue = [](const QString&) { return false; };
        if (cli.isSet(QStringLiteral("to"))) {
            SendTextReportTo(name, cli.value(QStringLiteral("to")), out, context);
            return 0;
        }
        const TextReport report = ExpandTextTemplate(name, nullptr, nullptr, context);
        if (!queue.isEmpty()) {
            TranPrn1()->DefaultMessage = false;
            if (!PrintToDosPrinter(report.lines, report.header1, report.header2, queue)) {
                fprintf(stderr, "%s\n", qPrintable(TranPrn1()->lastError()));
                return 1;
            }
            return 0;
        }
        QFile file(out);
        const QByteArray job = DosJobBytes(report.lines, report.header1, report.header2);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(job) != job.size() || !file.flush()) {
            fprintf(stderr, "%s: %s\n", qPrintable(out), qPrintable(file.errorString()));
            return 1;
        }
    } catch (const KjxError& e) {
        fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}

// A report file from a shell (a scheduled list): its statement with the
// conditions, read-only, written to --out.
int runQueryReport(const QCommandLineParser& cli)
{
    const QString out = cli.value(QStringLiteral("out"));
    if (out.isEmpty() || !cli.isSet(QStringLiteral("to"))) {
        fprintf(stderr, "--query-report needs --to KIND and --out FILE.\n");
        return 2;
    }
    if (!prepareShellClient(cli))
        return 1;
    try {
        TFSDM fsdm;
        SendQueryReportTo(cli.value(QStringLiteral("query-report")),
                          cli.values(QStringLiteral("where")), cli.value(QStringLiteral("to")),
                          out);
    } catch (const KjxError& e) {
        fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}

// A banded report from a shell into a PDF file. Fonts and painting need
// the GUI application, which runs on the offscreen platform when there is
// no display.
int runBandedReport(const QCommandLineParser& cli)
{
    const QString name = cli.value(QStringLiteral("report"));
    const QString sql = cli.value(QStringLiteral("sql"));
    const QString pdf = cli.value(QStringLiteral("pdf"));
    if (sql.trimmed().isEmpty() || pdf.isEmpty()) {
        fprintf(stderr, "--report needs --sql STATEMENT and --pdf FILE.\n");
        return 2;
    }
    if (!prepareShellClient(cli))
        return 1;
    try {
        TFSDM fsdm;
        RenderReportToPdf(ProgramFolder::folder(Startup().reportFolderFR3), name, sql, pdf);
    } catch (const KjxError& e) {
        fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}

// The server login of --create-database: the options, else Database.Ini's.
DatabaseSettings creationServer(const QCommandLineParser& cli)
{
    const QString params = QStringLiteral("SQL Server Params");
    const QString iniServer = ReadDatabaseIni(params, QStringLiteral("Server Name"), QString());
    const QString server =
        cli.isSet(QStringLiteral("server")) ? cli.value(QStringLiteral("server")) : iniServer;
    const QString login =
        cli.isSet(QStringLiteral("login"))
            ? cli.value(QStringLiteral("login"))
            : ReadDatabaseIni(params, QStringLiteral("Login Name"), QStringLiteral("SA"));
    QString password = qEnvironmentVariable("KJX_SERVER_PASSWORD");
    // The stored password goes only to the server it was stored for.
    if (password.isEmpty() && server.trimmed() == iniServer.trimmed()) {
        QString error;
        if (!SecretBox(ProgramFolder::path() + QStringLiteral("Database.Key"))
                 .unprotect(
                     ReadDatabaseIni(params, QStringLiteral("Numeric Pswd Encrypted"), QString()),
                     &password, &error))
            throw KjxError(error);
    }
    if (server.trimmed().isEmpty() || login.trimmed().isEmpty())
        throw KjxError(QStringLiteral("--create-database on a server needs --server HOST,PORT and "
                                      "--login USER (or a server configured in Database.Ini)."));
    return CompanySettings(SqlEngine::PostgreSQL, server, login, password, QString());
}

// A company database from a shell: made and filled, never selected.
int runCreateDatabase(const QCommandLineParser& cli)
{
    const QString name = cli.value(QStringLiteral("create-database"));
    QString engine = cli.value(QStringLiteral("engine")).toLower();
    if (engine.isEmpty())
        engine = cli.isSet(QStringLiteral("server")) ? QStringLiteral("postgresql")
                                                     : QStringLiteral("sqlite");
    if (engine != QLatin1String("sqlite") && engine != QLatin1String("postgresql")) {
        fprintf(stderr, "--engine is sqlite or postgresql.\n");
        return 2;
    }
    QString error;
    if (!SetUpProgramFolder(&error)) {
        fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    try {
        if (engine == QLatin1String("sqlite")) {
            const QString file = CreateDesktopCompany(name);
            fprintf(stdout, "%s\n", qPrintable(ProgramFolder::folder(QStringLiteral("DB")) + file));
            return 0;
        }
        const DatabaseSettings server = creationServer(cli);
        const CompanyCreation made = CreateServerCompany(server, name);
        if (made.existedBefore) {
            fprintf(stderr, "%s already exists on %s.\n", qPrintable(name),
                    qPrintable(server.serverName));
            return 1;
        }
        if (!made.exists) {
            fprintf(stderr, "%s was not created: %s\n", qPrintable(name),
                    qPrintable(made.firstError));
            return 1;
        }
        if (made.failedBatches > 0) {
            fprintf(stderr, "%s was created, but %d of %d batches of the script failed: %s\n",
                    qPrintable(name), made.failedBatches, made.batches,
                    qPrintable(made.firstError));
            return 1;
        }
        fprintf(stdout, "%s\n", qPrintable(name));
    } catch (const KjxError& e) {
        fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}

// One SMS from a shell (a wake-up call, a night-audit notice): the text is
// the first argument after the options, the database arguments follow it.
int runSendSms(const QCommandLineParser& cli)
{
    const QString number = cli.value(QStringLiteral("send-sms")).trimmed();
    QStringList arguments = cli.positionalArguments();
    const QString text = arguments.isEmpty() ? QString() : arguments.takeFirst();
    if (number.isEmpty() || text.trimmed().isEmpty()) {
        fprintf(stderr, "--send-sms needs a NUMBER and the message TEXT.\n");
        return 2;
    }
    if (!prepareShellClient(cli))
        return 1;
    TFSDM::setCommandLine(arguments);
    try {
        TFSDM fsdm;
        const SmsAccount account = SmsAccountFromSettings();
        if (!account.complete()) {
            fprintf(stderr, "The SMS settings lack the user, company or password "
                            "(section \"SMS\").\n");
            return 1;
        }
        const SmsGatewayReply reply = SendGatewayRequest(SmsSendXml(account, text, number));
        if (reply.refused()) {
            fprintf(stderr, "%s %s\n", qPrintable(reply.code), qPrintable(reply.message));
            return 1;
        }
        if (reply.result.trimmed().isEmpty()) {
            fprintf(stderr, "The gateway gave an empty answer.\n");
            return 1;
        }
        fprintf(stdout, "%s\n", qPrintable(reply.result.trimmed()));
    } catch (const KjxError& e) {
        fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}

// The client options above: no window, no display needed.
int runClient(const QCommandLineParser& cli)
{
    ProgramFolder::setPath(ProgramFolder::resolve());
    if (const auto request = SimCallClient::fromArguments(QCoreApplication::arguments())) {
        QString answer;
        const bool ok = SimCallClient::send(SimCallServer::serverName(ProgramFolder::path()),
                                            *request, &answer);
        fprintf(ok ? stdout : stderr, "%s\n", qPrintable(answer));
        return ok ? 0 : 1;
    }
    if (cli.isSet(QStringLiteral("text-report")))
        return runTextReport(cli);
    if (cli.isSet(QStringLiteral("report")))
        return runBandedReport(cli);
    if (cli.isSet(QStringLiteral("query-report")))
        return runQueryReport(cli);
    if (cli.isSet(QStringLiteral("create-database")))
        return runCreateDatabase(cli);
    if (cli.isSet(QStringLiteral("send-sms")))
        return runSendSms(cli);
    QString error;
    if (!SetUpProgramFolder(&error)) {
        fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return storePassword();
}

bool isClientRequest(const QCommandLineParser& cli)
{
    for (const char* option : kClientOptions)
        if (cli.isSet(QString::fromLatin1(option)))
            return true;
    return false;
}

// The banded report and printed pages paint with fonts, which needs the
// GUI application.
bool wantsPainting(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "--")
            return false;
        if (argument == "--report" || argument.startsWith("--report=") || argument == "--to=pdf" ||
            (argument == "--to" && i + 1 < argc && QByteArray(argv[i + 1]) == "pdf"))
            return true;
    }
    return false;
}

int runShellClient(int argc, char** argv)
{
    std::unique_ptr<QCoreApplication> app;
    if (wantsPainting(argc, argv)) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
            qEnvironmentVariableIsEmpty("DISPLAY") &&
            qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("kjxphone"));
    QCommandLineParser cli;
    describeCommandLine(cli);
    cli.process(*app);
    return runClient(cli);
}

// Another program holds this program folder: ask it to show its window.
// It may still be starting, so it is given a few seconds to listen.
int showRunningProgram()
{
    const QString server = SimCallServer::serverName(ProgramFolder::path());
    const QDeadlineTimer deadline(10000);
    QString answer;
    while (!SimCallClient::send(server, {SimCallRequest::Show, QString()}, &answer, 1000)) {
        if (deadline.hasExpired()) {
            fprintf(stderr, "KJX Phone is already running on %s (%s).\n",
                    qPrintable(ProgramFolder::path()), qPrintable(answer));
            return 0;
        }
        QThread::msleep(200);
    }
    fprintf(stdout, "%s\n", qPrintable(answer));
    return 0;
}

// SIGTERM and SIGINT end the program as "Kapat" would, from the event loop:
// a signal handler may only write to a socket, which wakes the loop.
int stopSignalSocket[2] = {-1, -1};

void onStopSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(stopSignalSocket[1], &byte, 1);
}

void stopCleanlyOnSignals(QObject* context, const std::function<void()>& stop)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, stopSignalSocket) != 0)
        return;
    auto* notifier = new QSocketNotifier(stopSignalSocket[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [notifier, stop] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(stopSignalSocket[0], &byte, 1);
        notifier->setEnabled(false);
        stop();
    });
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// The framework's forms and script bindings, registered before the shared
// data module is made.
void registerFrameworkForms()
{
    RegisterSecurityForms();
    RegisterToolsForms();
    RegisterPhoneBookForms();
    RegisterStandardForms();
    RegisterReportScriptBindings();
    RegisterQueryReportBindings();
    RegisterSetupForms();
    RegisterListOutput();
    RegisterChartForms();
    RegisterReportCatalog();
}

// The phone window on the installation's line providers.
TFMain* makePhoneWindow()
{
    auto* fmain = new TFMain;
    fmain->TAPI->configure(lineConfigFromSettings());
    fmain->FormCreate(fmain->TAPI->deviceList());
    return fmain;
}

bool wantsSnapshot(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "--")
            return false;
        if (argument == "--snapshot" || argument.startsWith("--snapshot=") ||
            argument == "--chart" || argument.startsWith("--chart="))
            return true;
    }
    return false;
}

// The chart of a statement printed into a PDF file, from a shell.
int runChart(const QCommandLineParser& cli)
{
    const QString out = cli.value(QStringLiteral("out"));
    if (cli.value(QStringLiteral("chart")).trimmed().isEmpty() || out.isEmpty()) {
        fprintf(stderr, "--chart needs a STATEMENT and --out FILE.pdf.\n");
        return 2;
    }
    ProgramFolder::setPath(ProgramFolder::resolve());
    if (!prepareShellClient(cli))
        return 1;
    try {
        TFSDM fsdm;
        PrintQueryChartToPdf(cli.value(QStringLiteral("chart")), cli.value(QStringLiteral("title")),
                             out);
    } catch (const KjxError& e) {
        fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}

// A picture of one form, from a shell: always offscreen, so that nothing
// appears on a desk where the program may be running.
int runSnapshot(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    KjxApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kjxphone"));
    QCommandLineParser cli;
    describeCommandLine(cli);
    cli.process(app);
    if (cli.isSet(QStringLiteral("chart")))
        return runChart(cli);
    SnapshotRequest request;
    request.form = cli.value(QStringLiteral("snapshot"));
    request.outFile = cli.value(QStringLiteral("out"));
    if (cli.isSet(QStringLiteral("user")))
        request.userCode = cli.value(QStringLiteral("user"));
    request.password = qEnvironmentVariable("KJX_PASSWORD");
    request.makePhoneWindow = [] { return makePhoneWindow(); };
    if (request.form.isEmpty() || request.outFile.isEmpty()) {
        fprintf(stderr, "--snapshot needs a FORM and --out FILE.png.\n");
        return 2;
    }
    ProgramFolder::setPath(ProgramFolder::resolve());
    if (!prepareShellClient(cli, {QStringLiteral("CONFIG"), QStringLiteral("MISAFIR")}))
        return 1;
    registerFrameworkForms();
    QString error;
    try {
        TFSDM fsdm;
        TFDM fdm;
        if (request.form.compare(QLatin1String("TFGrafik"), Qt::CaseInsensitive) == 0)
            SetQueryChartRows(cli.isSet(QStringLiteral("sql")) ? cli.value(QStringLiteral("sql"))
                                                               : DemoChartStatement());
        if (!TakeFormSnapshot(request, &error)) {
            fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
    } catch (const KjxError& e) {
        fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}

// A start that cannot go on: one box, and the same text for a shell.
int stopAtStart(const QString& text)
{
    fprintf(stderr, "KJX Phone: %s\n", qPrintable(text));
    QMessageBox::critical(nullptr, QStringLiteral("KJX Phone"), text);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (wantsSnapshot(argc, argv))
        return runSnapshot(argc, argv);
    if (isShellClient(argc, argv))
        return runShellClient(argc, argv);

    KjxApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kjxphone"));
    QApplication::setApplicationDisplayName(QStringLiteral("KJX Phone"));
    // The window lives on in the tray when it is hidden.
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser cli;
    describeCommandLine(cli);
    cli.process(app);
    if (isClientRequest(cli))
        return runClient(cli);
    // Named explicitly: the first argument is the database, never a script.
    if (cli.isSet(QStringLiteral("script")))
        TFDebugForm::setStartupFile(cli.value(QStringLiteral("script")));

    ProgramFolder::setPath(ProgramFolder::resolve());
    // One program per program folder: a second start shows the running
    // program's window and ends.
    QDir().mkpath(ProgramFolder::path());
    QLockFile running(ProgramFolder::path() + QStringLiteral("kjxphone.lock"));
    if (!running.tryLock(0))
        return showRunningProgram();

    QString error;
    if (!SetUpProgramFolder(&error))
        return stopAtStart(error);

    WidgetUiServices ui;
    UiServices::install(&ui);
    InstallMessageTranslation();
    TFSDM::setCommandLine(cli.positionalArguments());
    // The settings and the guests; the call table is made when missing.
    TFSDM::setNeededTables({QStringLiteral("CONFIG"), QStringLiteral("MISAFIR")});

    TFMain* fmain = makePhoneWindow();
    ui.trayBalloonSink = [fmain](const QString& t, const QString& x, int s) {
        fmain->showTrayBalloon(t, x, s);
    };

    RegisterSetupStartupSteps();
    registerFrameworkForms();
    ChooseDatabaseAtStart();
    std::unique_ptr<TFSDM> fsdm;
    try {
        fsdm = std::make_unique<TFSDM>();
    } catch (const StartupCancelled&) {
        delete fmain;
        UiServices::install(nullptr);
        return 0;
    } catch (const KjxError& e) {
        delete fmain;
        UiServices::install(nullptr);
        return stopAtStart(e.text());
    }
    TFDM fdm;

    SimCallServer simCalls(fmain->TAPI);
    simCalls.setShowWindow([fmain] { fmain->Gster1Click(); });
    if (!simCalls.listen(SimCallServer::serverName(ProgramFolder::path())))
        fprintf(stderr, "Simulated calls are not available: %s\n",
                qPrintable(simCalls.errorString()));

    QObject::connect(fmain, &QObject::destroyed, &app, &QCoreApplication::quit);
    fmain->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TFMain> window(fmain);
    stopCleanlyOnSignals(&app, [window, &ui] {
        // No one is at the desk to close a box now: messages go to the
        // standard error, and the calls the line has already reported are
        // handled (journalled at least) before the program ends.
        ui.trayBalloonSink = nullptr;
        UiServices::install(nullptr);
        if (window)
            window->TAPI->deliverPendingEvents();
        QCoreApplication::quit();
    });
    fmain->show();
    // Showing raises the first activation; ask for it, since a desktop
    // without a window manager activates nothing by itself.
    fmain->activateWindow();
    // The whole desktop file is read for damage once the window is up: the
    // start itself read only what opening needs, so that a hotel's years of
    // history do not hold up the first call.
    std::unique_ptr<DesktopFileCheck> fileCheck = StartDesktopFileCheck(*fsdm->DB);
    const int rc = app.exec();
    fileCheck.reset();
    // Ends the line cleanly (a SIP line answers its ringing calls).
    delete window.data();
    fsdm.reset();
    UiServices::install(nullptr);
    return rc;
}
