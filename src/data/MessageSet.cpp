/*
 * Checks and prepares the rows of the MESAJ message table. MessageRefusal gives the reason a
 * sender and receiver pair cannot be stored, or an empty text. SetUpMessageSet wires the dataset
 * so that new rows are stamped with the sender, the time and unread. It also makes every post run
 * MessageRefusal first and throw its reason as a KjxError, which stops the post.
 */
#include "MessageSet.h"

#include "KjxError.h"
#include "LoginState.h"
#include "TDDSet.h"
#include "TField.h"

#include <QDateTime>

namespace {

QString codeTooWide(const QString& code)
{
    return QStringLiteral("\"%1\" kullanıcı kodu mesaj sistemi için çok uzun (en çok %2 "
                          "karakter); mesaj kaydedilmedi.")
        .arg(code)
        .arg(kMessageCodeWidth);
}

} // namespace

QString MessageRefusal(const QString& sender, const QString& receiver)
{
    // The login check comes first, so a blank sender reads as "not logged in" rather than as a
    // width problem.
    if (!Login().loggedIn || sender.trimmed().isEmpty())
        return QStringLiteral("Mesaj göndermek için kullanıcı girişi yapılmalıdır.");
    // The untrimmed size is compared, so "ABCDEF" (six characters) is refused with its reason
    // before the receiver is even looked at.
    if (sender.size() > kMessageCodeWidth)
        return codeTooWide(sender);
    if (receiver.trimmed().isEmpty())
        return QStringLiteral("Mesajın gideceği kullanıcıyı seçiniz.");
    if (receiver.size() > kMessageCodeWidth)
        return codeTooWide(receiver);
    return {};
}

void SetUpMessageSet(TDDSet* set)
{
    set->setETableName(QStringLiteral("MESAJ"));
    set->setEOrder(QStringLiteral("TARIH DESC"));
    set->addLookupField(QStringLiteral("ALICIADI"), QStringLiteral("ALAN"),
                        QStringLiteral("[USER]"), QStringLiteral("KODU"), QStringLiteral("ADI"),
                        QStringLiteral("Alıcı"));
    set->onNewRecord = [](TDDSet& ds) {
        ds.fieldByName(QStringLiteral("GONDEREN"))->setValue(Login().userCode);
        ds.fieldByName(QStringLiteral("TARIH"))->setValue(QDateTime::currentDateTime());
        ds.fieldByName(QStringLiteral("OKUNDU"))->setValue(false);
    };
    // GONDEREN is checked as stored, so a sender changed after onNewRecord is validated too.
    set->beforePost = [](TDDSet& ds) {
        const QString refusal =
            MessageRefusal(ds.fieldByName(QStringLiteral("GONDEREN"))->asString(),
                           ds.fieldByName(QStringLiteral("ALAN"))->asString());
        if (!refusal.isEmpty())
            throw KjxError(refusal);
    };
}
