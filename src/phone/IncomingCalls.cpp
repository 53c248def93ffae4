// Incoming calls: identifying the caller and recording the call.

#include "TFMain.h"

#include "Logs.h"
#include "SqlHelpers.h"
#include "SqlLiterals.h"
#include "TDDSet.h"
#include "TFSDM.h"
#include "TelephoneLine.h"

#include <QDateTime>
#include <QLineEdit>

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

    if (!TTAPILOG->active())
        TTAPILOG->open();
    TTAPILOG->insert();
    TTAPILOG->fieldByName(QStringLiteral("TARIH"))->setValue(QDateTime::currentDateTime());
    TTAPILOG->fieldByName(QStringLiteral("ARAYANNO"))->setValue(number);

    const QString n = QuoteSql(number);
    RunSqlQ2(QStringLiteral("SELECT MID,AD,SOYAD FROM MISAFIR WHERE RIGHT(RTRIM(TEL1),10)=") + n +
             QStringLiteral(" OR RIGHT(RTRIM(TEL2),10)=") + n +
             QStringLiteral(" OR RIGHT(RTRIM(TEL3),10)=") + n +
             QStringLiteral(" OR RIGHT(RTRIM(TEL4),10)=") + n + QStringLiteral(" "));
    int guestId = 0;
    TDDSet* q2 = FSDM->q2;
    if (!q2->active() || q2->isEmpty()) {
        UiServices::instance().trayBalloon(QStringLiteral("Çağrı Geldi"),
                                           number + QStringLiteral(" Arıyor"), 10);
        WriteActionLog(kActionFile, number);
    } else {
        q2->first();
        const QString mid = q2->fieldByName(QStringLiteral("MID"))->asString();
        const QString name = q2->fieldByName(QStringLiteral("AD"))->asString() + QLatin1Char(' ') +
                             q2->fieldByName(QStringLiteral("SOYAD"))->asString();
        const QString mark =
            SqlHasRowsQRapor4(QStringLiteral("SELECT * FROM TAPILOG WHERE ISNULL(ONAYLANDI,0)=1 "
                                             "AND MID=") +
                              mid + QStringLiteral(" AND  RIGHT(RTRIM(ISNULL(ARAYANNO,'')),10)=") +
                              n)
                ? QStringLiteral("(ONAYLI)")
                : QString();
        TTAPILOG->fieldByName(QStringLiteral("MID"))->setValue(mid.toInt());
        TTAPILOG->fieldByName(QStringLiteral("MISAFIRADI"))->setValue(name.left(kGuestNameWidth));
        UiServices::instance().trayBalloon(QStringLiteral("Çağrı Geldi") + mark,
                                           name + QStringLiteral(" Arıyor"), 10);
        guestId = mid.toInt();
        WriteActionLog(kActionFile, number);
    }
    TTAPILOG->fieldByName(QStringLiteral("ICHAT"))->setValue(edtDahili->text());
    TTAPILOG->post();
    TTAPILOG->edit();

    showGuest(guestId);
    CurrentCallLogID = TTAPILOG->fieldByName(QStringLiteral("ID"))->asInteger();
}

// Shows one guest on the card (MID above 0), or empties it. Unsaved changes
// on the card are discarded.
void TFMain::showGuest(int mid)
{
    TMISAFIR->close();
    if (mid > 0) {
        TMISAFIR->setEFilter(QStringLiteral("MID=") + QString::number(mid));
        RefreshDataSet(TMISAFIR);
    }
}
