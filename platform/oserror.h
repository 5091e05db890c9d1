#pragma once
// The error raised when the operating system refuses a request: it carries the system's error
// code and the system's own text for it.

#include <QString>

#include <stdexcept>

class OSError : public std::runtime_error
{
public:
    // code is the system's error number; the message is the system's text for it.
    explicit OSError(int code);

    int code() const noexcept { return m_code; }
    const QString &message() const noexcept { return m_message; }

private:
    OSError(int code, const QString &message);

    int m_code;
    QString m_message;
};
