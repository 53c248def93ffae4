// The guest card: the operator's note and confirmation, opening a call.

#include "TFMain.h"

#include "SqlHelpers.h"
#include "SqlLiterals.h"
#include "TDDSet.h"
#include "TDDSetModel.h"
#include "TField.h"
#include "UiServices.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>

void TFMain::Button2Click()
{
    // A number is confirmed for a guest only: a caller who is none keeps
    // the row's confirmation empty and still gets the note.
    const bool guest = cardHasGuest();
    const int choice = rgOnaylaIndex();
    if (guest && choice < 0)
        throw KjxError(QStringLiteral("Onaylanma Durumu Seçilmedi"));
    // A call still waiting in the journal has no row yet; the note stays on
    // the card rather than vanish into an update of nothing.
    if (CurrentCallLogID <= 0)
        throw KjxError(QStringLiteral("Arama henüz kaydedilmedi; not kaydedilemedi."));
    const QString confirmation =
        guest ? QStringLiteral(",ONAYLANDI=") + QString::number(choice) : QString();
    // The note and the choice stay on the card until the row holds them, so
    // that a save that failed (the error is reported) can be repeated.
    if (!RunSqlQ(QStringLiteral("UPDATE TAPILOG SET ARAMANOTU=") +
                 QuoteSql(mAramaNotu->toPlainText()) + confirmation +
                 QStringLiteral(" WHERE ID=0") + QString::number(CurrentCallLogID)))
        return;
    setRgOnaylaIndex(-1);
    mAramaNotu->clear();
    if (TMISAFIR->active() && TMISAFIR->state() == TDDSet::State::Edit &&
        TMISAFIR->fieldByName(QStringLiteral("MID"))->asInteger() > 0)
        TMISAFIR->post();
}

void TFMain::DBGCellDblClick(const QModelIndex& index)
{
    if (index.isValid())
        TTAPILOG->setRecNo(index.row() + 1);
    if (!TTAPILOG->active() || TTAPILOG->isEmpty())
        return;
    edtArayanNo->setText(TTAPILOG->fieldByName(QStringLiteral("ARAYANNO"))->asString());
    showGuest(TTAPILOG->fieldByName(QStringLiteral("MID"))->asInteger());
    mAramaNotu->setPlainText(TTAPILOG->fieldByName(QStringLiteral("ARAMANOTU"))->asString());
    CurrentCallLogID = TTAPILOG->fieldByName(QStringLiteral("ID"))->asInteger();
    PC->setCurrentWidget(tbMisafir);
}

void TFMain::btnYeniMisafirClick()
{
    const QString number = edtArayanNo->text().trimmed();
    if (cardHasGuest() || number.isEmpty())
        return;
    QString name;
    if (!UiServices::instance().inputQuery(QStringLiteral("Yeni Misafir"),
                                           QStringLiteral("Adı Soyadı"), name))
        return;
    name = name.simplified();
    if (name.isEmpty())
        throw KjxError(QStringLiteral("Misafirin Adını Giriniz"));
    // The last word is the surname, as the desk writes names.
    const int blank = name.lastIndexOf(QLatin1Char(' '));
    const QString first = blank > 0 ? name.left(blank) : name;
    const QString last = blank > 0 ? name.mid(blank + 1) : QString();
    TMISAFIR->close();
    TMISAFIR->setEFilter(QStringLiteral("1=0"));
    TMISAFIR->open();
    TMISAFIR->insert();
    TMISAFIR->fieldByName(QStringLiteral("AD"))->setValue(first.left(30));
    TMISAFIR->fieldByName(QStringLiteral("SOYAD"))->setValue(last.left(30));
    TMISAFIR->fieldByName(QStringLiteral("TEL1"))->setValue(number);
    try {
        TMISAFIR->post();
    } catch (...) {
        TMISAFIR->cancel();
        showGuest(0);
        throw;
    }
    const int mid = TMISAFIR->fieldByName(QStringLiteral("MID"))->asInteger();
    if (CurrentCallLogID > 0)
        RunSqlQ(QStringLiteral("UPDATE TAPILOG SET MID=") + QString::number(mid) +
                QStringLiteral(",MISAFIRADI=") + QuoteSql(name.left(50)) +
                QStringLiteral(" WHERE ID=0") + QString::number(CurrentCallLogID));
    showGuest(mid);
}
