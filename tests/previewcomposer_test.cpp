#include "compositing/nearestinteger.h"
#include "compositing/picturerowsource.h"
#include "compositing/previewcomposer.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <thread>

namespace {

QImage solid(int width, int height, QColor colour, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(width, height, format);
    image.fill(colour);
    return image;
}

// A picture whose every pixel differs from its neighbours, so a wrong source row or column shows.
QImage gradient(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x + y) * 3 % 256));
    return image;
}

QRgb pixelAt(const QImage &image, int x, int y) { return image.pixel(x, y) | 0xff000000u; }

struct RoundingCase {
    qint64 n;
    double factor;
    qint64 expected;
};

TEST(NearestIntegerTest, RoundsTheExtendedProductHalfToEven)
{
    const RoundingCase cases[] = {
        {30, 715.0 / 100, 215},  // 214.5 in decimal, a little above in binary
        {5, 10.0 / 100, 1},      // 0.5 in decimal, a little above in binary
        {715, 1.1, 787},         // 786.5 in decimal
        {1, 50.0 / 100, 0},      // a true half goes to the even integer
        {3, 50.0 / 100, 2},
        {715, 1.25, 894},        // 893.75
        {715, 0.01, 7},
        {149, 0.01, 1},
        {150, 0.01, 2},
        {99, 715.0 / 100, 708},  // 707.85
    };
    for (const RoundingCase &c : cases)
        EXPECT_EQ(NearestInteger(c.n, c.factor), c.expected) << c.n << " x " << c.factor;
}

TEST(NearestIntegerTest, ZoomFactorIsThePercentage)
{
    EXPECT_EQ(PercentToFactor(100), 1.0);
    EXPECT_EQ(PercentToFactor(125), 1.25);
    EXPECT_EQ(PercentToFactor(1), 0.01);
    EXPECT_EQ(PercentToFactor(110), 1.1);
}

// Nearest-neighbour stretching from size source to size stretched: stretched pixel j shows the
// source pixel whose span covers its centre, (j + 1/2) * source / stretched rounded down.
int coveringSource(qint64 j, qint64 stretched, qint64 source)
{
    return int((2 * j + 1) * source / (2 * stretched));
}

// o + floor(t * (b - o) / 256) for one channel.
int mixedChannel(int b, int o, int t)
{
    const int n = t * (b - o);
    return o + (n >= 0 ? n / 256 : -((-n + 255) / 256));
}

struct ComposeCase {
    const char *name;
    QSize base;
    QSize overlay;
    SliderPositions sliders;
    double zoom;
    // Worked out by hand from the rounding rule: the scaled overlay's size and its offset.
    int w, h, x, y;
};

void PrintTo(const ComposeCase &c, std::ostream *out)
{
    *out << c.name;
}

class ComposeFollowsTheRules : public testing::TestWithParam<ComposeCase>
{};

// The composition stated pixel by pixel: a base pixel (c, r) inside the scaled overlay's rectangle
// at (x, y), cut at the base's edges, is mixed with the overlay pixel that stretched pixel
// (c - x, r - y) shows; every other pixel is the base's. Less than two columns or two rows of
// overlap: no preview.
// A picture handed over a row at a time, as a decoder would; counts the rows taken.
class ImageRows : public PictureRowSource
{
public:
    explicit ImageRows(const QImage &picture)
        : m_picture(picture.convertToFormat(QImage::Format_BGR888))
    {
    }
    QSize size() const override { return m_picture.size(); }
    void readRow(uchar *bgr) override
    {
        ASSERT_LT(m_rowsRead, m_picture.height()) << "a row past the last one was asked for";
        std::memcpy(bgr, m_picture.constScanLine(m_rowsRead++), 3 * size_t(m_picture.width()));
    }
    int rowsRead() const { return m_rowsRead; }

private:
    QImage m_picture;
    int m_rowsRead = 0;
};

