#include "app/overlayalphasetting.h"

#include "app/rememberedsettings.h"
#include "online/clientidentity.h"
#include "online/settingsstore.h"

#include <stdexcept>

OverlayAlphaSetting::OverlayAlphaSetting(RememberedSettings &remembered, const QString &productTitle,
                                         const QString &settingsFolder)
    : m_remembered(remembered)
    , m_productTitle(productTitle)
    , m_settingsFolder(settingsFolder)
{
}

bool OverlayAlphaSetting::load() const
{
    if (const std::optional<bool> keep = m_remembered.keepOverlayAlpha())
        return *keep;
    int earlier = -1;
    try {
        earlier = SettingsStore(StoreName(m_productTitle), m_settingsFolder).ReadInteger(QStringLiteral("KeepOverlayAlpha"), -1);
    } catch (const std::exception &) {
        // A value of another type there was never a choice of ours.
    }
    if (earlier < 0)
        return false;
    // Left in the old store for an earlier version that may still run; from now on it is not read.
    m_remembered.setKeepOverlayAlpha(earlier == 1);
    return earlier == 1;
}

void OverlayAlphaSetting::save(bool keep) const { m_remembered.setKeepOverlayAlpha(keep); }
