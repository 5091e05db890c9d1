#include "windowkit/errorguard.h"

#include "windowkit/zentrovaapplication.h"

#include <exception>
#include <new>

void ShowCurrentError() noexcept
{
    try {
        try {
            throw;
        } catch (const std::bad_alloc &) {
            ZentrovaApplication::showError(QStringLiteral("Out of memory"));
        } catch (const std::exception &error) {
            ZentrovaApplication::showError(QString::fromUtf8(error.what()));
        } catch (...) {
            ZentrovaApplication::showError(QStringLiteral("Unknown error"));
        }
    } catch (...) {
        // The error box itself failed, most likely for want of memory: there is nothing left to show.
    }
}
