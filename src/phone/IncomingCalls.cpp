// Incoming calls: identifying the caller and recording the call.

#include "TFMain.h"

#include "CallJournal.h"
#include "CallerSearch.h"

#include "DBControls.h"
#include "KjxError.h"
#include "Logs.h"
#include "SqlHelpers.h"
#include "SqlLiterals.h"
#include "TDDSet.h"
#include "TFSDM.h"
#include "TOrvanixDB.h"
#include "TelephoneLine.h"

#include <QDateTime>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

namespace {
const QString kActionFile = QStringLiteral("CallCenter.txt");
// The width of TAPILOG.MISAFIRADI: a longer name is cut so the call row is
// still stored.
constexpr int kGuestNameWidth = 50;
// An identity longer than any caller's is cut in the trace.
constexpr int kIdentityTraceWidth = 200;

// The statement that lets the session wait at most `ms` for a lock another
// session holds; -1 gives the engine's own default back.
QString lockTimeoutStatement(SqlEngine engine, int ms)
{
    switch (engine) {
    case SqlEngine::SQLite:
        // Qt's own when the connection opened.
        return QStringLiteral("PRAGMA busy_timeout = %1").arg(ms < 0 ? 5000 : ms);
    case SqlEngine::PostgreSQL:
        return QStringLiteral("SET lock_timeout = %1").arg(ms < 0 ? 0 : ms);
    case SqlEngine::MSSQL:
        break;
    }
    return QStringLiteral("SET LOCK_TIMEOUT %1").arg(ms < 0 ? -1 : ms);
}

// Control and format characters (line breaks, escapes, direction marks)
// written as \uXXXX, so that the entry stays one readable line.
QString visibleIdentity(const QString& identity)
{
    QString out;
    for (const QChar c : identity.left(kIdentityTraceWidth)) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format ||
            c == QLatin1Char('\\'))
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}
} // namespace

bool TFMain::takeNewNumber(TelephoneCall* call)
{
    // Each call is compared with the number last handled for it, not for
    // any call: overlapping calls and the later events of one call (its
    // acceptance, its end) would otherwise store a call again.
    const auto it = m_handledNumbers.constFind(call);
    if (it != m_handledNumbers.cend() && it.value() == call->callerNumber())
        return false;
    m_handledNumbers.insert(call, call->callerNumber());
    return true;
}

void TFMain::TAPICallState(TelephoneCall* call, int state)
{
    if (!call)
        return;
    if (state == LINECALLSTATE_OFFERING && (call->callFeatures() & LINECALLFEATURE_ACCEPT)) {
        try {
            call->accept();
        } catch (const LineError&) {
            // The call still rings elsewhere; nothing to tell the operator.
        }
    }
    if (takeNewNumber(call)) {
        LastCallerNumber = call->callerNumber();
        HandleCallerID(call);
    }
}

void TFMain::TAPICallInfo(TelephoneCall* call, quint32)
{
    if (call && takeNewNumber(call))
        HandleCallerID(call);
}

void TFMain::TAPICalledID(TelephoneCall* call)
{
    if (call && takeNewNumber(call))
        HandleCallerID(call);
}

void TFMain::TAPICallEnd(TelephoneCall*)
{
    LastCallerNumber.clear();
}

void TFMain::TAPICallDeallocate(TelephoneCall* call)
{
    LastCallerNumber.clear();
    // The call object goes; another may be made at its address.
    m_handledNumbers.remove(call);
}

CallJournal* TFMain::callJournal()
{
    if (!m_journal)
        m_journal = std::make_unique<CallJournal>(CallJournal::defaultPath());
    return m_journal.get();
}

int TFMain::unsavedCallCount()
{
    return int(callJournal()->pending().size());
}

