#include "compositing/blendkernel.h"
#include "compositing/blendkernelisa.h"
#include "compositing/blendkernelreference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using BlendFunction = bool (*)(const BitmapView &, const BitmapView &, int, int, int);

template<BlendIsa isa>
bool pinned(const BitmapView &base, const BitmapView &overlay, int x, int y, int t)
{
    return blendBitmap24Using(isa, base, overlay, x, y, t);
}

struct Kernel {
    const char *name;
    BlendFunction blend;
    std::optional<BlendIsa> isa; // set for the paths a processor may lack
};

void PrintTo(const Kernel &kernel, std::ostream *out)
{
    *out << kernel.name;
}

const Kernel allKernels[] = {
    {"Reference", BlendBitmap24Reference, std::nullopt},
    {"Shipped", BlendBitmap24, std::nullopt},
    {"Portable", pinned<BlendIsa::Portable>, BlendIsa::Portable},
    {"Sse2", pinned<BlendIsa::Sse2>, BlendIsa::Sse2},
    {"Avx2", pinned<BlendIsa::Avx2>, BlendIsa::Avx2},
};

// A bitmap in a buffer with odd row padding and slack before and after, all filled with a marker, so
// that a write anywhere but the pixels it should change shows up when whole buffers are compared.
class TestBitmap
{
public:
    static constexpr uchar marker = 0xA5;
    static constexpr int slack = 64;

    TestBitmap(int width, int height, bool bottomUp, unsigned seed = 1)
        : m_width(width), m_height(height), m_stride(3 * width + 5), m_bottomUp(bottomUp),
          m_bytes(2 * slack + std::size_t(height) * std::size_t(m_stride), marker)
    {
        std::mt19937 rng(seed);
        for (int r = 0; r < height; ++r)
            for (int i = 0; i < 3 * width; ++i)
                rowStart(r)[i] = uchar(rng());
    }

    uchar *rowStart(int r)
    {
        const int stored = m_bottomUp ? m_height - 1 - r : r;
        return m_bytes.data() + slack + qptrdiff(stored) * m_stride;
    }
    const uchar *rowStart(int r) const { return const_cast<TestBitmap *>(this)->rowStart(r); }
    uchar *pixel(int c, int r) { return rowStart(r) + 3 * c; }
    const uchar *pixel(int c, int r) const { return rowStart(r) + 3 * c; }

    BitmapView view(PixelFormat format = PixelFormat::Bgr24)
    {
        return {rowStart(0), m_bottomUp ? -m_stride : m_stride, m_width, m_height, format};
    }
    void fill(uchar value)
    {
        for (int r = 0; r < m_height; ++r)
            std::fill_n(rowStart(r), 3 * m_width, value);
    }

    int width() const { return m_width; }
    int height() const { return m_height; }
    const std::vector<uchar> &bytes() const { return m_bytes; }

private:
    int m_width;
    int m_height;
    qptrdiff m_stride;
    bool m_bottomUp;
    std::vector<uchar> m_bytes;
};

// The channel rule as stated: o + floor(t * (b - o) / 256), for the slider's t in 0..255.
uchar mixed(int b, int o, int t)
{
    const int n = t * (b - o);
    const int floorDiv = n >= 0 ? n / 256 : -((-n + 255) / 256);
    return uchar(o + floorDiv);
}

// The table's own statement, which also fixes what any other t gives: the entry for d = b - o is the
// 32-bit product t * d shifted right by 8 with its sign kept and stored in 16 bits; the new value is
// the low byte of entry + o.
uchar tableRule(int b, int o, int t)
{
    const auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(t) * static_cast<std::uint32_t>(b - o));
    return uchar(static_cast<std::int16_t>(product >> 8) + o);
}

// What a blend must leave behind, written from the overlap rule and not from the kernel's walk:
// the intersection of the two rectangles with inclusive corners counts as empty when it is not at
// least two columns wide and two rows tall; otherwise every base pixel (c, r) in it is mixed with
// overlay pixel (c - left, r - top), the overlay's top-left pixel sitting on the intersection's
// top-left corner (for offsets of 0 or more that is (c - x, r - y); negative offsets do not skip the
// overlay's rows and columns that lie outside the base). Every other byte stays as it was.
std::optional<TestBitmap> expectedBlend(TestBitmap base, const TestBitmap &overlay, int x, int y, int t)
{
    const qint64 left = std::max(x, 0), top = std::max(y, 0);
    const qint64 right = std::min<qint64>(qint64(x) + overlay.width() - 1, base.width() - 1);
    const qint64 bottom = std::min<qint64>(qint64(y) + overlay.height() - 1, base.height() - 1);
    if (right - left < 1 || bottom - top < 1)
        return std::nullopt;
    for (qint64 r = top; r <= bottom; ++r)
        for (qint64 c = left; c <= right; ++c)
            for (int k = 0; k < 3; ++k)
                base.pixel(int(c), int(r))[k] =
                    tableRule(base.pixel(int(c), int(r))[k], overlay.pixel(int(c - left), int(r - top))[k], t);
    return base;
}

