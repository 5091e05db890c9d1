// Our conversion of frames to yuv420p against the encoder's own conversion library, set up as its
// "format=yuv420p" filter sets it up (bicubic, same size, default matrix and ranges, one thread, on
// rows aligned to 64 bytes as its frames are): the same bytes, plane for plane.
#include "video/yuvframeconverter.h"

#include <QImage>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

int aligned(int bytes) { return (bytes + 63) / 64 * 64; }

struct FreeAv {
    void operator()(void *memory) const { av_free(memory); }
};
using AvBytes = std::unique_ptr<uint8_t, FreeAv>;

AvBytes zeroed(size_t bytes) { return AvBytes(static_cast<uint8_t *>(av_mallocz(bytes))); }

// The library's conversion of frame, packed as ours is. Its rows end in zeros, at least a pixel of
// them: the library reads one pixel past the end of a row of odd width.
std::vector<uchar> libraryConversion(const QImage &frame)
{
    const int width = frame.width();
    const int height = frame.height();
    const int chromaWidth = (width + 1) / 2;
    const int chromaHeight = (height + 1) / 2;
    const int rgbStride = aligned(3 * width + 3);
    const int strides[3] = {aligned(width), aligned(chromaWidth), aligned(chromaWidth)};
    const QImage rgb = frame.convertToFormat(QImage::Format_RGB888);
    AvBytes source = zeroed(size_t(rgbStride) * size_t(height));
    for (int y = 0; y < height; ++y)
        std::memcpy(source.get() + size_t(y) * size_t(rgbStride), rgb.constScanLine(y), size_t(3) * size_t(width));
    AvBytes planes[3] = {zeroed(size_t(strides[0]) * size_t(height)), zeroed(size_t(strides[1]) * size_t(chromaHeight)),
                         zeroed(size_t(strides[2]) * size_t(chromaHeight))};

    SwsContext *scaler = sws_alloc_context();
    EXPECT_NE(scaler, nullptr);
    for (const auto &[name, value] : std::vector<std::pair<const char *, int64_t>>{
             {"srcw", width}, {"srch", height}, {"src_format", AV_PIX_FMT_RGB24}, {"dstw", width}, {"dsth", height},
             {"dst_format", AV_PIX_FMT_YUV420P}, {"sws_flags", SWS_BICUBIC}})
        EXPECT_GE(av_opt_set_int(scaler, name, value, 0), 0) << name;
    EXPECT_GE(sws_init_context(scaler, nullptr, nullptr), 0);
    const uint8_t *const from[4] = {source.get(), nullptr, nullptr, nullptr};
    const int fromStride[4] = {rgbStride, 0, 0, 0};
    uint8_t *const to[4] = {planes[0].get(), planes[1].get(), planes[2].get(), nullptr};
    const int toStride[4] = {strides[0], strides[1], strides[2], 0};
    sws_scale(scaler, from, fromStride, 0, height, to, toStride);
    sws_freeContext(scaler);

    std::vector<uchar> packed;
    const int rows[3] = {height, chromaHeight, chromaHeight};
    const int rowBytes[3] = {width, chromaWidth, chromaWidth};
    for (int plane = 0; plane < 3; ++plane)
        for (int y = 0; y < rows[plane]; ++y) {
            const uint8_t *row = planes[plane].get() + size_t(y) * size_t(strides[plane]);
            packed.insert(packed.end(), row, row + rowBytes[plane]);
        }
    return packed;
}

std::vector<uchar> ourConversion(const QImage &frame, YuvRowCode code)
{
    YuvFrameConverter converter(frame.size(), code);
    std::vector<uchar> planes(size_t(converter.frameBytes()), 0xAA);
    converter.convert(frame, planes.data());
    return planes;
}

