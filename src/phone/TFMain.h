#pragma once

#include "CallJournal.h"

#include <QDateTime>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <memory>

class QButtonGroup;
class QCloseEvent;
class QModelIndex;
class TDataSource;
class TDBEdit;
class TDDSet;
class TDDSetModel;
class TOrvanixDB;
class TelephoneCall;
class TelephoneLine;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSystemTrayIcon;
class QTabWidget;
class QTableView;
class QTimer;
class QWidget;

// The phone window: lives mostly in the notification area, with the guest
// card, the list of incoming calls and the phone settings on three pages.
class TFMain : public QMainWindow
{
    Q_OBJECT

public:
    explicit TFMain(QWidget* parent = nullptr);
    ~TFMain() override;

    // Controls, named as the rest of the program refers to them.
    QTabWidget* PC = nullptr;
    QWidget* tbMisafir = nullptr;
    QWidget* tbGelenArama = nullptr;
    QWidget* tbAyarlar = nullptr;

    // The monitored line and the two datasets of the window.
    TelephoneLine* TAPI = nullptr;
    TDDSet* TTAPILOG = nullptr;
    TDDSet* TMISAFIR = nullptr;
    TDataSource* DSTAPILOG = nullptr;
    TDataSource* DSMISAFIR = nullptr;
    TDDSetModel* TAPILOGModel = nullptr;

    // The caller number last handled through the call-state event, of any
    // call; cleared when a call ends.
    QString LastCallerNumber;
    // The TAPILOG row the next call note is written to.
    int CurrentCallLogID = 0;
    // How often the calls the server could not take are offered to it again
    // while no new call comes.
    int UnsavedCallRetryMs = 30000;
    // How long the phone's statements wait for a lock another session holds
    // ("Tapi" / "Kilit Bekleme Suresi (sn)", read at each activation and
    // when the settings page is saved); a call whose row cannot get through
    // in time waits in the journal.
    int PhoneLockTimeoutMs = 2000;
    // The calls not yet known to be in TAPILOG.
    CallJournal* callJournal();
    int unsavedCallCount();
    // Offers the waiting calls to the database (at start, then by a timer
    // while some are refused).
    void replayUnsavedCalls();

    // Guest card: the thirteen captioned editors, by field name.
    QList<TDBEdit*> cardEditors;
    TDBEdit* cardEditor(const QString& fieldName) const;
    QLineEdit* edtArayanNo = nullptr;
    QPlainTextEdit* mAramaNotu = nullptr;
    QGroupBox* rgOnayla = nullptr;
    QButtonGroup* rgOnaylaButtons = nullptr;
    QPushButton* Button2 = nullptr;
    // "Yeni Misafir": makes a guest of a caller who is none.
    QPushButton* btnYeniMisafir = nullptr;
    QPushButton* btnLogin = nullptr;
    QPushButton* btnLogOff = nullptr;
    QPushButton* btnDurumKontrol = nullptr;
    QLabel* LDurum = nullptr;

    // Incoming calls.
    QTableView* DBG = nullptr;

    // Settings.
    QComboBox* cbbDevice = nullptr;
    QLineEdit* edtDahili = nullptr;
    QCheckBox* cbOtoLogin = nullptr;
    QCheckBox* cbOtoLogOff = nullptr;
    QLineEdit* edtLogin = nullptr;
    QLineEdit* edtLogoff = nullptr;
    QLineEdit* edtState = nullptr;
    // Seconds the phone's statements wait for a lock (fractions allowed).
    QDoubleSpinBox* edtKilitBekleme = nullptr;
    QPushButton* Button1 = nullptr;

    // Tray.
    QSystemTrayIcon* clTRY = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Gizle1 = nullptr;
    QAction* Gster1 = nullptr;
    QAction* Kapat1 = nullptr;
    // "Help" (F1): the window's help text and the operator's notes.
    QAction* AHelp = nullptr;
    // "Menü Tasarım": the menu designer on this window's menu.
    QAction* AMenuTasarim = nullptr;
    QTimer* trayAnimation = nullptr;
    int trayIconIndex() const { return m_iconIndex; }
    int trayIconCount() const { return m_icons.size(); }

    // Selected item of rgOnayla: -1 none, 0 "Onaylamıyorum", 1 "Onaylıyorum".
    int rgOnaylaIndex() const;
    void setRgOnaylaIndex(int index);

    // Fills the device list: "- none -" first, then the line devices.
    void FormCreate(const QStringList& deviceNames);
    // The activation sequence, at every activation of the window.
    void FormActivate();
    // Optional automatic logoff when the window closes.
    void FormClose();

    // The working database is another company's now: the call list, the
    // guest card and the menus are read from it, TAPILOG is made sure of
    // there, and the call the card showed is let go (its note belongs to a
    // row of the other database).
    void DatabaseSwitched();
    // Why the working database may not change now (calls still waiting
    // for their rows in it), or an empty text.
    QString DatabaseSwitchRefusal();
    void PCChange(int index);

    // Phone settings page.
    void cbbDeviceChange();
    void Button1Click();

