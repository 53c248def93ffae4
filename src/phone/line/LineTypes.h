#pragma once

#include <QString>
#include <QtGlobal>
#include <exception>

// Values of the Windows Telephony API. The phone window compares them with the
// numbers it was written against, so they keep TAPI's values exactly.

inline constexpr int LINECALLSTATE_IDLE = 0x00000001;
inline constexpr int LINECALLSTATE_OFFERING = 0x00000002;
inline constexpr int LINECALLSTATE_ACCEPTED = 0x00000004;
inline constexpr int LINECALLSTATE_DISCONNECTED = 0x00004000;

inline constexpr quint32 LINECALLFEATURE_ACCEPT = 0x00000001;

inline constexpr quint32 LINECALLINFOSTATE_CALLERID = 0x00008000;

inline constexpr quint32 LINEMEDIAMODE_UNKNOWN = 0x00000002;
inline constexpr quint32 LINEMEDIAMODE_INTERACTIVEVOICE = 0x00000004;

inline constexpr quint32 LINEERR_ALLOCATED = 0x80000001;
inline constexpr quint32 LINEERR_BADDEVICEID = 0x80000002;
inline constexpr quint32 LINEERR_INVALADDRESS = 0x80000010;
inline constexpr quint32 LINEERR_INVALCALLHANDLE = 0x80000018;
inline constexpr quint32 LINEERR_INVALCALLSTATE = 0x8000001C;
inline constexpr quint32 LINEERR_INVALMEDIAMODE = 0x8000002F;
inline constexpr quint32 LINEERR_NODEVICE = 0x80000042;
inline constexpr quint32 LINEERR_NOTOWNER = 0x80000046;
inline constexpr quint32 LINEERR_OPERATIONFAILED = 0x80000048;
inline constexpr quint32 LINEERR_RESOURCEUNAVAIL = 0x8000004B;

// The readable text TAPI programs show for a LINEERR code.
QString lineErrorText(quint32 code);

// Failure of a line operation: the TAPI error code and the text shown to the operator.
class LineError : public std::exception
{
public:
    explicit LineError(quint32 code, const QString& detail = {});

    quint32 code() const noexcept { return m_code; }
    QString text() const { return m_text; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    quint32 m_code;
    QString m_text;
    QByteArray m_what;
};
