// The phone window's life: activation, the settings page, closing.

#include "TFMain.h"

#include "CallerSearch.h"

#include "FormMenus.h"
#include "Messages.h"
#include "SchemaUpkeep.h"
#include "SettingsStore.h"
#include "SqlHelpers.h"
#include "TDDSet.h"
#include "TFSDM.h"
#include "TelephoneLine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <exception>

#include "AgentUrls.h"

namespace {
const QString kTapi = QStringLiteral("Tapi");
const QString kLockWaitKey = QStringLiteral("Kilit Bekleme Suresi (sn)");

bool flagOn(const QString& key)
{
    return ReadSetting(kTapi, key, QStringLiteral("0")) == QLatin1String("1");
}

// The phone's two searches compare computed expressions: the caller search
// the last ten characters of four numbers, the approval test a guest's MID
// and the last ten characters of a stored call's number. An index on exactly
// those expressions lets the engine answer the unchanged statements without
// reading every guest or the whole call history. Created once per database
// (markers as for the other upkeep), on the desktop database too, where the
// searches run the same way. SQL Server cannot index an expression without a
// computed column and is left as it is.
//
// On the desktop database RIGHT with a literal length is the built-in substr
// and ISNULL the built-in COALESCE, so the indexes call no function of ours: other programs of the
// hotel may write the file with any SQLite client. Desktop files whose caller indexes were built on
// our RIGHT function are rebuilt once.
void EnsureSearchIndexes()
{
    if (!FSDM || FSDM->DB->engine() == SqlEngine::MSSQL)
        return;
    const QString section = QStringLiteral("Guncelleme");
    const QString made = QStringLiteral("1");
    auto pending = [&](const QString& marker) {
        return ReadSetting(section, marker, QStringLiteral("0")) == QLatin1String("0");
    };
    const QString callerMarker = QStringLiteral("MISAFIR Arayan Indeksleri Olusturuldu");
    const QString rebuiltMarker = QStringLiteral("MISAFIR Arayan Indeksleri Yenilendi");
    const bool desktop = FSDM->DB->engine() == SqlEngine::SQLite;
    const bool rebuild = desktop && pending(rebuiltMarker);
    if (rebuild || pending(callerMarker)) {
        for (int n = 1; n <= 4; ++n) {
            const QString name = QStringLiteral("IX_MISAFIR_TEL%1_SON10").arg(n);
            if (rebuild)
                RunSqlQuiet(QStringLiteral("DROP INDEX IF EXISTS ") + name);
            RunSqlQuiet(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON MISAFIR "
                                       "(RIGHT(RTRIM(TEL%2),10))")
                            .arg(name)
                            .arg(n));
        }
        WriteSetting(section, callerMarker, made);
        if (desktop)
            WriteSetting(section, rebuiltMarker, made);
    }
    // The digits search of numbers stored with blanks or signs, on the same
    // built-in expression it compares.
    const QString digitsMarker = QStringLiteral("MISAFIR Arayan Rakam Indeksleri Olusturuldu");
    if (pending(digitsMarker)) {
        for (int n = 1; n <= 4; ++n)
            RunSqlQuiet(QStringLiteral("CREATE INDEX IF NOT EXISTS IX_MISAFIR_TEL%1_RAKAM10 ON "
                                       "MISAFIR (%2)")
                            .arg(n)
                            .arg(PhoneDigitsExpression(QStringLiteral("TEL%1").arg(n))));
        WriteSetting(section, digitsMarker, made);
    }
    // The phone book search of callers no guest has, on the same expression.
    // Marked done only once every index is there: a book added to the
    // database later still gets them.
    const QString contactMarker = QStringLiteral("REHBER Arayan Rakam Indeksleri Olusturuldu");
    if (pending(contactMarker)) {
        bool all = true;
        for (const QString& column : ContactPhoneColumns())
            all = FSDM->DB->execCommand(QStringLiteral("CREATE INDEX IF NOT EXISTS "
                                                       "IX_REHBER_%1_RAKAM10 ON REHBER (%2)")
                                            .arg(column, PhoneDigitsExpression(column))) &&
                  all;
        if (all)
            WriteSetting(section, contactMarker, made);
    }
    // The approval test compares all three: with the confirmation in the
    // index, a guest's long call history is not read row by row for it. The
    // earlier two-column index is replaced once.
    const QString approvalMarker = QStringLiteral("TAPILOG Onay Indeksi Yenilendi");
    if (pending(approvalMarker)) {
        RunSqlQuiet(QStringLiteral("DROP INDEX IF EXISTS IX_TAPILOG_MID_ARAYANNO_SON10"));
        RunSqlQuiet(QStringLiteral("CREATE INDEX IF NOT EXISTS IX_TAPILOG_MID_ARAYANNO_ONAY ON "
                                   "TAPILOG (MID, RIGHT(RTRIM(ISNULL(ARAYANNO,'')),10), "
                                   "ISNULL(ONAYLANDI,0))"));
        WriteSetting(section, approvalMarker, made);
    }
}
} // namespace

