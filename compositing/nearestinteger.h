#pragma once
// The rounding every scaled size and offset of the composition goes through.

#include <QtGlobal>

// n × f formed with a 64-bit significand (f already rounded to double), then rounded to the nearest
// integer with halves going to the even one. Plain double arithmetic gets some of these wrong:
// 30 × (715 ÷ 100) must give 215, 715 × 1.1 must give 787.
qint64 NearestInteger(qint64 n, double f);

// position ÷ 100, formed with a 64-bit significand and stored as a double: the zoom factor.
double PercentToFactor(int position);
