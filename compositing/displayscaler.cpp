#include "compositing/displayscaler.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Block sums are kept in 16 bits: blocks of up to 257 rows of 255 still fit. Blocks are spread
// evenly, so one may hold up to half as many rows again as the nominal size (at least two blocks
// per side): 170 keeps every block within 255 rows.
constexpr int maxBlock = 170;

// sums[i] += first[i] + second[i] for count bytes; second may be null. Two rows at a time halve
// the traffic through the sums, which is most of the work.
void addRows(quint16 *sums, const uchar *first, const uchar *second, qsizetype count)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    if (second) {
        const __m128i zero = _mm_setzero_si128();
        for (; i + 16 <= count; i += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(first + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(second + i));
            const __m128i low = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
            const __m128i high = _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
            auto *lowSums = reinterpret_cast<__m128i *>(sums + i);
            auto *highSums = reinterpret_cast<__m128i *>(sums + i + 8);
            _mm_storeu_si128(lowSums, _mm_add_epi16(_mm_loadu_si128(lowSums), low));
            _mm_storeu_si128(highSums, _mm_add_epi16(_mm_loadu_si128(highSums), high));
        }
    } else {
        const __m128i zero = _mm_setzero_si128();
        for (; i + 16 <= count; i += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(first + i));
            auto *lowSums = reinterpret_cast<__m128i *>(sums + i);
            auto *highSums = reinterpret_cast<__m128i *>(sums + i + 8);
            _mm_storeu_si128(lowSums, _mm_add_epi16(_mm_loadu_si128(lowSums), _mm_unpacklo_epi8(a, zero)));
            _mm_storeu_si128(highSums, _mm_add_epi16(_mm_loadu_si128(highSums), _mm_unpackhi_epi8(a, zero)));
        }
    }
#endif
    for (; i < count; ++i)
        sums[i] = quint16(sums[i] + first[i] + (second ? second[i] : 0));
}

// Evenly spread block boundaries: count blocks over length pixels, each length / count rounded down or up, so
// the averaged picture covers the whole one in proportion and the final scaling keeps its geometry.
std::vector<int> blockStarts(int length, int count)
{
    std::vector<int> starts(size_t(count) + 1);
    for (int i = 0; i <= count; ++i)
        starts[size_t(i)] = int(qint64(i) * length / count);
    return starts;
}

// The mean of each block of a Format_BGR888 picture cut into columns × rows blocks, as
// Format_RGB32.
QImage averageBlocks(const QImage &picture, int columns, int rows)
{
    QImage result(columns, rows, QImage::Format_RGB32);
    if (result.isNull())
        return result;
    const std::vector<int> left = blockStarts(picture.width(), columns);
    const std::vector<int> top = blockStarts(picture.height(), rows);
    std::vector<quint16> sums(size_t(3) * size_t(picture.width()));
    for (int row = 0; row < rows; ++row) {
        std::fill(sums.begin(), sums.end(), quint16(0));
        const int end = top[size_t(row) + 1];
        for (int y = top[size_t(row)]; y < end; y += 2)
            addRows(sums.data(), picture.constScanLine(y), y + 1 < end ? picture.constScanLine(y + 1) : nullptr,
                    qsizetype(sums.size()));
        const quint32 height = quint32(top[size_t(row) + 1] - top[size_t(row)]);
        auto *out = reinterpret_cast<QRgb *>(result.scanLine(row));
        for (int column = 0; column < columns; ++column) {
            const int from = left[size_t(column)];
            const int to = left[size_t(column) + 1];
            quint32 blue = 0, green = 0, red = 0;
            for (const quint16 *s = sums.data() + 3 * from, *end = sums.data() + 3 * to; s != end; s += 3) {
                blue += s[0];
                green += s[1];
                red += s[2];
            }
            const quint32 count = height * quint32(to - from);
            out[column] = qRgb(int((red + count / 2) / count), int((green + count / 2) / count),
                               int((blue + count / 2) / count));
        }
    }
    return result;
}

} // namespace

QImage ScaleForDisplay(const QImage &picture, const QSize &size)
{
    if (picture.isNull() || size.isEmpty())
        return {};
    // Averaging blocks leaves at least twice the target size for Qt to finish, so the result keeps
    // Qt's smooth look (edges within a fraction of a pixel); the blocks only spare Qt from
    // converting and reading every pixel of a large picture itself.
    const int block = std::min({picture.width() / size.width() / 2, picture.height() / size.height() / 2, maxBlock});
    if (block < 2 || picture.format() != QImage::Format_BGR888)
        return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage averaged = averageBlocks(picture, picture.width() / block, picture.height() / block);
    if (averaged.isNull())
        return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return averaged.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