TEST_P(ComposeFollowsTheRules, Case)
{
    const ComposeCase &c = GetParam();
    const QImage base = gradient(c.base.width(), c.base.height());
    const QImage overlay = gradient(c.overlay.width(), c.overlay.height()).mirrored(true, false);
    PreviewComposer composer;
    composer.setBase(base);
    composer.setOverlay(overlay);
    const QImage preview = composer.compose(c.sliders, c.zoom);

    const int right = std::min(c.x + c.w, base.width());   // exclusive
    const int bottom = std::min(c.y + c.h, base.height()); // exclusive
    if (right - c.x < 2 || bottom - c.y < 2) {
        EXPECT_TRUE(preview.isNull());
        PreviewComposer once;
        once.setBase(base);
        once.setOverlay(overlay);
        EXPECT_TRUE(once.takeComposed(c.sliders, c.zoom).isNull());
        PreviewComposer fromRows;
        fromRows.setBase(base);
        ImageRows rows(overlay);
        EXPECT_TRUE(fromRows.takeComposedFromRows(rows, c.sliders, c.zoom).isNull());
        return;
    }
    ASSERT_FALSE(preview.isNull());
    ASSERT_EQ(preview.format(), QImage::Format_BGR888);
    ASSERT_EQ(preview.size(), base.size());
    const int t = c.sliders.transparency;
    for (int r = 0; r < base.height(); ++r) {
        for (int col = 0; col < base.width(); ++col) {
            QRgb expected = pixelAt(base, col, r);
            if (col >= c.x && col < right && r >= c.y && r < bottom) {
                const QRgb b = expected;
                const QRgb o = overlay.pixel(coveringSource(col - c.x, c.w, overlay.width()),
                                             coveringSource(r - c.y, c.h, overlay.height()));
                expected = qRgb(mixedChannel(qRed(b), qRed(o), t), mixedChannel(qGreen(b), qGreen(o), t),
                                mixedChannel(qBlue(b), qBlue(o), t));
            }
            ASSERT_EQ(pixelAt(preview, col, r), expected) << "pixel " << col << ", " << r;
        }
    }

    // Composed once, in the base's own memory and with only the visible part stretched: the same.
    PreviewComposer once;
    once.setBase(gradient(c.base.width(), c.base.height()));
    once.setOverlay(gradient(c.overlay.width(), c.overlay.height()).mirrored(true, false));
    const QImage taken = once.takeComposed(c.sliders, c.zoom);
    EXPECT_EQ(taken, preview);
    EXPECT_TRUE(once.base().isNull() && once.overlay().isNull());

    // And with the overlay read a row at a time, blended band by band: the same, every row read.
    PreviewComposer fromRows;
    fromRows.setBase(gradient(c.base.width(), c.base.height()));
    ImageRows rows(overlay);
    EXPECT_EQ(fromRows.takeComposedFromRows(rows, c.sliders, c.zoom), preview);
    EXPECT_EQ(rows.rowsRead(), overlay.height());
    EXPECT_TRUE(fromRows.base().isNull());
}