void TFMain::HandleCallerID(TelephoneCall* call)
{
    if (!call)
        return;
    QString number = call->callerNumber();
    // A caller without a usable number leaves its identity as it came, made
    // readable.
    WriteActionLog(kActionFile,
                   number.isEmpty() ? visibleIdentity(call->callerIdentity()) : number);
    if (number.isEmpty())
        return;
    if (number.size() > 10)
        number = number.right(10);
    edtArayanNo->setText(number);

    // In the journal before anything can fail or show a box; on the disk
    // itself once the call is at risk.
    CallJournal::Entry row{0, QDateTime::currentDateTime(), number, edtDahili->text(), 0, {}};
    QString journalError;
    bool journalled = callJournal()->add(row, &journalError);
    const auto keepOnDisk = [&] {
        if (journalled && !callJournal()->sync(&journalError))
            journalled = false;
    };
    const LockTimeoutScope lockTimeout(PhoneLockTimeoutMs);

    // Calls that wait from before go first, so that rows keep the order of
    // the calls.
    QString earlierError;
    const bool earlierStored = storeUnsavedCalls(row.id, &earlierError);

    int guestId = 0;
    const QString n = QuoteSql(number);
    CallerMatch caller;
    bool searchFailed = false;
    try {
        caller = FindCaller(number, call->callerNumber());
        searchFailed = !FSDM->q2->active();
    } catch (const KjxError&) {
        // Already told through the error log and its box; the call itself
        // is stored or journalled below all the same.
        searchFailed = true;
    }
    // The database is in trouble: the call may well not be stored.
    if (!earlierStored || searchFailed)
        keepOnDisk();
    if (caller.count == 0) {
        // No guest: a contact of the phone book may still be named. The
        // stored call stays a call of nobody, as the hotel system expects.
        const QString contact = searchFailed ? QString() : FindContact(call->callerNumber());
        UiServices::instance().trayBalloon(
            QStringLiteral("Çağrı Geldi"),
            (contact.isEmpty() ? number : contact + QStringLiteral(" (Rehber)")) +
                QStringLiteral(" Arıyor"),
            10);
        WriteActionLog(kActionFile, number);
    } else {
        const QString mid = QString::number(caller.mid);
        const QString mark =
            SqlHasRowsQRapor4(
                QStringLiteral("SELECT * FROM TAPILOG WHERE ISNULL(ONAYLANDI,0)=1 AND MID=") + mid +
                QStringLiteral(" AND  RIGHT(RTRIM(ISNULL(ARAYANNO,'')),10)=") + n)
                ? QStringLiteral("(ONAYLI)")
                : QString();
        row.mid = caller.mid;
        row.guestName = caller.name.left(kGuestNameWidth);
        callJournal()->setGuest(row.id, row.mid, row.guestName);
        // Several guests share the number: the desk is told how many more.
        const QString others =
            caller.count > 1 ? QStringLiteral(" (+%1)").arg(caller.count - 1) : QString();
        UiServices::instance().trayBalloon(QStringLiteral("Çağrı Geldi") + mark,
                                           caller.name + others + QStringLiteral(" Arıyor"), 10);
        guestId = row.mid;
        WriteActionLog(kActionFile, number);
    }

    QString error = earlierError;
    if (!earlierStored || !storeCallRow(row, &error)) {
        // The card must not take this call's note to the previous call's row.
        CurrentCallLogID = 0;
        keepOnDisk();
        scheduleUnsavedCallRetry();
        throw KjxError(unsavedCallText(error, journalled ? QString() : journalError));
    }
    TTAPILOG->edit();

    showGuest(guestId);
    CurrentCallLogID = TTAPILOG->fieldByName(QStringLiteral("ID"))->asInteger();
    bringCardForward();
}

QString TFMain::unsavedCallText(const QString& error, const QString& journalError)
{
    QString text = QStringLiteral("Çağrı kaydedilemedi: ") + error;
    if (journalError.isEmpty())
        return text + QStringLiteral("\nÇağrı bekletiliyor; veritabanına ulaşıldığında "
                                     "kaydedilecek.");
    return text + QStringLiteral("\nÇağrı yerel günlüğe de yazılamadı (") +
           QDir::toNativeSeparators(callJournal()->path()) + QStringLiteral("): ") + journalError +
           QStringLiteral("\nProgram kapanırsa bu çağrı kaybolur.");
}

bool TFMain::storeCallRow(const CallJournal::Entry& row, QString* error)
{
    try {
        if (!TTAPILOG->active())
            TTAPILOG->open();
        TTAPILOG->insert();
        setCallRow(row);
        TTAPILOG->post();
    } catch (const KjxError& e) {
        // The row waits in the journal rather than in the dataset, where
        // the next call's insert would fail on it again.
        if (TTAPILOG->state() == TDDSet::State::Insert)
            TTAPILOG->cancel();
        *error = e.text();
        return false;
    }
    callJournal()->markStored(row.id);
    return true;
}

bool TFMain::rowAlreadyStored(const CallJournal::Entry& row)
{
    // A write whose answer was lost, or a crash between the insert and its
    // mark in the journal, may have stored the call after all.
    if (!m_storedCheck) {
        m_storedCheck = new TDDSet(this);
        m_storedCheck->addPersistentField(QStringLiteral("TARIH"), QMetaType::QDateTime);
    }
    m_storedCheck->close();
    m_storedCheck->setCommandText(QStringLiteral("SELECT TARIH FROM TAPILOG WHERE ARAYANNO=") +
                                  QuoteSql(row.number));
    m_storedCheck->open();
    const QDateTime when = row.when;
    for (m_storedCheck->first(); !m_storedCheck->eof(); m_storedCheck->next()) {
        const QDateTime stored = m_storedCheck->fieldByName(QStringLiteral("TARIH"))->asDateTime();
        // An engine that keeps whole seconds only gives the second back.
        if (stored == when ||
            (stored.time().msec() == 0 && stored.toSecsSinceEpoch() == when.toSecsSinceEpoch()))
            return true;
    }
    return false;
}

