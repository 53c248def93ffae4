/*
 * Runs the shared data module's start-up steps in a fixed order. The steps fill the process-wide
 * StartupValues from settings and prepare views, tables and folders. A flag setting is on only
 * when its text is exactly "1". runSteps passes the one StartupValues from Startup() to each step
 * in turn, and hooks from StartupSteps() are called only when set. RunStartupSequence shows the
 * text of a KjxError or standard exception in the error box, and the steps after the failing one
 * do not run.
 */
#include "StartupSequence.h"

#include "KjxError.h"
#include "Logs.h"
#include "Messages.h"
#include "ProgramFolder.h"
#include "SchemaUpkeep.h"
#include "SettingsStore.h"
#include "SmallRoutines.h"
#include "SqlHelpers.h"
#include "TFSDM.h"
#include "UiServices.h"

#include <QFileInfo>
#include <QSysInfo>

namespace {

bool on(const QString& section, const QString& key, const char* defaultValue)
{
    // Only the exact text "1" counts as on; "true", "yes" or " 1" read as off.
    return ReadSetting(section, key, QString::fromLatin1(defaultValue)) == QLatin1String("1");
}

QString systemUserName()
{
    QString name = qEnvironmentVariable("USER");
    if (name.isEmpty())
        name = qEnvironmentVariable("LOGNAME");
    // Uses USER first, and LOGNAME only when USER is empty. The result is cut to 30 characters and
    // is empty when neither variable is set.
    return name.left(30);
}

int integerOption(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    // The exception ends the whole sequence at this step, so a font size that is not a number
    // stops every later step.
    if (!ok)
        throw KjxError(QLatin1Char('\'') + text + QStringLiteral("' is not a valid integer value"));
    return v;
}

void setFixedNames(StartupValues& v)
{
    v.InstanceName = TFSDM::InstanceName();
    v.reportFolderRPR = QStringLiteral("RPR");
    v.reportFolderFR3 = QStringLiteral("FR3");
    v.reportFolderFRF = QStringLiteral("FRF");
    // Live tracing starts off on every start-up.
    Logging().liveTraceLevel = 0;
}

void ensureLogListView()
{
    EnsureView(QStringLiteral("2"), QStringLiteral("LOGLISTESI"),
               QStringLiteral(" SELECT LOGID,TARIH,SAAT,[USER] AS KULLANICI,ISLEM,[TABLE] AS "
                              "TABLOADI,ICERIK1,KAYITNO,DEGISIKLIK FROM [LOG] "),
               true, false);
}

void readUserAndHostNames(StartupValues& v)
{
    v.networkUserName = systemUserName();
    v.hostName = QSysInfo::machineHostName().left(100);
}

void readExcelColours(StartupValues& v)
{
    // The option is inverted: backgrounds are white when the colour option is not "1".
    v.excelWhiteBackgrounds =
        !on(QStringLiteral("Excel"), QStringLiteral("Excelde Background Renkleri Kullan"), "1");
}

void readListOutputType(StartupValues& v)
{
    // Text that is not a number reads as 0, which is screen I.
    v.listOutputType =
        ReadMachineSetting(QStringLiteral("Printer"),
                           QStringLiteral("Listeden Çıktı Türü (0:EkranI 1:EkranII 2:Excel "
                                          "3:Dosya 5:XML 9:Yazici)"),
                           QStringLiteral("0"))
            .trimmed()
            .toInt();
}

QString chooseMenuName(const StartupValues& v)
{
    // Uses the network user name read by readUserAndHostNames; otherwise the computer's name picks
    // the menu file.
    return on(QStringLiteral("Menu"),
              QStringLiteral("Kullanıcı Tanımlı Raporlar Network User Name Gore"), "0")
               ? v.networkUserName
               : ComputerName();
}

void readRowStyles(StartupValues& v)
{
    v.rowStylesBold = on(QStringLiteral("Gorunum"), QStringLiteral("Std Formda Koyu Yazi"), "1");
    v.rowFontSizeChanges =
        on(QStringLiteral("Gorunum"), QStringLiteral("Std Formda Yazi Buyuklugu Degissin"), "1");
    // When size changes are off, rowFontSize keeps its earlier value, which is 9 by default.
    if (v.rowFontSizeChanges) {
        v.rowFontSize = integerOption(ReadSetting(QStringLiteral("Gorunum"),
                                                  QStringLiteral("Std Formda Yazi Fontu"),
                                                  QStringLiteral("9")));
    }
}

void readHomeCurrency(StartupValues& v)
{
    // The code is upper-cased, so "tl" becomes "TL". It is read before the currency hook, which
    // receives it in v.
    v.homeCurrencyCode =
        ReadSetting(QStringLiteral("TL"), QStringLiteral("TL Kodu"), QStringLiteral("TL"))
            .toUpper();
    if (StartupSteps().currency) {
        // Only a KjxError from the hook is swallowed; any other exception ends the sequence.
        try {
            StartupSteps().currency(v);
        } catch (const KjxError&) {
            // The currency tables are the hotel system's; the phone works
            // without them.
        }
    }
}

void settleInterfaceLanguage(StartupValues& v)
{
    // An unset language becomes Turkish, so translationActive stays false by default.
    if (InterfaceLanguage().isEmpty())
        SetInterfaceLanguage(QStringLiteral("tr"));
    v.translationActive = !InterfaceIsTurkish();
}

void makeWorkFolders(const TFSDM& fsdm)
{
    ProgramSubFolder(QStringLiteral("RPR"));
    ProgramSubFolder(QStringLiteral("Tsr"));
    // Creates a per-user folder under Users/, named by the connection's user code.
    ProgramSubFolder(QStringLiteral("Users/") + fsdm.DB->eUserCode());
}

void readFrameworkOptions(TFSDM& fsdm, StartupValues& v)
{
    v.stdSecondTitleLine = ReadDatabaseIni(QStringLiteral("Rapor Tasarim"),
                                           QStringLiteral("Raporda Standart Unvan2"), QString());
    v.showSqlWithFilters =
        on(QStringLiteral("Rapor Tasarım"),
           QStringLiteral("Raporlarken SQL i Filitreleri ile Birlikte Göster"), "0");
    v.noPermissionMessage = ReadSetting(QStringLiteral("Sistem"),
                                        QStringLiteral("Ozel Yetkiniz Yok Mesajı"), QString());
    // The option that governs the cache is itself read with the cache on.
    fsdm.settings().setKeepSettingsInMemory(true);
    fsdm.settings().setKeepSettingsInMemory(
        on(QStringLiteral("Sistem"), QStringLiteral("Parametreleri Hafızada Tut"), "1"));
    v.stdRecordCount =
        ReadSetting(QStringLiteral("DataSet"), QStringLiteral("Listelerde Std Kayit Sayisi"),
                    QStringLiteral("1000"));
    v.recordFormNames = on(QStringLiteral("Sistem"), QStringLiteral("Form Adı Kaydet Modu"), "0");
    v.trialBalanceByDifference =
        on(QStringLiteral("Genel Tanimlar"),
           QStringLiteral("Mizanda Bakiye Sutunlarini Fark Alarak Hesapla"), "0");
    v.screenOutputReadOnly = on(QStringLiteral("Rapor Tasarim"),
                                QStringLiteral("Ekran Ciktisina Mudahale Edilemesin"), "1");
    v.tabbedWindowMode =
        on(QStringLiteral("Sistem"), QStringLiteral("MDI Sistem Std Olarak Aktif"), "1");
}

void ensureSetupDatabase(const TFSDM& fsdm)
{
    // Runs only for server engines, and only when a hook is registered.
    if (fsdm.DB->isServer() && StartupSteps().ensureSetupDatabase)
        StartupSteps().ensureSetupDatabase();
}

void readSlowStatementLog()
{
    Logging().longSqlLogging =
        on(QStringLiteral("Sistem"), QStringLiteral("UZUNSQL Log tutma aktif"), "0");
    bool ok = false;
    const int threshold =
        ReadSetting(QStringLiteral("Sistem"), QStringLiteral("UZUNSQL logu icin alt limit (3 sn.)"),
                    QStringLiteral("3"))
            .toInt(&ok);
    // A threshold that is not a number falls back to 3 seconds. A number such as 0 or a negative
    // value is kept as read.
    Logging().longSqlThreshold = ok ? threshold : 3;
}

void readContentStyle(StartupValues& v)
{
    v.contentStyleBold = on(QStringLiteral("Sistem"),
                            QStringLiteral("Ekranda Listeler Koyu Formatta Gorunsun"), "0");
}

void chooseControlTexts(StartupValues& v)
{
    v.localizerFile.clear();
    // The values are cleared first, so without the Turkish file or option nothing from an earlier
    // value remains.
    v.localizerLocale = 0;
    if (InterfaceIsTurkish() &&
        on(QStringLiteral("Genel"), QStringLiteral("Formlarda Turkce Aktif"), "1")) {
        const QString file = ProgramFolder::path() + QStringLiteral("DB/Turkce.ini");
        if (QFileInfo::exists(file)) {
            v.localizerFile = file;
            v.localizerLocale = 1055;
        }
    }
}

// The creation handler's steps in their order.
void runSteps(TFSDM& fsdm, StartupValues& v)
{
    setFixedNames(v);
    fsdm.LoadDatabaseSettings();
    ensureLogListView();
    // User and host names must be read before chooseMenuName, which may use the network user name.
    readUserAndHostNames(v);
    readExcelColours(v);
    readListOutputType(v);
    const QString menuName = chooseMenuName(v);
    readRowStyles(v);
    // The menu file is the chosen name plus ".MNU", inside the MNU subfolder.
    v.menuFile = ProgramSubFolder(QStringLiteral("MNU")) + menuName + QStringLiteral(".MNU");
    ProgramDate();
    readHomeCurrency(v);
    // Settled before chooseControlTexts, which tests InterfaceIsTurkish.
    settleInterfaceLanguage(v);
    makeWorkFolders(fsdm);
    Logging().sqlTraceToFile = false;
    readFrameworkOptions(fsdm, v);
    EnsureAccessTables();
    // Runs between the two table steps, after the framework options have set the settings cache
    // mode.
    ensureSetupDatabase(fsdm);
    EnsureFormTables();
    readSlowStatementLog();
    readContentStyle(v);
    chooseControlTexts(v);
}

} // namespace

void RunStartupSequence(TFSDM& fsdm)
{
    // Only KjxError and std::exception are caught; any other exception leaves this function.
    try {
        // Startup() returns the one process-wide StartupValues. Values set before an error are
        // kept, and the rest keep their defaults or earlier values.
        runSteps(fsdm, Startup());
    } catch (const KjxError& e) {
        UiServices::instance().exceptionBox(e.text());
    } catch (const std::exception& e) {
        UiServices::instance().exceptionBox(QString::fromLocal8Bit(e.what()));
    }
}