QString TFMain::TapilogColumns()
{
    return QStringLiteral(
        "[ID] [int] IDENTITY(1,1) NOT NULL, [TARIH] [datetime] NULL,[ICHAT] [nvarchar](50) "
        "NULL,[ARAYANNO] [nvarchar](50) NULL,\t[MID] [int] NULL,\t[MISAFIRADI] [nvarchar](50) "
        "NULL,\t[ARAMANOTU] [nvarchar](1000) NULL,ONAYLANDI BIT NULL,CONSTRAINT [PK_TAPILOG] "
        "PRIMARY KEY CLUSTERED(\t[ID] ASC) ON [PRIMARY]) ON [PRIMARY]");
}

void TFMain::readSettingsPage()
{
    bool ok = false;
    const int device =
        ReadMachineSetting(kTapi, QStringLiteral("Device Id"), QStringLiteral("0")).toInt(&ok);
    // A stored position beyond the list leaves no selection.
    cbbDevice->setCurrentIndex(ok ? (device < cbbDevice->count() ? device : -1) : 0);
    edtDahili->setText(
        ReadMachineSetting(kTapi, QStringLiteral("Ichat No"), QStringLiteral("4060")));
    edtLogin->setText(ReadSetting(kTapi, QStringLiteral("Login URL"), DefaultLoginUrl()));
    edtLogoff->setText(ReadSetting(kTapi, QStringLiteral("Logoff URL"), DefaultLogoffUrl()));
    edtState->setText(ReadSetting(kTapi, QStringLiteral("State URL"), DefaultStateUrl()));
    // Seconds, fractions allowed; anything else is the default of 2.
    bool isNumber = false;
    double lockSeconds = ReadSetting(kTapi, kLockWaitKey, QStringLiteral("2")).toDouble(&isNumber);
    if (!isNumber || !(lockSeconds > 0 && lockSeconds <= 600))
        lockSeconds = 2;
    edtKilitBekleme->setValue(lockSeconds);
    PhoneLockTimeoutMs = int(lockSeconds * 1000);
}

void TFMain::FormActivate()
{
    readSettingsPage();
    openLineOnSelectedDevice(false);
    UiServices::instance().setWaitCursor(false);
    cbOtoLogOff->setChecked(flagOn(QStringLiteral("Kapanista Otomatik LogOff")));
    cbOtoLogin->setChecked(flagOn(QStringLiteral("Acilista Otomatik Login")));
    EnsureTable(QStringLiteral("TAPILOG"), QStringLiteral("ID"), TapilogColumns());
    EnsureSearchIndexes();
    if (!m_menusLoaded && FSDM) {
        // Once, when the database is there; the phone goes on whatever the
        // menus raise.
        m_menusLoaded = true;
        guarded([&] { loadMenus(); });
    }
    if (TTAPILOG->active() || m_firstActivationStarted)
        return;
    // Steps below run once, whatever they raise: the boxes they show
    // activate the window again when they close, and a login that failed
    // (or whose answer box is open) must not start over from there.
    m_firstActivationStarted = true;
    // A failed login is shown once, after the call list is open: calls go
    // on being stored while the call-centre service is away.
    std::exception_ptr loginError;
    if (flagOn(QStringLiteral("Acilista Otomatik Login"))) {
        try {
            btnLoginClick();
        } catch (...) {
            loginError = std::current_exception();
        }
    }
    TTAPILOG->open();
    // Calls an earlier run could not store, before anything new comes.
    replayUnsavedCalls();
    if (loginError)
        std::rethrow_exception(loginError);
    btnDurumKontrolClick();
}

void TFMain::cbbDeviceChange()
{
    openLineOnSelectedDevice(true);
}

