/*
 * Maps the TAPI LINEERR codes to the texts shown to the operator and builds LineError, whose
 * text() and what() carry the same message.
 */
#include "LineTypes.h"

QString lineErrorText(quint32 code)
{
    switch (code) {
    case LINEERR_ALLOCATED:
        return QStringLiteral("The line device is already in use");
    case LINEERR_BADDEVICEID:
        return QStringLiteral("The line device identifier is invalid");
    case LINEERR_INVALADDRESS:
        return QStringLiteral("The address is invalid");
    case LINEERR_INVALCALLHANDLE:
        return QStringLiteral("The call handle is invalid");
    case LINEERR_INVALCALLSTATE:
        return QStringLiteral("The call is not in a state that allows this operation");
    case LINEERR_INVALMEDIAMODE:
        return QStringLiteral("The media mode is invalid");
    case LINEERR_NODEVICE:
        return QStringLiteral("The line device has been removed");
    case LINEERR_NOTOWNER:
        return QStringLiteral("The application is not the owner of the call");
    case LINEERR_OPERATIONFAILED:
        return QStringLiteral("The operation failed");
    case LINEERR_RESOURCEUNAVAIL:
        return QStringLiteral("The resources needed for the operation are not available");
    }
    // Unlisted codes are shown in hexadecimal padded to eight digits; toUpper() applies to the
    // whole result, so 0x80000003 reads "LINE ERROR 0X80000003".
    return QStringLiteral("Line error 0x%1").arg(code, 8, 16, QLatin1Char('0')).toUpper();
}

// A detail, when given, follows the code's text after a colon. m_what is built from m_text, which
// is declared and so initialised before it, and keeps the UTF-8 bytes that what() points into for
// the error's lifetime.
LineError::LineError(quint32 code, const QString& detail)
    : m_code(code), m_text(detail.isEmpty() ? lineErrorText(code)
                                            : lineErrorText(code) + QStringLiteral(": ") + detail),
      m_what(m_text.toUtf8())
{
}
