#pragma once
// The e-mail address check of the feedback window: one PCRE2 pattern, compiled once.

#include <QString>

// True when the whole address matches the pattern. Callers pass the trimmed address: like any
// "$", the pattern's end also matches before one final line break.
bool IsValidEmail(const QString &address);
