#pragma once
// The e-mail address check of the feedback window: one PCRE2 pattern, compiled once.

#include <QString>

// True when the whole address, up to its last character, matches the pattern. Callers pass the
// trimmed address.
bool IsValidEmail(const QString &address);
