#pragma once
// The reversible scrambling in which the download address is stored: a running-key XOR over the
// UTF-8 bytes, written as upper-case hex. Keeps the address from being read at a glance; it is
// no protection against anyone who has this program.

#include <QString>

// Two upper-case hex digits per scrambled byte; empty text gives empty text.
QString ScrambleText(const QString &text);
// The inverse; hex digits in either case, a single trailing character ignored. Any pair that is
// not two hex digits makes the result empty.
QString UnscrambleText(const QString &hex);
