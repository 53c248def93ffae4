#pragma once

#include <QString>
#include <stdexcept>

// A failure with a text meant for the operator. Handlers that do not catch
// it end, and the application's default exception box shows the text.
class KjxError : public std::runtime_error
{
public:
    explicit KjxError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

// The program cannot go on (no usable database configuration, the database
// does not open while the shared data module is built): main() shows the
// text and ends the program.
class StartupError : public KjxError
{
public:
    using KjxError::KjxError;
};

// A statement the database refused. Carries the engine's error so that
// callers can tell a lost connection from a bad statement; the text never
// contains the connection's password.
class DataError : public KjxError
{
public:
    DataError(const QString& text, const QString& nativeCode = {}, bool connectionLost = false)
        : KjxError(text), m_nativeCode(nativeCode), m_connectionLost(connectionLost)
    {
    }
    QString nativeCode() const { return m_nativeCode; }
    bool connectionLost() const { return m_connectionLost; }

private:
    QString m_nativeCode;
    bool m_connectionLost;
};
