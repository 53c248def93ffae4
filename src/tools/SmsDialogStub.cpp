/*
 * Ignores both arguments and shows one informational message, sending nothing.
 */
#include "SmsDialog.h"

#include "Messages.h"

void ShowSmsDialog(QWidget*, const QStringList&)
{
    ShowInfoMessage(QStringLiteral("SMS gönderimi yakında"));
}
