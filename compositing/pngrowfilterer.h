#pragma once
// PNG's row filters for 24-bit rows, the one that suits each row chosen.

#include <QtGlobal>

#include <array>
#include <vector>

// Filters a row with each of PNG's five filters and keeps the one nearest to all zeros (libpng's
// measure, which predicts well what the compressor makes of it).
class PngRowFilterer
{
public:
    explicit PngRowFilterer(int width);

    // Writes the filter type and the filtered row to out (1 + 3 × width bytes, apart from row and
    // prior); row and prior (the row above, or null for the first row) are in PNG's byte order,
    // red, green, blue.
    void filter(const uchar *row, const uchar *prior, uchar *out);

private:
    size_t m_length;
    std::vector<uchar> m_zeros;
    std::array<std::vector<uchar>, 3> m_candidates;
};