INSTANTIATE_TEST_SUITE_P(Positions, ComposeFollowsTheRules, testing::Values(
    // 90 x 1.25 = 112.5 exactly: a true half goes to the even 112.
    ComposeCase{"zoom125", {120, 90}, {120, 90}, {125, 125, 0, 0}, 1.25, 150, 112, 0, 0},
    // X: 10 x 0.64 = 6.4; Y: 20 x 0.48 = 9.6.
    ComposeCase{"zoom1000", {64, 48}, {30, 20}, {60, 1000, 10, 20}, 10.0, 300, 200, 6, 10},
    ComposeCase{"shrunk", {100, 100}, {300, 200}, {0, 33, 5, 5}, 0.33, 99, 66, 5, 5},
    // 715 x 1.1 and 30 x 7.15 lie a little above 786.5 and 214.5 in binary.
    ComposeCase{"decimalHalves", {715, 20}, {715, 10}, {90, 110, 30, 50}, 1.1, 787, 11, 215, 10},
    // On a base 50 wide true halves occur: 3 x 0.5 gives 2, 1 x 0.5 gives 0.
    ComposeCase{"trueHalves", {50, 50}, {20, 20}, {200, 100, 3, 1}, 1.0, 20, 20, 2, 0},
    // 99 x 1.01 = 99.99: the overlay starts at the base's last column, one column is no overlap.
    ComposeCase{"offsetFar", {101, 77}, {40, 40}, {250, 100, 99, 99}, 1.0, 40, 40, 100, 76},
    ComposeCase{"overlayLarger", {50, 40}, {90, 70}, {125, 100, 30, 40}, 1.0, 90, 70, 15, 16},
    // 33 rows show: one band of 32 would leave a single row, which the kernel counts as no overlap.
    ComposeCase{"bandWithOneRowMore", {60, 66}, {40, 40}, {125, 100, 10, 50}, 1.0, 40, 40, 6, 33}),
    [](const testing::TestParamInfo<ComposeCase> &info) { return std::string(info.param.name); });

TEST(PreviewComposerTest, DefaultPositionsBlendTheWholeOverlay)
{
    PreviewComposer composer;
    composer.setBase(solid(715, 715, QColor(200, 100, 0)));
    composer.setOverlay(solid(715, 715, QColor(100, 200, 255)));
    const QImage preview = composer.compose({}, 1.0);
    ASSERT_EQ(preview.size(), QSize(715, 715));
    // 200 under 100 at 125 gives 148, 100 under 200 gives 151, 0 under 255 gives 130.
    EXPECT_EQ(pixelAt(preview, 0, 0), qRgb(148, 151, 130));
    EXPECT_EQ(pixelAt(preview, 714, 714), qRgb(148, 151, 130));
}

TEST(PreviewComposerTest, OffsetsArePercentOfTheBase)
{
    PreviewComposer composer;
    composer.setBase(solid(715, 715, Qt::red));
    composer.setOverlay(solid(715, 715, Qt::blue));

    QImage preview = composer.compose({0, 100, 30, 0}, 1.0); // X = 30 puts the overlay at 215, not 214
    EXPECT_EQ(pixelAt(preview, 214, 0), qRgb(255, 0, 0));
    EXPECT_EQ(pixelAt(preview, 215, 0), qRgb(0, 0, 255));

    preview = composer.compose({0, 100, 99, 99}, 1.0); // 708: seven columns and rows of overlap
    EXPECT_EQ(pixelAt(preview, 707, 707), qRgb(255, 0, 0));
    EXPECT_EQ(pixelAt(preview, 708, 708), qRgb(0, 0, 255));
    EXPECT_EQ(pixelAt(preview, 708, 707), qRgb(255, 0, 0));
}

TEST(PreviewComposerTest, TinyScaledOverlayEmptiesThePreview)
{
    PreviewComposer composer;
    composer.setBase(solid(715, 715, Qt::red));
    composer.setOverlay(solid(715, 715, Qt::blue));
    EXPECT_FALSE(composer.compose({125, 1, 0, 0}, 0.01).isNull()); // 7 × 7

    composer.setOverlay(solid(149, 149, Qt::blue));
    EXPECT_TRUE(composer.compose({125, 1, 0, 0}, 0.01).isNull()); // 1 × 1 counts as no overlap
    composer.setOverlay(solid(150, 150, Qt::blue));
    EXPECT_FALSE(composer.compose({125, 1, 0, 0}, 0.01).isNull()); // 2 × 2

    composer.setBase(solid(50, 50, Qt::red)); // on a small base X = 99 lies outside
    composer.setOverlay(solid(50, 50, Qt::blue));
    EXPECT_TRUE(composer.compose({125, 100, 99, 0}, 1.0).isNull());
}