class BlendKernelTest : public ::testing::TestWithParam<Kernel>
{
protected:
    void SetUp() override
    {
        if (GetParam().isa && !blendIsaAvailable(*GetParam().isa))
            GTEST_SKIP() << GetParam().name << " is not available on this processor";
    }
    bool blend(TestBitmap &base, TestBitmap &overlay, int x, int y, int t)
    {
        return GetParam().blend(base.view(), overlay.view(), x, y, t);
    }
};

TEST(BlendArithmetic, WeightedMeanEqualsTableRuleForEveryInput)
{
    for (int t = 0; t <= 255; ++t)
        for (int b = 0; b <= 255; ++b)
            for (int o = 0; o <= 255; ++o) {
                ASSERT_EQ(mixed(b, o, t), ((256 - t) * o + t * b) >> 8) << "t=" << t << " b=" << b << " o=" << o;
                ASSERT_EQ(tableRule(b, o, t), mixed(b, o, t)) << "t=" << t << " b=" << b << " o=" << o;
            }
}

TEST_P(BlendKernelTest, MixesChannelsRoundingDown)
{
    struct Case {
        int base, overlay, t, result;
    };
    const Case cases[] = {
        {200, 100, 125, 148}, {100, 200, 125, 151}, // rounding towards minus infinity
        {255, 0, 250, 249},   {0, 255, 250, 5},     // the most transparent slider position
        {17, 230, 0, 230},    {255, 0, 0, 0},       // t = 0 copies the overlay
        {77, 77, 0, 77},      {77, 77, 125, 77},    {0, 0, 250, 0}, {255, 255, 255, 255},
        {255, 0, 255, 254},   {0, 255, 255, 0},
    };
    for (const Case &c : cases) {
        // Wide enough for every vector width and its last block; both storage orders.
        for (bool bottomUp : {false, true}) {
            TestBitmap base(37, 3, bottomUp), overlay(37, 3, !bottomUp);
            base.fill(uchar(c.base));
            overlay.fill(uchar(c.overlay));
            ASSERT_TRUE(blend(base, overlay, 0, 0, c.t));
            for (int r = 0; r < 3; ++r)
                for (int i = 0; i < 3 * 37; ++i)
                    ASSERT_EQ(base.rowStart(r)[i], c.result)
                        << "base " << c.base << " overlay " << c.overlay << " t " << c.t << " row " << r << " byte " << i;
        }
    }
}