// Reopens the line. `reportRepeatedErrors` off (activation): an error
// already shown for the same device selection is not shown again, so that
// closing the box, which activates the window again, does not bring it back.
void TFMain::openLineOnSelectedDevice(bool reportRepeatedErrors)
{
    TAPI->setActive(false);
    const int position = cbbDevice->currentIndex();
    TAPI->selectDevice(position - 1);
    TAPI->setAutoSelectPrivileges(false);
    TAPI->setPrivilegeMonitor(true);
    TAPI->setPrivilegeOwner(true);

    auto report = [&](UiServices::BoxKind kind, const QString& text) {
        if (!reportRepeatedErrors && position == m_lastLineErrorDevice && text == m_lastLineError)
            return;
        m_lastLineErrorDevice = position;
        m_lastLineError = text;
        UiServices::instance().messageBox(kind, text);
    };
    try {
        TAPI->setActive(true);
        m_lastLineErrorDevice = -2;
    } catch (const LineError& e) {
        if (e.code() != LINEERR_INVALMEDIAMODE) {
            report(UiServices::BoxKind::Error,
                   QStringLiteral("Error opening line device: ") + e.text());
            return;
        }
        TAPI->setPrivilegeOwner(false);
        QString second;
        try {
            TAPI->setActive(true);
        } catch (const LineError& again) {
            second = QStringLiteral("Error opening line device: ") + again.text();
        }
        if (!second.isEmpty())
            report(UiServices::BoxKind::Error, second);
        report(UiServices::BoxKind::Warning,
               QStringLiteral("This device is not 100% TAPI compliant"));
    }
}

void TFMain::Button1Click()
{
    WriteMachineSetting(kTapi, QStringLiteral("Device Id"),
                        QString::number(cbbDevice->currentIndex()));
    WriteMachineSetting(kTapi, QStringLiteral("Ichat No"), edtDahili->text());
    WriteSetting(kTapi, QStringLiteral("Login URL"), edtLogin->text());
    WriteSetting(kTapi, QStringLiteral("Logoff URL"), edtLogoff->text());
    WriteSetting(kTapi, QStringLiteral("State URL"), edtState->text());
    WriteSetting(kTapi, QStringLiteral("Kapanista Otomatik LogOff"),
                 cbOtoLogOff->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    WriteSetting(kTapi, QStringLiteral("Acilista Otomatik Login"),
                 cbOtoLogin->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    // Taken at once: the next call waits no longer than the operator said.
    const double lockSeconds = edtKilitBekleme->value();
    WriteSetting(kTapi, kLockWaitKey, QString::number(lockSeconds));
    PhoneLockTimeoutMs = int(lockSeconds * 1000);
    // The stored device is the operator's new choice: its errors count anew.
    m_lastLineErrorDevice = -2;
}

void TFMain::FormClose()
{
    if (ReadSetting(kTapi, QStringLiteral("Kapanista Otomatik LogOff"), QStringLiteral("0")) ==
        QLatin1String("1"))
        btnLogOffClick();
}

void TFMain::PCChange(int index)
{
    if (PC->widget(index) == tbGelenArama)
        RefreshDataSet(TTAPILOG);
}

// --- another company database ------------------------------------------------

QString TFMain::DatabaseSwitchRefusal()
{
    if (!callJournal()->hasPending())
        return {};
    // Offered to the current database once more: they belong to it.
    replayUnsavedCalls();
    const int waiting = unsavedCallCount();
    if (waiting == 0)
        return {};
    return IsTurkishSystem()
               ? QStringLiteral("%1 arama henüz bu veritabanına kaydedilemedi; veritabanı "
                                "ancak bunlar kaydedildikten sonra değiştirilebilir.")
                     .arg(waiting)
               : QStringLiteral("%1 calls are still waiting to be stored in this database; the "
                                "database can be changed once they are stored.")
                     .arg(waiting);
}

void TFMain::DatabaseSwitched()
{
    // A note saved now would update a row of that number in the new
    // database.
    CurrentCallLogID = 0;
    LastCallerNumber.clear();
    edtArayanNo->clear();
    mAramaNotu->clear();
    setRgOnaylaIndex(-1);
    showGuest(0);
    TTAPILOG->close();
    if (m_storedCheck)
        m_storedCheck->close();
    EnsureTable(QStringLiteral("TAPILOG"), QStringLiteral("ID"), TapilogColumns());
    EnsureSearchIndexes();
    menuBar()->clear();
    m_menusLoaded = true;
    guarded([&] { loadMenus(); });
    TTAPILOG->open();
}