TEST(PreviewComposerTest, TransparentPartsShowWhite)
{
    PreviewComposer composer;
    QImage base = solid(20, 20, Qt::transparent, QImage::Format_ARGB32);
    QImage overlay = solid(20, 20, QColor(0, 0, 0, 0), QImage::Format_ARGB32);
    {
        QPainter painter(&overlay);
        painter.fillRect(0, 0, 10, 20, QColor(0, 0, 0, 255));
    }
    composer.setBase(base);
    composer.setOverlay(overlay);
    const QImage preview = composer.compose({0, 100, 0, 0}, 1.0);
    EXPECT_EQ(pixelAt(preview, 5, 5), qRgb(0, 0, 0));        // opaque overlay part
    EXPECT_EQ(pixelAt(preview, 15, 5), qRgb(255, 255, 255)); // transparent over transparent: white
}

// Base (200, 100, 0) under an overlay (0, 255, 50) whose columns 0-1 are clear, 2-3 half and 4-7
// fully opaque, at t = 125. Kept, alpha 255 gives the plain mix (97, 179, 25); alpha 128 gives the
// overlay 66/256 (131 * 128 / 255 = 65.76): (190 * 200 >> 8, (190 * 100 + 66 * 255) >> 8, 66 * 50 >> 8);
// alpha 0 leaves the base.
TEST(PreviewComposerTest, KeptOverlayAlphaWeighsEachPixel)
{
    QImage overlay = solid(8, 4, QColor(0, 255, 50, 255), QImage::Format_ARGB32);
    {
        QPainter painter(&overlay);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(0, 0, 2, 4, QColor(0, 255, 50, 0));
        painter.fillRect(2, 0, 2, 4, QColor(0, 255, 50, 128));
    }
    PreviewComposer composer;
    composer.setBase(solid(8, 4, QColor(200, 100, 0)));
    composer.setKeepOverlayAlpha(true);
    composer.setOverlay(overlay);
    const QImage kept = composer.compose({125, 100, 0, 0}, 1.0).copy();
    EXPECT_EQ(pixelAt(kept, 1, 3), qRgb(200, 100, 0));
    EXPECT_EQ(pixelAt(kept, 2, 0), qRgb(148, 139, 12));
    EXPECT_EQ(pixelAt(kept, 7, 3), qRgb(97, 179, 25));

    // Stretched to twice its size and cut at the base, the alpha follows its colours.
    const QImage zoomed = composer.compose({125, 200, 0, 0}, 2.0).copy();
    EXPECT_EQ(pixelAt(zoomed, 3, 3), qRgb(200, 100, 0));
    EXPECT_EQ(pixelAt(zoomed, 4, 0), qRgb(148, 139, 12));
    EXPECT_EQ(pixelAt(zoomed, 7, 3), qRgb(148, 139, 12));

    // Switched off, the overlay is drawn over white again; switched back on, the same as before.
    composer.setKeepOverlayAlpha(false);
    const QImage flattened = composer.compose({125, 100, 0, 0}, 1.0).copy();
    EXPECT_NE(pixelAt(flattened, 1, 3), qRgb(200, 100, 0));
    EXPECT_EQ(pixelAt(flattened, 7, 3), qRgb(97, 179, 25));
    composer.setKeepOverlayAlpha(true);
    EXPECT_EQ(composer.compose({125, 100, 0, 0}, 1.0), kept);
}

// Without transparent pixels the option changes nothing, also when the picture has an alpha channel.
TEST(PreviewComposerTest, KeptAlphaOfAnOpaqueOverlayChangesNoPixel)
{
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied}) {
        const QImage overlay = gradient(37, 23).convertToFormat(format);
        for (const SliderPositions &sliders : {SliderPositions{0, 100, 0, 0}, SliderPositions{125, 150, 10, 20},
                                               SliderPositions{250, 60, 50, 3}}) {
            PreviewComposer plain, keeping;
            keeping.setKeepOverlayAlpha(true);
            for (PreviewComposer *composer : {&plain, &keeping}) {
                composer->setBase(gradient(41, 29).mirrored(true, true));
                composer->setOverlay(overlay);
            }
            const double zoom = sliders.zoom / 100.0;
            EXPECT_EQ(keeping.compose(sliders, zoom), plain.compose(sliders, zoom)) << "format " << int(format);
        }
    }
}

