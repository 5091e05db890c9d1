// The one size bound of every loader: generous for real pictures, and a refusal that names the
// size and the limit.

#include "compositing/picturesizepolicy.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

TEST(PictureSizePolicy, TakesCameraPicturesAndPanoramasAndRefusesBeyond)
{
    const struct {
        qint64 width;
        qint64 height;
        const char *problem; // empty when taken
    } cases[] = {
        {1, 1, ""},
        {7360, 4912, ""},                  // a 45 MP camera
        {10000, 10000, ""},                // 100 MP
        {MaxPictureSide, 2, ""},           // the widest picture, as two long rows
        {15000, 10000, ""},                // the bound exactly
        {12247, 12248, "150 million pixels"},
        {MaxPicturePixels + 1, 1, "limit is 67108863 pixels on a side"},
        {1, MaxPictureSide + 1, "on a side"},
        {100000, 100000, "too large: 100000 \u00d7 100000 pixels, the limit is 150 million pixels"},
        {0, 10, "no usable size"},
        {10, -1, "no usable size"},
    };
    for (const auto &c : cases) {
        const std::string problem = PictureSizeProblem(c.width, c.height).toStdString();
        if (*c.problem == '\0')
            EXPECT_EQ(problem, "") << c.width << " x " << c.height;
        else
            EXPECT_NE(problem.find(c.problem), std::string::npos) << c.width << " x " << c.height << ": " << problem;
    }
}

TEST(PictureSizePolicy, EveryPictureItTakesFitsInAQImage)
{
    // The widest picture it takes, at the deepest format the decoders give for it.
    EXPECT_FALSE(QImage(int(MaxPictureSide), 1, QImage::Format_ARGB32).isNull());
    EXPECT_GE(qint64(PictureAllocationLimitMiB()) << 20, 8 * MaxPicturePixels);
}

} // namespace
