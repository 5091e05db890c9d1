#pragma once
// A value from the command line or a manifest, as an error message quotes it: whole when it is
// short, otherwise its start and end around an ellipsis, so that a runaway cell of a megabyte
// gives a message a person can read.

#include <QString>

QString valueForMessage(const QString &value);

// The longest path the system takes, in bytes: a longer file name cannot name a file, and is
// refused before it reaches any message whole.
inline constexpr qsizetype maximumPathBytes = 4096;
