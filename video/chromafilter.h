#pragma once
// The vertical filter that makes a 4:2:0 frame's chroma rows from the full-height rows of a
// picture: the encoder's bicubic scaler halving the height, with its exact weights. Each chroma row
// is a weighted sum of `taps` consecutive source rows from `first`; the weights, in 1/4096, sum to
// 4096 and were made by the scaler's own recipe (bicubic B = 0, C = 0.6 in 64-bit fixed point,
// near-zero ends trimmed, rows past the picture's edges folded onto the edge rows, the width
// rounded up to an even number of taps, normalised with the rounding error carried along).

#include <cstddef>
#include <vector>

class ChromaFilter
{
public:
    // For a picture of the given height (at least 1): (height + 1) / 2 chroma rows.
    explicit ChromaFilter(int height);

    int rows() const { return int(m_first.size()); }
    int taps() const { return m_taps; }
    int first(int row) const { return m_first[std::size_t(row)]; }
    const short *weights(int row) const { return m_weights.data() + std::size_t(row) * std::size_t(m_taps); }

private:
    int m_taps = 1;
    std::vector<int> m_first;
    std::vector<short> m_weights;
};
