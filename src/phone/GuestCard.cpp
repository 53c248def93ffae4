// The guest card: the operator's note and confirmation, opening a call.

#include "TFMain.h"

#include "SqlHelpers.h"
#include "SqlLiterals.h"
#include "TDDSet.h"
#include "TDDSetModel.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>

void TFMain::Button2Click()
{
    const int choice = rgOnaylaIndex();
    if (choice < 0)
        throw KjxError(QStringLiteral("Onaylanma Durumu Seçilmedi"));
    // A call still waiting in the journal has no row yet; the note stays on
    // the card rather than vanish into an update of nothing.
    if (CurrentCallLogID <= 0)
        throw KjxError(QStringLiteral("Arama henüz kaydedilmedi; not kaydedilemedi."));
    // The note and the choice stay on the card until the row holds them, so
    // that a save that failed (the error is reported) can be repeated.
    if (!RunSqlQ(QStringLiteral("UPDATE TAPILOG SET ARAMANOTU=") +
                 QuoteSql(mAramaNotu->toPlainText()) + QStringLiteral(",ONAYLANDI=") +
                 QString::number(choice) + QStringLiteral(" WHERE ID=0") +
                 QString::number(CurrentCallLogID)))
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
    showGuest(TTAPILOG->fieldByName(QStringLiteral("MID"))->asInteger());
    edtArayanNo->setText(TTAPILOG->fieldByName(QStringLiteral("ARAYANNO"))->asString());
    mAramaNotu->setPlainText(TTAPILOG->fieldByName(QStringLiteral("ARAMANOTU"))->asString());
    CurrentCallLogID = TTAPILOG->fieldByName(QStringLiteral("ID"))->asInteger();
    PC->setCurrentWidget(tbMisafir);
}