void TFMain::setCallRow(const CallJournal::Entry& call)
{
    TTAPILOG->fieldByName(QStringLiteral("TARIH"))->setValue(call.when);
    TTAPILOG->fieldByName(QStringLiteral("ARAYANNO"))->setValue(call.number);
    if (call.mid > 0) {
        TTAPILOG->fieldByName(QStringLiteral("MID"))->setValue(call.mid);
        TTAPILOG->fieldByName(QStringLiteral("MISAFIRADI"))->setValue(call.guestName);
    }
    TTAPILOG->fieldByName(QStringLiteral("ICHAT"))->setValue(call.extension);
}

void TFMain::scheduleUnsavedCallRetry()
{
    if (!m_unsavedCallRetry) {
        m_unsavedCallRetry = new QTimer(this);
        connect(m_unsavedCallRetry, &QTimer::timeout, this, [this] {
            // Told when the call came; told again at every retry it would
            // only pile up boxes while the server is away.
            const LockTimeoutScope lockTimeout(PhoneLockTimeoutMs);
            QString error;
            storeUnsavedCalls(0, &error);
        });
    }
    m_unsavedCallRetry->start(UnsavedCallRetryMs);
}

bool TFMain::storeUnsavedCalls(qint64 handledCall, QString* error)
{
    if (m_storingUnsavedCalls)
        return true;
    m_storingUnsavedCalls = true;
    const auto done = qScopeGuard([this] {
        m_storingUnsavedCalls = false;
        if (!callJournal()->hasPending() && m_unsavedCallRetry)
            m_unsavedCallRetry->stop();
    });
    const QList<CallJournal::Entry> waiting = callJournal()->pending();
    for (CallJournal::Entry row : waiting) {
        // The call being handled is stored by its handler once its caller
        // is known.
        if (row.id == handledCall)
            continue;
        try {
            if (rowAlreadyStored(row)) {
                callJournal()->markStored(row.id);
                continue;
            }
        } catch (const KjxError& e) {
            *error = e.text();
            return false;
        }
        if (row.mid <= 0)
            identifyWaitingCaller(row);
        if (!storeCallRow(row, error))
            return false;
    }
    return true;
}

void TFMain::identifyWaitingCaller(CallJournal::Entry& row)
{
    CallerMatch caller;
    try {
        caller = FindCaller(row.number, row.number);
    } catch (const KjxError&) {
        // Told through the error log; the call is stored without its guest
        // rather than kept waiting for one.
        return;
    }
    if (caller.count == 0)
        return;
    row.mid = caller.mid;
    row.guestName = caller.name.left(kGuestNameWidth);
    callJournal()->setGuest(row.id, row.mid, row.guestName);
}

void TFMain::replayUnsavedCalls()
{
    if (!callJournal()->hasPending())
        return;
    const LockTimeoutScope lockTimeout(PhoneLockTimeoutMs);
    QString error;
    if (!storeUnsavedCalls(0, &error))
        scheduleUnsavedCallRetry();
}

// Shows one guest on the card (MID above 0), or empties it. Unsaved changes
// on the card are discarded. Without a guest nothing typed on the card
// could be kept and no number can be confirmed for anybody: the card is
// read-only and the choice off, and the caller may be made a guest.
void TFMain::showGuest(int mid)
{
    TMISAFIR->close();
    if (mid > 0) {
        TMISAFIR->setEFilter(QStringLiteral("MID=") + QString::number(mid));
        RefreshDataSet(TMISAFIR);
    }
    const bool guest = cardHasGuest();
    for (TDBEdit* edit : cardEditors)
        edit->setReadOnly(!guest);
    if (!guest)
        setRgOnaylaIndex(-1);
    rgOnayla->setEnabled(guest);
    btnYeniMisafir->setEnabled(!guest && !edtArayanNo->text().isEmpty());
}

bool TFMain::cardHasGuest() const
{
    return TMISAFIR->active() && !TMISAFIR->isEmpty() &&
           TMISAFIR->fieldByName(QStringLiteral("MID"))->asInteger() > 0;
}

TFMain::LockTimeoutScope::LockTimeoutScope(int ms)
    : m_db(FSDM && FSDM->DB->isOpen() && FSDM->DB->desktopFileInPlace() ? FSDM->DB : nullptr)
{
    // A connection that is not open is not opened for this, nor is a
    // desktop file that went away found missing here: the call's own
    // statements do that, and tell the operator why.
    if (m_db && !m_db->execNative(lockTimeoutStatement(m_db->engine(), ms)))
        m_db = nullptr;
}

TFMain::LockTimeoutScope::~LockTimeoutScope()
{
    if (m_db && m_db->isOpen())
        m_db->execNative(lockTimeoutStatement(m_db->engine(), -1));
}
