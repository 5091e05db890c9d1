#pragma once
// Copies 24-bit pixels with their first and third bytes swapped: blue, green, red to red, green,
// blue and back. With SSSE3 where the processor has it.

#include <QtGlobal>

void copySwappingRedAndBlue(const uchar *from, uchar *to, qsizetype pixels);

// The plain form, which the fast one must equal; for tests.
void copySwappingRedAndBluePortable(const uchar *from, uchar *to, qsizetype pixels);
