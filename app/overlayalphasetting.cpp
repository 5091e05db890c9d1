#include "app/overlayalphasetting.h"

#include "online/clientidentity.h"
#include "online/settingsstore.h"

#include <stdexcept>

namespace {

const QString valueName = QStringLiteral("KeepOverlayAlpha");

} // namespace

OverlayAlphaSetting::OverlayAlphaSetting(const QString &productTitle, const QString &settingsFolder)
    : m_productTitle(productTitle)
    , m_settingsFolder(settingsFolder)
{
}

bool OverlayAlphaSetting::load() const
{
    try {
        return SettingsStore(StoreName(m_productTitle), m_settingsFolder).ReadInteger(valueName, 0) == 1;
    } catch (const std::exception &) {
        return false;
    }
}

void OverlayAlphaSetting::save(bool keep) const
{
    SettingsStore(StoreName(m_productTitle), m_settingsFolder).WriteInteger(valueName, keep ? 1 : 0);
}