TEST_P(BlendKernelTest, BlendsOnlyTheOverlapOrNothing)
{
    struct Case {
        const char *what;
        int baseWidth, baseHeight, overlayWidth, overlayHeight, x, y;
        bool blended;
    };
    const Case cases[] = {
        {"overlay inside", 40, 12, 23, 7, 5, 3, true},
        {"same size", 21, 9, 21, 9, 0, 0, true},
        {"two by two overlap", 8, 8, 8, 8, 6, 6, true},
        {"clipped right and bottom", 20, 10, 16, 8, 9, 5, true},
        {"overlay larger than base", 10, 6, 30, 20, 0, 0, true},
        {"odd offset, short rows", 13, 5, 4, 3, 7, 1, true},
        {"overlay one pixel wide", 8, 8, 1, 8, 0, 0, false},
        {"overlay one pixel tall", 8, 8, 8, 1, 0, 0, false},
        {"base one pixel wide", 1, 8, 8, 8, 0, 0, false},
        {"base one pixel tall", 8, 1, 8, 8, 0, 0, false},
        {"x at last column", 8, 8, 8, 8, 7, 0, false},
        {"y at last row", 8, 8, 8, 8, 0, 7, false},
        {"x past the base", 8, 8, 8, 8, 8, 0, false},
        {"y past the base", 8, 8, 8, 8, 0, 8, false},
        {"x at the int limit", 8, 8, 8, 8, INT_MAX, 0, false},
        {"y at the int limit", 8, 8, 8, 8, 0, INT_MAX, false},
        // Callers never pass these; the kernel still keeps to the overlap and the table form.
        {"overlay reaching in from the left", 12, 6, 9, 6, -3, 0, true},
        {"overlay reaching in from above", 12, 6, 12, 5, 0, -2, true},
        {"left and above, clipped right", 10, 7, 40, 4, -29, -1, true},
        {"two columns reaching in from the left", 8, 8, 8, 8, -6, 0, true},
        {"one column reaching in from the left", 8, 8, 8, 8, -7, 0, false},
        {"one row reaching in from above", 8, 8, 8, 8, 0, -7, false},
        {"x at the negative int limit", 8, 8, 8, 8, INT_MIN, 0, false},
    };
    for (const Case &c : cases) {
        for (bool bottomUp : {false, true}) {
            for (int t : {0, 125, 250}) {
                SCOPED_TRACE(::testing::Message() << c.what << (bottomUp ? ", bottom-up" : ", top-down") << ", t=" << t);
                TestBitmap base(c.baseWidth, c.baseHeight, bottomUp, 1);
                TestBitmap overlay(c.overlayWidth, c.overlayHeight, bottomUp, 2);
                const TestBitmap overlayBefore = overlay;
                const std::optional<TestBitmap> blended = expectedBlend(base, overlay, c.x, c.y, t);
                ASSERT_EQ(blended.has_value(), c.blended);
                const TestBitmap expected = blended.value_or(base);
                EXPECT_EQ(blend(base, overlay, c.x, c.y, t), c.blended);
                EXPECT_EQ(base.bytes(), expected.bytes());
                EXPECT_EQ(overlay.bytes(), overlayBefore.bytes());
                if (c.blended && t == 0) {
                    EXPECT_EQ(0, memcmp(base.pixel(std::max(c.x, 0), std::max(c.y, 0)), overlay.pixel(0, 0), 3));
                }
            }
        }
    }
}

TEST_P(BlendKernelTest, RejectsOtherFormatsBeforeTouchingAnything)
{
    struct Case {
        PixelFormat base, overlay;
        int x;
    };
    const Case cases[] = {
        {PixelFormat::Other, PixelFormat::Bgr24, 0},   {PixelFormat::Bgr24, PixelFormat::Other, 0},
        {PixelFormat::Other, PixelFormat::Other, 0},   {PixelFormat::Other, PixelFormat::Bgr24, 100},
        {PixelFormat::Bgr24, PixelFormat::Other, 100}, // no overlap: still the error, not false
    };
    for (const Case &c : cases) {
        TestBitmap base(9, 4, false, 1), overlay(9, 4, false, 2);
        const TestBitmap before = base;
        try {
            GetParam().blend(base.view(c.base), overlay.view(c.overlay), c.x, 0, 125);
            ADD_FAILURE() << "no error for x=" << c.x;
        } catch (const std::runtime_error &e) {
            EXPECT_STREQ(e.what(), "Bitmaps must be 24 bit");
        }
        EXPECT_EQ(base.bytes(), before.bytes());
    }
}

// Every t, base and overlay value: base row b holds b in every byte, each overlay row holds 0..255.
TEST_P(BlendKernelTest, FollowsTheRuleForEveryInput)
{
    const int width = 86; // 258 bytes a row: every overlay value once, not a whole number of vectors
    TestBitmap overlay(width, 256, false);
    for (int r = 0; r < 256; ++r)
        for (int i = 0; i < 3 * width; ++i)
            overlay.rowStart(r)[i] = uchar(i);
    TestBitmap start(width, 256, true);
    for (int r = 0; r < 256; ++r)
        std::fill_n(start.rowStart(r), 3 * width, uchar(r));

    for (int t = 0; t <= 255; ++t) {
        TestBitmap base = start;
        const std::optional<TestBitmap> expected = expectedBlend(start, overlay, 0, 0, t);
        ASSERT_TRUE(blend(base, overlay, 0, 0, t));
        ASSERT_EQ(base.bytes(), expected->bytes()) << "t=" << t;
    }
}

