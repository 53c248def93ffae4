// Incoming calls: identifying the caller and recording the call.

#include "TFMain.h"

#include "CallerSearch.h"

#include "DBControls.h"
#include "Logs.h"
#include "SqlHelpers.h"
#include "SqlLiterals.h"
#include "TDDSet.h"
#include "TFSDM.h"
#include "TelephoneLine.h"

#include <QDateTime>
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
} // namespace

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
    if (call->callerNumber() != LastCallerNumber) {
        LastCallerNumber = call->callerNumber();
        HandleCallerID(call);
    }
}

void TFMain::TAPICallInfo(TelephoneCall* call, quint32)
{
    if (call && call->callerNumber() != LastCallerNumber)
        HandleCallerID(call);
}

void TFMain::TAPICalledID(TelephoneCall* call)
{
    HandleCallerID(call);
}

void TFMain::TAPICallEnd(TelephoneCall*)
{
    LastCallerNumber.clear();
}

void TFMain::TAPICallDeallocate(TelephoneCall*)
{
    LastCallerNumber.clear();
}

void TFMain::HandleCallerID(TelephoneCall* call)
{
    if (!call)
        return;
    QString number = call->callerNumber();
    WriteActionLog(kActionFile, number);
    if (number.isEmpty())
        return;
    if (number.size() > 10)
        number = number.right(10);
    edtArayanNo->setText(number);

    UnsavedCall row{QDateTime::currentDateTime(), number, 0, QString(), edtDahili->text()};
    int guestId = 0;
    try {
        storeUnsavedCalls();
        if (!TTAPILOG->active())
            TTAPILOG->open();
        TTAPILOG->insert();
        setCallRow(row);

        const QString n = QuoteSql(number);
        const CallerMatch caller = FindCaller(number, call->callerNumber());
        if (caller.count == 0) {
            UiServices::instance().trayBalloon(QStringLiteral("Çağrı Geldi"),
                                               number + QStringLiteral(" Arıyor"), 10);
            WriteActionLog(kActionFile, number);
        } else {
            const QString mid = QString::number(caller.mid);
            const QString& name = caller.name;
            const QString mark =
                SqlHasRowsQRapor4(
                    QStringLiteral("SELECT * FROM TAPILOG WHERE ISNULL(ONAYLANDI,0)=1 "
                                   "AND MID=") +
                    mid + QStringLiteral(" AND  RIGHT(RTRIM(ISNULL(ARAYANNO,'')),10)=") + n)
                    ? QStringLiteral("(ONAYLI)")
                    : QString();
            row.mid = caller.mid;
            row.guestName = name.left(kGuestNameWidth);
            setCallRow(row);
            // Several guests share the number: the desk is told how many more.
            const QString others =
                caller.count > 1 ? QStringLiteral(" (+%1)").arg(caller.count - 1) : QString();
            UiServices::instance().trayBalloon(QStringLiteral("Çağrı Geldi") + mark,
                                               name + others + QStringLiteral(" Arıyor"), 10);
            guestId = row.mid;
            WriteActionLog(kActionFile, number);
        }
        TTAPILOG->post();
    } catch (...) {
        // The row waits in memory rather than in the dataset, where the
        // next call's insert would fail on it again and be lost itself.
        if (TTAPILOG->state() == TDDSet::State::Insert)
            TTAPILOG->cancel();
        keepUnsavedCall(row);
        throw;
    }
    TTAPILOG->edit();

    showGuest(guestId);
    CurrentCallLogID = TTAPILOG->fieldByName(QStringLiteral("ID"))->asInteger();
    bringCardForward();
}

void TFMain::setCallRow(const UnsavedCall& call)
{
    TTAPILOG->fieldByName(QStringLiteral("TARIH"))->setValue(call.when);
    TTAPILOG->fieldByName(QStringLiteral("ARAYANNO"))->setValue(call.number);
    if (call.mid > 0) {
        TTAPILOG->fieldByName(QStringLiteral("MID"))->setValue(call.mid);
        TTAPILOG->fieldByName(QStringLiteral("MISAFIRADI"))->setValue(call.guestName);
    }
    TTAPILOG->fieldByName(QStringLiteral("ICHAT"))->setValue(call.extension);
}

void TFMain::keepUnsavedCall(const UnsavedCall& call)
{
    m_unsavedCalls.append(call);
    if (!m_unsavedCallRetry) {
        m_unsavedCallRetry = new QTimer(this);
        connect(m_unsavedCallRetry, &QTimer::timeout, this, [this] {
            try {
                storeUnsavedCalls();
            } catch (...) {
                // Shown when the call came; shown again at every retry it
                // would only pile up boxes while the server is away.
            }
        });
    }
    m_unsavedCallRetry->start(UnsavedCallRetryMs);
}

void TFMain::storeUnsavedCalls()
{
    // A message box of a failing write runs its own loop, where the retry
    // timer could fire.
    if (m_storingUnsavedCalls || m_unsavedCalls.isEmpty())
        return;
    m_storingUnsavedCalls = true;
    const auto done = qScopeGuard([this] {
        m_storingUnsavedCalls = false;
        if (m_unsavedCalls.isEmpty() && m_unsavedCallRetry)
            m_unsavedCallRetry->stop();
    });
    if (!TTAPILOG->active())
        TTAPILOG->open();
    while (!m_unsavedCalls.isEmpty()) {
        TTAPILOG->insert();
        setCallRow(m_unsavedCalls.first());
        try {
            TTAPILOG->post();
        } catch (...) {
            TTAPILOG->cancel();
            throw;
        }
        m_unsavedCalls.removeFirst();
    }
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
