#include "video/chromafilter.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// Both the picture's rows and the chroma rows are centred the same way: half a source row down from
// the top, in 1/256 of a row. Equal, so a picture of one row keeps it.
constexpr int rowCentre = 128;
constexpr int64_t weightOne = 1 << 12;
// Ends whose weights add up to less than this share of the whole are trimmed.
constexpr double trimmedShare = 0.002;

int64_t roundedDivision(int64_t a, int64_t b) { return (a >= 0 ? a + b / 2 : a - b / 2) / b; }

int floorLog2(int value)
{
    int log = 0;
    while (value > 1) {
        value >>= 1;
        ++log;
    }
    return log;
}

// The bicubic kernel (B = 0, C = 0.6) at distance d (1 << 30 is one source row), scaled to one.
int64_t bicubic(int64_t d, int64_t one)
{
    constexpr int64_t B = 0;
    constexpr int64_t C = int64_t(0.6 * (1 << 24));
    int64_t weight = 0;
    if (d < int64_t(1) << 31) {
        const int64_t dd = (d * d) >> 30;
        const int64_t ddd = (dd * d) >> 30;
        if (d < int64_t(1) << 30)
            weight = (12 * (1 << 24) - 9 * B - 6 * C) * ddd + (-18 * (1 << 24) + 12 * B + 6 * C) * dd
                     + (6 * (1 << 24) - 2 * B) * (int64_t(1) << 30);
        else
            weight = (-B - 6 * C) * ddd + (6 * B + 30 * C) * dd + (-12 * B - 48 * C) * d + (8 * B + 24 * C) * (int64_t(1) << 30);
    }
    return weight / ((int64_t(1) << 54) / one);
}

} // namespace

ChromaFilter::ChromaFilter(int height)
{
    const int sourceRows = std::max(height, 1);
    const int rows = (sourceRows + 1) / 2;
    const int64_t step = ((int64_t(sourceRows) << 16) + (rows >> 1)) / rows;   // source rows per row, 16.16
    const int64_t one = int64_t(1) << (54 - std::min(floorLog2(sourceRows / rows), 8));

    // The raw weights, `width` of them per row, from m_first[row].
    int width = 1;
    std::vector<int64_t> raw;
    m_first.assign(size_t(rows), 0);
    if (std::llabs(step - 0x10000) < 10) {
        raw.assign(size_t(rows), one);
        for (int row = 0; row < rows; ++row)
            m_first[size_t(row)] = row;
    } else {
        constexpr int reach = 4;   // the bicubic kernel's width in destination rows
        width = step <= 1 << 16 ? 1 + reach : 1 + (reach * sourceRows + rows - 1) / rows;
        width = std::max(std::min(width, sourceRows - 2), 1);
        raw.assign(size_t(rows) * size_t(width), 0);
        int64_t centre = ((rowCentre * step) >> 7) - ((rowCentre * int64_t(0x10000)) >> 7);
        for (int row = 0; row < rows; ++row, centre += 2 * step) {
            int source = int((centre - (width - 2) * (int64_t(1) << 16)) / (1 << 17));
            m_first[size_t(row)] = source;
            for (int tap = 0; tap < width; ++tap, ++source) {
                int64_t d = std::llabs(int64_t(source) * (1 << 17) - centre) << 13;
                if (step > 1 << 16)
                    d = d * rows / sourceRows;
                raw[size_t(row) * size_t(width) + size_t(tap)] = bicubic(d, one);
            }
        }
    }

    // Trim near-zero weights: from the start by moving the row's window down (keeping the first
    // rows in order), from the end by counting what the widest row still needs.
    int needed = 0;
    for (int row = rows - 1; row >= 0; --row) {
        int64_t *weights = raw.data() + size_t(row) * size_t(width);
        int64_t trimmed = 0;
        for (int tap = 0; tap < width; ++tap) {
            trimmed += std::llabs(weights[0]);
            if (double(trimmed) > trimmedShare * double(one))
                break;
            if (row < rows - 1 && m_first[size_t(row)] >= m_first[size_t(row) + 1])
                break;
            std::copy(weights + 1, weights + width, weights);
            weights[width - 1] = 0;
            ++m_first[size_t(row)];
        }
        int kept = width;
        trimmed = 0;
        for (int tap = width - 1; tap > 0; --tap) {
            trimmed += std::llabs(weights[tap]);
            if (double(trimmed) > trimmedShare * double(one))
                break;
            --kept;
        }
        needed = std::max(needed, kept);
    }
    // A filter of one tap stays one; any other is evened.
    m_taps = needed == 1 ? 1 : (needed + 1) & ~1;

    std::vector<int64_t> fitted(size_t(rows) * size_t(m_taps), 0);
    for (int row = 0; row < rows; ++row) {
        int64_t *weights = fitted.data() + size_t(row) * size_t(m_taps);
        std::copy_n(raw.data() + size_t(row) * size_t(width), std::min(width, m_taps), weights);
        int &first = m_first[size_t(row)];
        // Rows above the picture count as its first row.
        if (first < 0) {
            for (int tap = 1; tap < m_taps; ++tap) {
                const int to = std::max(tap + first, 0);
                weights[to] += weights[tap];
                weights[tap] = 0;
            }
            first = 0;
        }
        // Rows below it as its last: the window moves up as far as the picture allows.
        if (first + m_taps > sourceRows) {
            const int shift = first + std::min(m_taps - sourceRows, 0);
            int64_t below = 0;
            for (int tap = m_taps - 1; tap >= 0; --tap) {
                if (first + tap >= sourceRows) {
                    below += weights[tap];
                    weights[tap] = 0;
                }
            }
            for (int tap = m_taps - 1; tap >= 0; --tap)
                weights[tap] = tap < shift ? 0 : weights[tap - shift];
            first -= shift;
            weights[sourceRows - 1 - first] += below;
        }
    }

    // Normalised to weightOne, each rounding error passed on to the next tap.
    m_weights.assign(fitted.size(), 0);
    for (int row = 0; row < rows; ++row) {
        const int64_t *weights = fitted.data() + size_t(row) * size_t(m_taps);
        int64_t sum = 0;
        for (int tap = 0; tap < m_taps; ++tap)
            sum += weights[tap];
        sum = std::max<int64_t>((sum + weightOne / 2) / weightOne, 1);
        int64_t error = 0;
        for (int tap = 0; tap < m_taps; ++tap) {
            const int64_t value = weights[tap] + error;
            const int64_t rounded = roundedDivision(value, sum);
            m_weights[size_t(row) * size_t(m_taps) + size_t(tap)] = short(rounded);
            error = value - rounded * sum;
        }
    }
}
