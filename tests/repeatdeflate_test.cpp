#include "compositing/repeatdeflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uchar>;

// zlib's inflate, the reference: whether the stream is whole and ends there, and what it holds.
bool inflateRaw(const Bytes &stream, size_t expectedLength, Bytes &out)
{
    out.assign(expectedLength + 1, 0);
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK)
        return false;
    z.next_in = const_cast<uchar *>(stream.data());
    z.avail_in = uInt(stream.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    const int status = inflate(&z, Z_FINISH);
    const bool whole = status == Z_STREAM_END && z.avail_in == 0;
    out.resize(z.total_out);
    inflateEnd(&z);
    return whole;
}

Bytes deflated(const Bytes &data)
{
    Bytes out;
    deflateRepeats(data.data(), data.size(), true, out);
    return out;
}

// Residuals of a filtered photograph: mostly small numbers around zero, some runs of zeros.
Bytes photographLike(size_t length, unsigned seed)
{
    std::mt19937 random(seed);
    std::geometric_distribution<int> magnitude(0.45);
    Bytes data(length);
    for (size_t i = 0; i < length; ++i) {
        const int value = magnitude(random);
        data[i] = uchar(random() % 2 ? value : -value);
    }
    return data;
}

// Symbol k appears fib(k) times: a plain Huffman code for these would need codes far longer than
// deflate's 15 bits.
Bytes fibonacciFrequencies()
{
    Bytes data;
    size_t a = 1;
    size_t b = 1;
    for (int symbol = 0; symbol < 26; ++symbol) {
        // Spread out so that runs do not swallow them.
        data.insert(data.end(), a, uchar(symbol * 9 + 1));
        const size_t next = a + b;
        a = b;
        b = next;
    }
    std::mt19937 random(5);
    std::shuffle(data.begin(), data.end(), random);
    return data;
}

} // namespace

TEST(RepeatDeflateTest, ZlibInflatesEveryKindOfDataBackExactly)
{
    std::mt19937 random(1);
    Bytes noise(300'000);
    for (uchar &byte : noise)
        byte = uchar(random());
    Bytes period(200'000);
    for (size_t i = 0; i < period.size(); ++i)
        period[i] = uchar((i % 97) * 7);
    Bytes runs;
    // Runs around the longest repeat deflate has (258) and its shortest (3).
    for (const size_t length : {1, 2, 3, 4, 257, 258, 259, 516, 517, 5000})
        runs.insert(runs.end(), length, uchar(length));
    struct Case {
        std::string name;
        Bytes data;
        size_t mostBytes; // the compressed size it must come within
    };
    const std::vector<Case> cases = {
        {"empty", {}, 16},
        {"one byte", {42}, 16},
        {"zeros", Bytes(1'000'000, 0), 5000},
        {"noise", noise, noise.size() + noise.size() / 50},
        {"period of 97 bytes", period, 4000},
        {"runs of every length", runs, 1000},
        {"photograph-like over several blocks", photographLike(400'000, 2), 400'000 / 2},
        {"Huffman codes longer than 15 bits", fibonacciFrequencies(), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes stream = deflated(c.data);
        Bytes back;
        ASSERT_TRUE(inflateRaw(stream, c.data.size(), back));
        EXPECT_TRUE(back == c.data);
        if (c.mostBytes > 0) {
            EXPECT_LE(stream.size(), c.mostBytes);
        }
    }
}

// Pieces made apart and laid end to end are one stream: each but the last ends on a byte boundary
// with an empty stored block, the last ends the stream.
TEST(RepeatDeflateTest, PiecesMadeApartAreOneStream)
{
    const Bytes data = photographLike(500'000, 3);
    const std::vector<size_t> cuts = {0, 0, 1, 70'000, 70'000, 250'000, 499'999, 500'000};
    Bytes stream;
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        const bool last = i + 2 == cuts.size();
        Bytes piece;
        deflateRepeats(data.data() + cuts[i], cuts[i + 1] - cuts[i], last, piece);
        if (!last) {
            ASSERT_GE(piece.size(), 4u);
            EXPECT_EQ(Bytes(piece.end() - 4, piece.end()), (Bytes{0x00, 0x00, 0xff, 0xff}));
        }
        stream.insert(stream.end(), piece.begin(), piece.end());
    }
    Bytes back;
    ASSERT_TRUE(inflateRaw(stream, data.size(), back));
    EXPECT_TRUE(back == data);

    // Without the last piece the stream is unfinished.
    Bytes unfinished;
    deflateRepeats(data.data(), data.size(), false, unfinished);
    EXPECT_FALSE(inflateRaw(unfinished, data.size(), back));
}
