/*
 * The one-argument constructor looks up the system's text for the code; both build the exception's
 * text from code and text.
 */
#include "platform/oserror.h"

#include <system_error>

OSError::OSError(int code)
    : OSError(code, QString::fromLocal8Bit(std::system_category().message(code)))
{
}

OSError::OSError(int code, const QString &message)
    : std::runtime_error("System Error.  Code: " + std::to_string(code) + ".\n" + message.toStdString()),
      m_code(code),
      m_message(message)
{
}
