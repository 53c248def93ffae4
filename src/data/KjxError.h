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