// Where two conversions first differ, in words.
std::string firstDifference(const std::vector<uchar> &ours, const std::vector<uchar> &library, QSize size)
{
    if (ours.size() != library.size())
        return "sizes " + std::to_string(ours.size()) + " and " + std::to_string(library.size());
    const size_t lumaBytes = size_t(size.width()) * size_t(size.height());
    const size_t chromaWidth = size_t(size.width() + 1) / 2;
    const size_t chromaBytes = chromaWidth * size_t(size.height() + 1) / 2;
    for (size_t i = 0; i < ours.size(); ++i) {
        if (ours[i] == library[i])
            continue;
        const char *plane = i < lumaBytes ? "luma" : i < lumaBytes + chromaBytes ? "blue" : "red";
        const size_t at = i < lumaBytes ? i : (i - lumaBytes) % chromaBytes;
        const size_t rowBytes = i < lumaBytes ? size_t(size.width()) : chromaWidth;
        return std::string(plane) + " at x " + std::to_string(at % rowBytes) + ", y " + std::to_string(at / rowBytes) + ": "
               + std::to_string(ours[i]) + " against " + std::to_string(library[i]);
    }
    return {};
}

enum class Pixels { Random, Extremes };

QImage frameOf(QSize size, Pixels pixels, std::mt19937 &random, QImage::Format format = QImage::Format_BGR888)
{
    QImage frame(size, format);
    for (int y = 0; y < size.height(); ++y) {
        uchar *row = frame.scanLine(y);
        for (int x = 0; x < 3 * size.width(); ++x)
            row[x] = pixels == Pixels::Random ? uchar(random()) : (random() & 1) ? 255 : 0;
    }
    return frame;
}

// With the machine's vector code and with the portable code.
void expectSameAsLibrary(const QImage &frame)
{
    const std::vector<uchar> library = libraryConversion(frame);
    for (const YuvRowCode code : {YuvRowCode::Best, YuvRowCode::Portable})
        EXPECT_EQ(firstDifference(ourConversion(frame, code), library, frame.size()), "")
            << frame.width() << " x " << frame.height() << (code == YuvRowCode::Best ? ", best code" : ", portable code");
}

TEST(YuvFrameConverter, EverySmallSizeGivesTheLibrarysBytes)
{
    // Odd and even widths and heights from one pixel, where the chroma filter is cut by both edges
    // and a last column pairs with black.
    std::mt19937 random(29);
    for (int height = 1; height <= 12; ++height)
        for (int width = 1; width <= 12; ++width)
            for (const Pixels pixels : {Pixels::Random, Pixels::Extremes})
                expectSameAsLibrary(frameOf(QSize(width, height), pixels, random));
}

TEST(YuvFrameConverter, LargerAndOddSizesGiveTheLibrarysBytes)
{
    // Widths around the vector sizes, one-pixel strips, a height whose chroma rows do not fall on
    // whole source rows (odd), the sizes the videos are made at, and a width whose rows leave
    // less than a pixel of padding when aligned.
    const QSize sizes[] = {{15, 40}, {17, 41}, {31, 33}, {33, 31}, {63, 64}, {64, 63}, {65, 65}, {97, 129},
                           {1, 301}, {301, 1},  {2, 300}, {300, 2},  {715, 715}, {1920, 1080}, {3840, 24}, {21, 22}};
    std::mt19937 random(715);
    for (const QSize size : sizes)
        for (const Pixels pixels : {Pixels::Random, Pixels::Extremes})
            expectSameAsLibrary(frameOf(size, pixels, random));
    // Qt's other 24-bit layout holds the same pixels red first.
    expectSameAsLibrary(frameOf(QSize(99, 51), Pixels::Random, random, QImage::Format_RGB888));
}

TEST(YuvFrameConverter, EveryColourGivesTheLibrarysBytes)
{
    // All 2^24 colours once, each beside the next blue: every luma value, and chroma pairs of
    // every red and green.
    QImage frame(4096, 4096, QImage::Format_BGR888);
    for (int y = 0; y < frame.height(); ++y) {
        uchar *row = frame.scanLine(y);
        for (int x = 0; x < frame.width(); ++x) {
            const uint32_t colour = uint32_t(y) * 4096 + uint32_t(x);
            row[3 * x] = uchar(colour);
            row[3 * x + 1] = uchar(colour >> 8);
            row[3 * x + 2] = uchar(colour >> 16);
        }
    }
    expectSameAsLibrary(frame);
}

} // namespace