    // Guest card and call list.
    void Button2Click();
    void DBGCellDblClick(const QModelIndex& index);
    // Asks the new guest's name and stores the guest with the caller's
    // number in TEL1; the current call row is linked to it.
    void btnYeniMisafirClick();
    // True while the card shows a guest (the caller matched, or a call
    // row with a guest was opened).
    bool cardHasGuest() const;
    // An incoming call: the window comes to the front on the guest card
    // without taking the keyboard from another program (machine setting
    // "Tapi" / "Cagrida Pencereyi One Getir", default on).
    void bringCardForward();

    // Call-centre agent.
    void btnLoginClick();
    void btnLogOffClick();
    void btnDurumKontrolClick();
    // One GET; the body as text. Throws KjxError on any failure.
    static QString FetchUrlText(const QString& url);
    // Time-out of the call-centre requests, in milliseconds.
    static int agentRequestTimeoutMs();

    // Line events.
    void TAPICallState(TelephoneCall* call, int state);
    void TAPICallInfo(TelephoneCall* call, quint32 infoState);
    void TAPICalledID(TelephoneCall* call);
    void TAPICallEnd(TelephoneCall* call);
    void TAPICallDeallocate(TelephoneCall* call);
    void HandleCallerID(TelephoneCall* call);

    // The column definitions of TAPILOG, as created when it is missing.
    static QString TapilogColumns();

    // Tray and window handlers.
    void Gizle1Click();
    void Gster1Click();
    void Kapat1Click();
    void clTRYDblClick();
    void clTRYBalloonHintClick();
    // Shows a balloon over the tray icon (title at most 63, text at most
    // 255 characters).
    void showTrayBalloon(const QString& title, const QString& text, int seconds);

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Runs a handler; an error it raises is shown in the default exception
    // box and ends only that handler.
    template <typename F> void guarded(F&& handler);
    void login(QLineEdit* urlEdit);
    QString agentUrl(const QLineEdit* urlEdit) const;
    void showGuest(int mid);
    // True when the call's number is not the one last handled for it (and
    // remembers it as handled).
    bool takeNewNumber(TelephoneCall* call);
    QHash<TelephoneCall*, QString> m_handledNumbers;
    // Every call goes into the journal first; calls whose row the server
    // could not take wait there and are written, oldest first, before the
    // next call's row, from a timer and at the next start, so that neither
    // a long outage nor the end of the program loses one.
    std::unique_ptr<CallJournal> m_journal;
    QTimer* m_unsavedCallRetry = nullptr;
    bool m_storingUnsavedCalls = false;
    TDDSet* m_storedCheck = nullptr;
    void scheduleUnsavedCallRetry();
    // Writes the waiting calls but `handledCall`; stops at the first the
    // server refuses (false, with its error).
    bool storeUnsavedCalls(qint64 handledCall, QString* error);
    bool storeCallRow(const CallJournal::Entry& row, QString* error);
    bool rowAlreadyStored(const CallJournal::Entry& row);
    // A waiting call whose caller was not identified when it came (the
    // search failed with the database) is looked up again before it is
    // stored.
    void identifyWaitingCaller(CallJournal::Entry& row);
    void setCallRow(const CallJournal::Entry& call);
    QString unsavedCallText(const QString& error, const QString& journalError);
    // The phone's lock time-out on the main connection while it lives.
    class LockTimeoutScope
    {
    public:
        explicit LockTimeoutScope(int ms);
        ~LockTimeoutScope();
        LockTimeoutScope(const LockTimeoutScope&) = delete;
        LockTimeoutScope& operator=(const LockTimeoutScope&) = delete;

    private:
        TOrvanixDB* m_db;
    };
    // Runs a line event's handler with the phone's lock time-out; boxes it
    // raises are shown once it has finished, so that its call is stored or
    // journalled before another call's handler can run.
    template <typename F> void lineEvent(F&& handler);
    void readSettingsPage();
    void openLineOnSelectedDevice(bool reportRepeatedErrors);
    // The line error last shown for the current device selection, so that
    // reopening at each activation does not show the same box again and again.
    QString m_lastLineError;
    // Set when the first activation's login, call list and status check
    // begin.
    bool m_firstActivationStarted = false;
    // Set when the window's TDMENU menus have been built.
    bool m_menusLoaded = false;
    // The window's menus from TDMENU, then its menu designer and help at
    // the end.
    void loadMenus();
    void AMenuTasarimExecute();
    int m_lastLineErrorDevice = -2;
    QWidget* buildGuestCard();
    QWidget* buildCallList();
    // Orders, captions and hides the call list's columns.
    void arrangeCallList();
    QWidget* buildSettings();
    void buildTray();
    void restoreFromTray();
    void nextTrayIcon();

    QList<QIcon> m_icons;
    int m_iconIndex = 10;
};

extern TFMain* FMain;

#include "DeferredBoxes.h"
#include "KjxError.h"
#include "LineTypes.h"
#include "UiServices.h"

template <typename F> void TFMain::guarded(F&& handler)
{
    try {
        handler();
    } catch (const KjxError& e) {
        UiServices::instance().exceptionBox(e.text());
    } catch (const LineError& e) {
        UiServices::instance().exceptionBox(e.text());
    } catch (const std::exception& e) {
        UiServices::instance().exceptionBox(QString::fromUtf8(e.what()));
    }
}

template <typename F> void TFMain::lineEvent(F&& handler)
{
    DeferredBoxes boxes;
    const LockTimeoutScope lockTimeout(PhoneLockTimeoutMs);
    guarded(std::forward<F>(handler));
}
