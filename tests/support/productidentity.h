#pragma once
// The identity the built program reads from its version block, for tests that need it without
// starting the main window.

#include "base/identity.h"

inline AppIdentity productIdentity(const QString &versionString = QStringLiteral("2.2"))
{
    AppIdentity identity;
    identity.companyName = QStringLiteral("KESTRANI");
    identity.productName = QStringLiteral("Zentrova");
    identity.productTitle = QStringLiteral("KESTRANI - Zentrova");
    identity.versionString = versionString;
    return identity;
}