// The same overlay and numbers as above, made ready on another thread the way the window's loads
// do it; one made for the other setting of the option is made again when it is handed over.
TEST(PreviewComposerTest, PicturesMadeReadyBeforehandFollowTheSameRules)
{
    QImage overlay = solid(8, 4, QColor(0, 255, 50, 255), QImage::Format_ARGB32);
    {
        QPainter painter(&overlay);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(0, 0, 2, 4, QColor(0, 255, 50, 0));
        painter.fillRect(2, 0, 2, 4, QColor(0, 255, 50, 128));
    }
    ComposerPicture base, keptOverlay, flatOverlay;
    std::thread([&] {
        base = ComposerPicture::forBase(solid(8, 4, QColor(200, 100, 0)));
        keptOverlay = ComposerPicture::forOverlay(overlay, true);
        flatOverlay = ComposerPicture::forOverlay(overlay, false);
    }).join();

    PreviewComposer composer;
    composer.setBase(base);
    composer.setKeepOverlayAlpha(true);
    composer.setOverlay(keptOverlay);
    QImage preview = composer.compose({125, 100, 0, 0}, 1.0).copy();
    EXPECT_EQ(pixelAt(preview, 1, 3), qRgb(200, 100, 0));
    EXPECT_EQ(pixelAt(preview, 2, 0), qRgb(148, 139, 12));
    EXPECT_EQ(pixelAt(preview, 7, 3), qRgb(97, 179, 25));

    // Made for drawing over white while the option was switched on in the meantime: kept after all.
    composer.setOverlay(flatOverlay);
    EXPECT_EQ(composer.compose({125, 100, 0, 0}, 1.0), preview);

    // And the other way round: drawn over white, so the clear columns are no longer the base.
    composer.setKeepOverlayAlpha(false);
    composer.setOverlay(keptOverlay);
    preview = composer.compose({125, 100, 0, 0}, 1.0).copy();
    EXPECT_NE(pixelAt(preview, 1, 3), qRgb(200, 100, 0));
    EXPECT_EQ(pixelAt(preview, 7, 3), qRgb(97, 179, 25));
}

TEST(PreviewComposerTest, NothingToComposeWithoutBothPictures)
{
    PreviewComposer composer;
    composer.setBase(solid(10, 10, Qt::red));
    EXPECT_TRUE(composer.compose({}, 1.0).isNull());
}

// Each pixel straight from the rule.
QImage stretchedPixelByPixel(const QImage &source, int width, int height, int left, int top, int clipWidth,
                             int clipHeight)
{
    QImage result(clipWidth, clipHeight, QImage::Format_BGR888);
    for (int r = 0; r < clipHeight; ++r)
        for (int c = 0; c < clipWidth; ++c)
            result.setPixel(c, r, source.pixel(coveringSource(left + c, width, source.width()),
                                               coveringSource(top + r, height, source.height())));
    return result;
}

