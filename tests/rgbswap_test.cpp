#include "compositing/rgbswap.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

// The fast copy takes five pixels at a time and leaves the last few to the plain loop: every length
// around those steps must come out as the plain copy does, without touching a byte past the end.
TEST(RgbSwap, EveryLengthEqualsThePlainCopyAndStaysInItsRow)
{
    std::mt19937 random(7);
    for (int pixels = 0; pixels <= 70; ++pixels) {
        SCOPED_TRACE(pixels);
        std::vector<uchar> from(size_t(3 * pixels));
        for (uchar &byte : from)
            byte = uchar(random());
        // A guard byte after the row shows a write past its end.
        std::vector<uchar> fast(from.size() + 1, 0xA5);
        std::vector<uchar> plain(from.size());
        copySwappingRedAndBlue(from.data(), fast.data(), pixels);
        copySwappingRedAndBluePortable(from.data(), plain.data(), pixels);
        EXPECT_EQ(std::vector<uchar>(fast.begin(), fast.end() - 1), plain);
        EXPECT_EQ(fast.back(), 0xA5);
        for (int i = 0; i < pixels; ++i) {
            EXPECT_EQ(plain[size_t(3 * i)], from[size_t(3 * i + 2)]);
            EXPECT_EQ(plain[size_t(3 * i + 1)], from[size_t(3 * i + 1)]);
            EXPECT_EQ(plain[size_t(3 * i + 2)], from[size_t(3 * i)]);
        }
    }
}
