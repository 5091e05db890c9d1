#include "compositing/pngrowfilterer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

enum RowFilter : uchar { FilterNone = 0, FilterSub = 1, FilterUp = 2, FilterAverage = 3, FilterPaeth = 4 };

inline uchar paethPredictor(int a, int b, int c)
{
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc)
        return uchar(a);
    return uchar(pb <= pc ? b : c);
}

// How far a filtered row is from all zeros, read as signed bytes.
inline quint64 distanceFromZero(const uchar *__restrict row, size_t length)
{
    quint64 sum = 0;
    for (size_t i = 0; i < length; ++i) {
        const uchar negated = uchar(-row[i]);
        sum += std::min(row[i], negated);
    }
    return sum;
}

} // namespace

PngRowFilterer::PngRowFilterer(int width)
    : m_length(3 * size_t(width))
    , m_zeros(m_length, 0)
{
    for (auto &candidate : m_candidates)
        candidate.resize(m_length);
}

// One plain loop per filter, so that the compiler turns each into vector code. Paeth, the filter
// photographs' rows mostly take, is made in place; another is copied over it when it wins.
void PngRowFilterer::filter(const uchar *__restrict row, const uchar *__restrict prior, uchar *out)
{
    if (!prior)
        prior = m_zeros.data();
    const size_t n = m_length;
    uchar *__restrict sub = m_candidates[0].data();
    uchar *__restrict up = m_candidates[1].data();
    uchar *__restrict average = m_candidates[2].data();
    uchar *__restrict paeth = out + 1;
    // The first pixel has nothing to its left: PNG counts that as zeros.
    for (size_t i = 0; i < 3 && i < n; ++i) {
        sub[i] = row[i];
        average[i] = uchar(row[i] - (prior[i] >> 1));
        paeth[i] = uchar(row[i] - prior[i]);
    }
    for (size_t i = 3; i < n; ++i)
        sub[i] = uchar(row[i] - row[i - 3]);
    for (size_t i = 0; i < n; ++i)
        up[i] = uchar(row[i] - prior[i]);
    for (size_t i = 3; i < n; ++i)
        average[i] = uchar(row[i] - ((row[i - 3] + prior[i]) >> 1));
    for (size_t i = 3; i < n; ++i)
        paeth[i] = uchar(row[i] - paethPredictor(row[i - 3], prior[i], prior[i - 3]));

    // Ties go to the earlier filter in PNG's order, as when each was tried in turn.
    const uchar *chosen = row;
    uchar chosenType = FilterNone;
    quint64 best = distanceFromZero(row, n);
    const uchar *candidates[] = {sub, up, average, paeth};
    const RowFilter types[] = {FilterSub, FilterUp, FilterAverage, FilterPaeth};
    for (size_t k = 0; k < 4; ++k) {
        const quint64 distance = distanceFromZero(candidates[k], n);
        if (distance < best) {
            best = distance;
            chosen = candidates[k];
            chosenType = types[k];
        }
    }
    out[0] = chosenType;
    if (chosen != paeth)
        std::memcpy(out + 1, chosen, n);
}