TEST(StretchNearestClippedTest, MatchesTheRuleAtEveryEdge)
{
    struct Case {
        QSize source, stretched;
        QRect clip;
    };
    const Case cases[] = {
        {{7, 5}, {23, 17}, {0, 0, 23, 17}},   // enlarged: repeated rows and columns, last column read at the row's end
        {{7, 5}, {23, 17}, {5, 3, 11, 9}},    // a window inside the enlarged picture
        {{31, 9}, {10, 4}, {0, 0, 10, 4}},    // shrunk: dropped rows and columns
        {{5, 5}, {5, 5}, {0, 0, 5, 5}},       // its own size
        {{1, 1}, {9, 2}, {0, 0, 9, 2}},       // one pixel spread out
        {{3, 2}, {2, 1}, {1, 0, 1, 1}},       // one column
    };
    for (const Case &c : cases) {
        const QImage source = FlattenOverWhite(gradient(c.source.width(), c.source.height()));
        const QImage stretched = StretchNearestClipped(source, c.stretched.width(), c.stretched.height(), c.clip.x(),
                                                       c.clip.y(), c.clip.width(), c.clip.height());
        EXPECT_EQ(stretched, stretchedPixelByPixel(source, c.stretched.width(), c.stretched.height(), c.clip.x(),
                                                   c.clip.y(), c.clip.width(), c.clip.height()))
            << c.source.width() << "x" << c.source.height() << " to " << c.stretched.width() << "x"
            << c.stretched.height();
    }
}

// The composer keeps the stretched overlay and the last preview's buffer between compositions; a
// run of slider and picture changes must still give what a composer made afresh gives, and a
// preview someone still holds must never change.
TEST(PreviewComposerTest, KeptWorkNeverShowsInTheResult)
{
    struct Step {
        SliderPositions sliders;
        double zoom;
        bool newOverlay; // another overlay of the same size
    };
    const Step steps[] = {
        {{125, 100, 0, 0}, 1.0, false},   {{60, 100, 0, 0}, 1.0, false},     {{60, 125, 0, 0}, 1.25, false},
        {{60, 125, 30, 20}, 1.25, false}, {{250, 125, 30, 20}, 1.25, false}, {{250, 300, 10, 0}, 3.0, false},
        {{0, 300, 10, 0}, 3.0, true},     {{0, 50, 99, 99}, 0.5, false},     {{125, 50, 0, 0}, 0.5, false},
    };
    PreviewComposer kept;
    kept.setBase(gradient(97, 61));
    QImage overlay = gradient(80, 70).mirrored(true, true);
    kept.setOverlay(overlay);
    QImage held; // every other preview is still shown or being saved while the next one is made
    QImage heldCopy;
    bool hold = false;
    for (const Step &step : steps) {
        if (step.newOverlay) {
            overlay = gradient(80, 70);
            kept.setOverlay(overlay);
        }
        PreviewComposer fresh;
        fresh.setBase(kept.base());
        fresh.setOverlay(overlay);
        const QImage preview = kept.compose(step.sliders, step.zoom);
        EXPECT_EQ(preview, fresh.compose(step.sliders, step.zoom)) << step.sliders.transparency << " " << step.zoom;
        EXPECT_EQ(held, heldCopy);
        hold = !hold;
        held = hold ? preview : QImage();
        heldCopy = held.copy();
    }
}

// The stretched overlay is cut to the base it was made for; a larger base loaded later at the same
// zoom must see the whole stretched overlay again, not the old base's share of it.
TEST(PreviewComposerTest, NewBaseAtTheSameZoomUsesTheWholeStretch)
{
    const QImage overlay = gradient(80, 70);
    const SliderPositions zoomed{0, 125, 0, 0};
    PreviewComposer kept;
    kept.setOverlay(overlay);
    kept.setBase(gradient(40, 30));
    kept.compose(zoomed, 1.25);
    kept.compose({}, 1.0); // back to 100 %, as a load's slider reset does
    kept.setBase(gradient(160, 120));

    PreviewComposer fresh;
    fresh.setOverlay(overlay);
    fresh.setBase(kept.base());
    EXPECT_EQ(kept.compose(zoomed, 1.25), fresh.compose(zoomed, 1.25));
}

TEST(PreviewComposerTest, TooLargeAPictureIsAClearError)
{
    const QImage source = solid(4, 4, Qt::red);
    try {
        StretchNearestClipped(source, 200000, 200000, 0, 0, 200000, 200000);
        FAIL() << "no error";
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "The picture is too large to compose (200000 x 200000 pixels)");
    }
}

} // namespace
