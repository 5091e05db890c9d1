#include "compositing/nearestinteger.h"

#include <cmath>

// long double is the x87 extended format on x86-64: exactly the 64-bit significand wanted here.
qint64 NearestInteger(qint64 n, double f)
{
    const long double product = static_cast<long double>(n) * static_cast<long double>(f);
    return std::llrint(product); // default rounding mode: to nearest, ties to even
}

double PercentToFactor(int position)
{
    return static_cast<double>(static_cast<long double>(position) / 100.0L);
}