TEST_P(BlendKernelTest, FollowsTheRuleOnRandomShapes)
{
    std::mt19937 rng(20240521);
    auto pick = [&rng](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
    for (int round = 0; round < 300; ++round) {
        const bool baseBottomUp = pick(0, 1), overlayBottomUp = pick(0, 1);
        TestBitmap base(pick(1, 90), pick(1, 9), baseBottomUp, rng());
        TestBitmap overlay(pick(1, 90), pick(1, 9), overlayBottomUp, rng());
        // Now and then an offset that puts the overlay partly left of or above the base.
        const int x = pick(-overlay.width(), base.width()), y = pick(-overlay.height(), base.height());
        // Mostly slider values, sometimes values outside 0..255, which take the table form.
        const int odd[] = {-1, 256, 1000, -70000, INT_MAX, INT_MIN};
        const int t = round % 10 == 9 ? odd[pick(0, 5)] : pick(0, 255);
        const std::optional<TestBitmap> expected = expectedBlend(base, overlay, x, y, t);
        const TestBitmap before = base;
        ASSERT_EQ(blend(base, overlay, x, y, t), expected.has_value()) << "round " << round;
        ASSERT_EQ(base.bytes(), expected.value_or(before).bytes())
            << "round " << round << " x=" << x << " y=" << y << " t=" << t;
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, BlendKernelTest, ::testing::ValuesIn(allKernels),
                         [](const ::testing::TestParamInfo<Kernel> &info) { return std::string(info.param.name); });

// Keeping the overlay's alpha, as the rule says it: the overlay's weight is (256 - t) * a / 255 in
// 256ths rounded to the nearest whole one (255 is odd, so there are no halves), the base keeps the rest.
uchar mixedKeepingAlpha(int b, int o, int a, int t)
{
    const int share = (256 - t) * a;
    const int w = share / 255 + (2 * (share % 255) > 255 ? 1 : 0);
    return uchar(((256 - w) * b + w * o) / 256);
}

TEST(BlendArithmetic, KeptAlphaOf255IsThePlainMixAndOf0KeepsTheBase)
{
    for (int t = 0; t <= 255; ++t)
        for (int b = 0; b <= 255; ++b)
            for (int o = 0; o <= 255; ++o) {
                ASSERT_EQ(mixedKeepingAlpha(b, o, 255, t), mixed(b, o, t)) << "t=" << t << " b=" << b << " o=" << o;
                ASSERT_EQ(mixedKeepingAlpha(b, o, 0, t), b) << "t=" << t << " b=" << b << " o=" << o;
            }
}

using KeepAlphaFunction = bool (*)(const BitmapView &, const BitmapView &, const BitmapView &, int, int, int);

template<BlendIsa isa>
bool pinnedKeepingAlpha(const BitmapView &base, const BitmapView &overlay, const BitmapView &alpha, int x, int y, int t)
{
    return blendBitmap24KeepAlphaUsing(isa, base, overlay, alpha, x, y, t);
}

struct KeepAlphaKernel {
    const char *name;
    KeepAlphaFunction blend;
    std::optional<BlendIsa> isa;
};

const KeepAlphaKernel keepAlphaKernels[] = {
    {"Shipped", BlendBitmap24KeepAlpha, std::nullopt},
    {"Portable", pinnedKeepingAlpha<BlendIsa::Portable>, BlendIsa::Portable},
    {"Sse2", pinnedKeepingAlpha<BlendIsa::Sse2>, BlendIsa::Sse2},
    {"Avx2", pinnedKeepingAlpha<BlendIsa::Avx2>, BlendIsa::Avx2},
};

// An alpha bitmap laid out like overlay, each pixel's alpha in its three bytes.
TestBitmap alphaLike(const TestBitmap &overlay, bool bottomUp, const std::function<int(int, int)> &alphaAt)
{
    TestBitmap alpha(overlay.width(), overlay.height(), bottomUp);
    for (int r = 0; r < overlay.height(); ++r)
        for (int c = 0; c < overlay.width(); ++c)
            std::fill_n(alpha.pixel(c, r), 3, uchar(alphaAt(c, r)));
    return alpha;
}

// Every path against the rule for every alpha and every t in 0..255: overlay column c has alpha
// c mod 256, its rows cover every channel value with the extremes (base 0 under 255 and the
// reverse) in the first two rows. Rows are 262 pixels, not a whole number of vectors, and lie
// bottom-up at an offset, so the edges and the bytes around the overlap are checked too.
TEST(BlendKeepAlpha, EveryPathFollowsTheRuleForEveryAlphaAndTransparency)
{
    const int x = 5, y = 3;
    TestBitmap overlay(262, 256, true, 7);
    TestBitmap start(270, 262, true, 8);
    for (int c = 0; c < overlay.width(); ++c) {
        std::fill_n(overlay.pixel(c, 0), 3, uchar(255));
        std::fill_n(start.pixel(x + c, y), 3, uchar(0));
        std::fill_n(overlay.pixel(c, 1), 3, uchar(0));
        std::fill_n(start.pixel(x + c, y + 1), 3, uchar(255));
        for (int r = 2; r < overlay.height(); ++r)
            overlay.pixel(c, r)[0] = uchar(r);
    }
    const TestBitmap alpha = alphaLike(overlay, true, [](int c, int) { return c % 256; });

    for (int t = 0; t <= 255; ++t) {
        TestBitmap expected = start;
        for (int r = 0; r < overlay.height(); ++r)
            for (int c = 0; c < overlay.width(); ++c)
                for (int k = 0; k < 3; ++k) {
                    uchar &b = expected.pixel(x + c, y + r)[k];
                    b = mixedKeepingAlpha(b, overlay.pixel(c, r)[k], c % 256, t);
                }
        for (const KeepAlphaKernel &kernel : keepAlphaKernels) {
            if (kernel.isa && !blendIsaAvailable(*kernel.isa))
                continue;
            TestBitmap base = start;
            TestBitmap alphaCopy = alpha;
            ASSERT_TRUE(kernel.blend(base.view(), overlay.view(), alphaCopy.view(), x, y, t));
            ASSERT_EQ(base.bytes(), expected.bytes()) << kernel.name << " t=" << t;
        }
    }
}

TEST(BlendKeepAlpha, OpaqueAlphaGivesThePlainBlendOnRandomShapes)
{
    std::mt19937 rng(20261217);
    auto pick = [&rng](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
    for (int round = 0; round < 200; ++round) {
        const bool bottomUp = pick(0, 1);
        TestBitmap base(pick(1, 90), pick(1, 9), pick(0, 1), rng());
        TestBitmap overlay(pick(1, 90), pick(1, 9), bottomUp, rng());
        TestBitmap alpha = alphaLike(overlay, bottomUp, [](int, int) { return 255; });
        const int x = pick(0, base.width()), y = pick(0, base.height()), t = pick(0, 255);
        TestBitmap expected = base;
        const bool expectedResult = BlendBitmap24Reference(expected.view(), overlay.view(), x, y, t);
        for (const KeepAlphaKernel &kernel : keepAlphaKernels) {
            if (kernel.isa && !blendIsaAvailable(*kernel.isa))
                continue;
            TestBitmap blended = base;
            ASSERT_EQ(kernel.blend(blended.view(), overlay.view(), alpha.view(), x, y, t), expectedResult);
            ASSERT_EQ(blended.bytes(), expected.bytes()) << kernel.name << " round " << round;
        }
    }
}

TEST(BlendKeepAlpha, RefusesAMismatchedAlphaOrTransparencyBeforeTouchingAnything)
{
    struct Case {
        const char *what;
        int alphaWidth, alphaHeight;
        bool alphaBottomUp;
        PixelFormat alphaFormat;
        int t;
    };
    const Case cases[] = {
        {"narrower alpha", 8, 4, false, PixelFormat::Bgr24, 125},
        {"shorter alpha", 9, 3, false, PixelFormat::Bgr24, 125},
        {"alpha stored the other way up", 9, 4, true, PixelFormat::Bgr24, 125},
        {"alpha not 24 bit", 9, 4, false, PixelFormat::Other, 125},
        {"t below 0", 9, 4, false, PixelFormat::Bgr24, -1},
        {"t above 255", 9, 4, false, PixelFormat::Bgr24, 256},
    };
    for (const Case &c : cases) {
        TestBitmap base(9, 4, false, 1), overlay(9, 4, false, 2), alpha(c.alphaWidth, c.alphaHeight, c.alphaBottomUp, 3);
        const TestBitmap before = base;
        EXPECT_THROW(BlendBitmap24KeepAlpha(base.view(), overlay.view(), alpha.view(c.alphaFormat), 0, 0, c.t),
                     std::invalid_argument)
            << c.what;
        EXPECT_EQ(base.bytes(), before.bytes()) << c.what;
    }
    // The format of the two pictures is checked first, with the kernel's own message.
    TestBitmap base(9, 4, false, 1), overlay(9, 4, false, 2), alpha(9, 4, false, 3);
    try {
        BlendBitmap24KeepAlpha(base.view(), overlay.view(PixelFormat::Other), alpha.view(), 0, 0, 125);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "Bitmaps must be 24 bit");
    }
}

TEST(BlendKernelPaths, PortableAndSse2AreAlwaysThereOnX86)
{
    EXPECT_TRUE(blendIsaAvailable(BlendIsa::Portable));
#if defined(__x86_64__)
    EXPECT_TRUE(blendIsaAvailable(BlendIsa::Sse2));
    EXPECT_EQ(blendIsaAvailable(BlendIsa::Avx2), bool(__builtin_cpu_supports("avx2")));
#endif
}

} // namespace
