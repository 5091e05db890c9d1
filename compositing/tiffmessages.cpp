/*
 * Installs process-wide libtiff handlers that drop warnings and format each error into a
 * per-thread buffer, which CatchTiffMessages empties and LastTiffError reads.
 */
#include "compositing/tiffmessages.h"

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

thread_local char lastError[512];

void dropWarning(const char *, const char *, va_list) {}

void keepError(const char *module, const char *format, va_list arguments)
{
    // Smaller than lastError, which leaves room for the module prefix; longer messages are cut
    // short.
    char text[400];
    std::vsnprintf(text, sizeof text, format, arguments);
    if (module && *module)
        std::snprintf(lastError, sizeof lastError, "%s: %s", module, text);
    else
        std::snprintf(lastError, sizeof lastError, "%s", text);
}

} // namespace

void CatchTiffMessages()
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        TIFFSetWarningHandler(dropWarning);
        TIFFSetErrorHandler(keepError);
    });
    lastError[0] = '\0';
}

QString LastTiffError() { return QString::fromLocal8Bit(lastError); }
