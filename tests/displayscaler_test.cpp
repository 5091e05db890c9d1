#include "compositing/displayscaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Smooth content with some grain, like a photograph.
QImage photo(int width, int height)
{
    QImage image(width, height, QImage::Format_BGR888);
    unsigned state = 7;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            const int grain = int(state >> 28) - 8;
            image.setPixel(x, y, qRgb(std::clamp(x * 255 / width + grain, 0, 255), std::clamp(y * 255 / height + grain, 0, 255),
                                      std::clamp((x + y) * 255 / (width + height) + grain, 0, 255)));
        }
    return image;
}

struct Difference {
    int largest = 0;
    double mean = 0;
};

Difference compare(const QImage &a, const QImage &b)
{
    Difference d;
    qint64 total = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (const int channel : {std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))}) {
                d.largest = std::max(d.largest, channel);
                total += channel;
            }
        }
    d.mean = double(total) / (3.0 * a.width() * a.height());
    return d;
}

QImage qtSmooth(const QImage &picture, QSize size)
{
    return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The display copy may take a shortcut, but it must look like Qt's smooth scaling of the whole.
TEST(ScaleForDisplayTest, LooksLikeQtsSmoothScaling)
{
    struct Case {
        QSize picture, shown;
    };
    for (const Case c : {Case{{715, 715}, {175, 175}}, Case{{1603, 901}, {175, 98}}, Case{{103, 71}, {20, 13}}}) {
        const QImage picture = photo(c.picture.width(), c.picture.height());
        const QImage shown = ScaleForDisplay(picture, c.shown);
        ASSERT_EQ(shown.size(), c.shown);
        const Difference d = compare(shown, qtSmooth(picture, c.shown));
        EXPECT_LE(d.largest, 6) << c.picture.width();
        EXPECT_LT(d.mean, 1.5) << c.picture.width();
    }
}

// Single-pixel stripes average to grey rather than turning into bands of one colour.
TEST(ScaleForDisplayTest, FineDetailAveragesOut)
{
    QImage stripes(900, 600, QImage::Format_BGR888);
    for (int y = 0; y < stripes.height(); ++y)
        for (int x = 0; x < stripes.width(); ++x)
            stripes.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    const QImage shown = ScaleForDisplay(stripes, {131, 87});
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            ASSERT_NEAR(qGray(shown.pixel(x, y)), 128, 4) << x << "," << y;
}

// A sharp edge lands where Qt puts it, to a fraction of a pixel.
TEST(ScaleForDisplayTest, SharpEdgesStayInPlace)
{
    for (const int edge : {100, 397, 401, 650, 1100, 1917}) {
        QImage picture(1920, 1080, QImage::Format_BGR888);
        picture.fill(Qt::white);
        for (int y = 0; y < picture.height(); ++y)
            std::memset(picture.scanLine(y), 0, size_t(3 * edge));
        const QSize shown(311, 175);
        const QImage ours = ScaleForDisplay(picture, shown);
        const QImage qts = qtSmooth(picture, shown);
        for (int x = 0; x < shown.width(); ++x)
            ASSERT_NEAR(qGray(ours.pixel(x, 80)), qGray(qts.pixel(x, 80)), 24) << "edge " << edge << ", column " << x;
    }
}

// The right and bottom edges are not lost when the picture is not a whole number of blocks.
TEST(ScaleForDisplayTest, EdgesSurvive)
{
    QImage picture(1000, 500, QImage::Format_BGR888);
    picture.fill(Qt::white);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 990; x < 1000; ++x)
            picture.setPixel(x, y, qRgb(255, 0, 0));
    const QImage shown = ScaleForDisplay(picture, {90, 45}); // blocks of 11: the last holds one column
    EXPECT_LT(qGreen(shown.pixel(89, 20)), 160);
    EXPECT_EQ(shown.pixel(40, 44), qRgb(255, 255, 255));
}

// A picture far larger than its box, cut into few blocks of rows: the spread-out blocks hold many
// more rows than the nominal block size, and white must stay white however many they hold.
TEST(ScaleForDisplayTest, TallBlocksOfWhiteStayWhite)
{
    QImage picture(1020, 764, QImage::Format_BGR888);
    picture.fill(Qt::white);
    const QImage shown = ScaleForDisplay(picture, {2, 1});
    ASSERT_EQ(shown.size(), QSize(2, 1));
    EXPECT_EQ(shown.pixel(0, 0) | 0xff000000u, qRgb(255, 255, 255));
    EXPECT_EQ(shown.pixel(1, 0) | 0xff000000u, qRgb(255, 255, 255));
}

TEST(ScaleForDisplayTest, OtherFormatsAndEnlargementsAreQtsOwn)
{
    const QImage small = photo(40, 30);
    EXPECT_EQ(ScaleForDisplay(small, {100, 75}), qtSmooth(small, {100, 75}));
    const QImage rgb32 = photo(400, 300).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(ScaleForDisplay(rgb32, {100, 75}), qtSmooth(rgb32, {100, 75}));
    EXPECT_TRUE(ScaleForDisplay(QImage(), {10, 10}).isNull());
    EXPECT_TRUE(ScaleForDisplay(small, {0, 10}).isNull());
}

} // namespace
