/*
 * Keeps one process-wide AppIdentity in a function-local static, created on first access and
 * replaced whole by setAppIdentity.
 */
#include "base/identity.h"

namespace {
AppIdentity &identityStorage()
{
    static AppIdentity identity;
    return identity;
}
}

const AppIdentity &appIdentity() { return identityStorage(); }

void setAppIdentity(const AppIdentity &identity) { identityStorage() = identity; }
