/*
 * Provides colour references for the tests. It builds ICC profiles in memory with Little CMS, and
 * it computes the sRGB pixels those profiles should yield and the CMYK inks sRGB should yield
 * through them. It writes JPEG and PNG files tagged with a given profile, reads the embedded
 * profile back from JPEG, PNG, WebP or TIFF files, and reads the raw inks of CMYK JPEGs. Every
 * reference conversion uses relative colorimetric intent with black point compensation. Each
 * profile is built once a process by its cached accessor, and errors surface as
 * std::runtime_error.
 */
#include "support/colourreference.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>
#include <lcms2.h>
#include <png.h>
#include <tiffio.h>
#include <webp/demux.h>

namespace {

// The first call passes no buffer and only learns the size, and the second fills a buffer of that
// size. The profile is closed here, so callers hand over ownership and must not use it afterwards.
QByteArray saved(cmsHPROFILE profile)
{
    cmsUInt32Number bytes = 0;
    cmsSaveProfileToMem(profile, nullptr, &bytes);
    QByteArray icc(qsizetype(bytes), '\0');
    cmsSaveProfileToMem(profile, icc.data(), &bytes);
    cmsCloseProfile(profile);
    return icc;
}

// One curve serves all three channels. This function takes the caller's curve and frees it once
// the profile exists.
QByteArray rgbProfile(cmsCIExyY white, cmsCIExyYTRIPLE primaries, cmsToneCurve *curve)
{
    cmsToneCurve *curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    return saved(profile);
}

// White points in xyY with luminance 1; d50 is used only for the ProPhoto profile.
const cmsCIExyY d65{0.3127, 0.3290, 1.0};
const cmsCIExyY d50{0.3457, 0.3585, 1.0};

cmsToneCurve *srgbCurve()
{
    // Type 4 parametric curve: Y = (aX + b)^g for X >= d and Y = cX below it, with g = 2.4, a =
    // 1/1.055, b = 0.055/1.055, c = 1/12.92 and d = 0.04045, which is the sRGB transfer curve.
    const double parameters[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    return cmsBuildParametricToneCurve(nullptr, 4, parameters);
}

// The transform from profile's pixels to sRGB the program is meant to make.
cmsHTRANSFORM toSrgb(const QByteArray &icc, cmsUInt32Number format)
{
    // Both profiles are closed as soon as the transform exists, so the caller owns only the
    // transform and must delete it.
    cmsHPROFILE source = cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size()));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform = cmsCreateTransform(source, format, srgb, TYPE_BGRA_8, INTENT_RELATIVE_COLORIMETRIC,
                                                 cmsFLAGS_BLACKPOINTCOMPENSATION);
    cmsCloseProfile(source);
    cmsCloseProfile(srgb);
    if (!transform)
        throw std::runtime_error("Little CMS cannot join the profile to sRGB");
    return transform;
}

// Naive inks through sRGB, for the printer profile's tables.
struct Samplers {
    // Both convert between sRGB doubles in 0..1 and Lab doubles; the profile's table samplers
    // receive them as cargo.
    cmsHTRANSFORM srgbToLab;
    cmsHTRANSFORM labToSrgb;
};

// Each ink dims its own channel, and black dims all three: for example c = 0.5 and k = 0.5 give
// red (1 - 0.5)(1 - 0.5) = 0.25. The Lab of that sRGB colour is stored in 16-bit encoded form.
// Returning 1 lets Little CMS go on to the next grid point.
int cmykToLab(const cmsUInt16Number in[], cmsUInt16Number out[], void *cargo)
{
    const auto *samplers = static_cast<const Samplers *>(cargo);
    const double c = in[0] / 65535.0, m = in[1] / 65535.0, y = in[2] / 65535.0, k = in[3] / 65535.0;
    const double rgb[3] = {(1 - c) * (1 - k), (1 - m) * (1 - k), (1 - y) * (1 - k)};
    cmsCIELab lab;
    cmsDoTransform(samplers->srgbToLab, rgb, &lab, 1);
    cmsFloat2LabEncoded(out, &lab);
    return 1;
}

// Lab colours outside sRGB give channels beyond 0..1, hence the clamp. Black is 1 minus the
// largest channel, and each other ink is scaled by 1 - k. For rgb (0.5, 0.25, 0.25), k = 0.5, c =
// (1 - 0.5 - 0.5)/0.5 = 0 and m = y = (1 - 0.25 - 0.5)/0.5 = 0.5. Pure black gives k = 1, and the
// k >= 1 branch sets the other inks to 0 instead of dividing by zero.
int labToCmyk(const cmsUInt16Number in[], cmsUInt16Number out[], void *cargo)
{
    const auto *samplers = static_cast<const Samplers *>(cargo);
    cmsCIELab lab;
    cmsLabEncoded2Float(&lab, in);
    double rgb[3];
    cmsDoTransform(samplers->labToSrgb, &lab, rgb, 1);
    for (double &v : rgb)
        v = std::clamp(v, 0.0, 1.0);
    const double k = 1 - std::max({rgb[0], rgb[1], rgb[2]});
    for (int i = 0; i < 3; ++i)
        out[i] = cmsUInt16Number(std::lround(k >= 1 ? 0 : (1 - rgb[i] - k) / (1 - k) * 65535));
    out[3] = cmsUInt16Number(std::lround(k * 65535));
    return 1;
}

// Throws rather than using a gtest assertion, so the functions below can stop inside
// value-returning code.
void fail(const std::string &what)
{
    throw std::runtime_error(what);
}

} // namespace

QByteArray madeAdobeRgbProfile()
{
    // D65 white, these primaries and a single gamma of 563/256, about 2.2, on all three channels.
    return rgbProfile(d65, {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}}, cmsBuildGamma(nullptr, 563.0 / 256));
}

QByteArray madeDisplayP3Profile()
{
    // D65 white with wider primaries, on the same sRGB tone curve as srgbCurve.
    return rgbProfile(d65, {{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}}, srgbCurve());
}

QByteArray madeProPhotoProfile()
{
    // D50 white, primaries reaching beyond the visible gamut, and gamma 1.8.
    return rgbProfile(d50, {{0.7347, 0.2653, 1}, {0.1596, 0.8404, 1}, {0.0366, 0.0001, 1}}, cmsBuildGamma(nullptr, 1.8));
}

QByteArray madeSrgbProfile()
{
    return saved(cmsCreate_sRGBProfile());
}

QByteArray madeGreyProfile()
{
    // D50 white with gamma 1.8; the curve is freed once the profile holds it.
    cmsToneCurve *curve = cmsBuildGamma(nullptr, 1.8);
    cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), curve);
    cmsFreeToneCurve(curve);
    return saved(profile);
}

// Builds a version 2 output profile for CMYK with a Lab connection space, from its own two tables.
// AToB0 maps inks to Lab and BToA0 maps Lab back to inks, both sampled from the plain formulas
// above. The two sRGB/Lab transforms are needed only while the tables are sampled, and they are
// deleted before the profile is saved.
QByteArray madeCmykProfile()
{
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    Samplers samplers{cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0),
                      cmsCreateTransform(lab, TYPE_Lab_DBL, srgb, TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC, 0)};
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 2.1); // lut16 tables: v4's mAB wants curves around its table
    cmsSetDeviceClass(profile, cmsSigOutputClass);
    cmsSetColorSpace(profile, cmsSigCmykData);
    cmsSetPCS(profile, cmsSigLabData);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsMLU *description = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(description, "en", "US", "Plain inks");
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, description);
    cmsMLUfree(description);

    cmsPipeline *forward = cmsPipelineAlloc(nullptr, 4, 3);
    // 9 grid points on each of the 4 inks give 9^4 = 6561 entries, each filled by cmykToLab.
    cmsStage *forwardTable = cmsStageAllocCLut16bit(nullptr, 9, 4, 3, nullptr);
    cmsStageSampleCLut16bit(forwardTable, cmykToLab, &samplers, 0);
    cmsPipelineInsertStage(forward, cmsAT_END, forwardTable);
    cmsWriteTag(profile, cmsSigAToB0Tag, forward);
    cmsPipelineFree(forward);

    cmsPipeline *backward = cmsPipelineAlloc(nullptr, 3, 4);
    // 17 points on each of L, a and b give 17^3 = 4913 entries, each filled by labToCmyk.
    cmsStage *backwardTable = cmsStageAllocCLut16bit(nullptr, 17, 3, 4, nullptr);
    cmsStageSampleCLut16bit(backwardTable, labToCmyk, &samplers, 0);
    cmsPipelineInsertStage(backward, cmsAT_END, backwardTable);
    cmsWriteTag(profile, cmsSigBToA0Tag, backward);
    cmsPipelineFree(backward);

    cmsDeleteTransform(samplers.srgbToLab);
    cmsDeleteTransform(samplers.labToSrgb);
    cmsCloseProfile(srgb);
    cmsCloseProfile(lab);
    return saved(profile);
}

QImage referenceToSrgb(const QImage &picture, const QByteArray &profile)
{
    // Converting first gives every row four bytes a pixel, which TYPE_BGRA_8 reads.
    const QImage source = picture.convertToFormat(QImage::Format_RGB32);
    QImage result(source.size(), QImage::Format_RGB32);
    result.fill(Qt::black); // the fourth byte stays opaque: Little CMS leaves it alone
    cmsHTRANSFORM transform = toSrgb(profile, TYPE_BGRA_8);
    for (int y = 0; y < source.height(); ++y)
        cmsDoTransform(transform, source.constScanLine(y), result.scanLine(y), cmsUInt32Number(source.width()));
    cmsDeleteTransform(transform);
    return result;
}

// The picture must hold one byte a pixel, such as an 8-bit greyscale QImage, because each scan
// line is read as TYPE_GRAY_8.
QImage referenceGreyToSrgb(const QImage &grey, const QByteArray &profile)
{
    QImage result(grey.size(), QImage::Format_RGB32);
    result.fill(Qt::black);
    cmsHTRANSFORM transform = toSrgb(profile, TYPE_GRAY_8);
    for (int y = 0; y < grey.height(); ++y)
        cmsDoTransform(transform, grey.constScanLine(y), result.scanLine(y), cmsUInt32Number(grey.width()));
    cmsDeleteTransform(transform);
    return result;
}

// The inks are packed rows of width * 4 bytes with no padding, so cmyk must hold at least width *
// height * 4 bytes.
QImage referenceCmykToSrgb(const QByteArray &cmyk, int width, int height, const QByteArray &profile)
{
    QImage result(width, height, QImage::Format_RGB32);
    result.fill(Qt::black);
    cmsHTRANSFORM transform = toSrgb(profile, TYPE_CMYK_8);
    for (int y = 0; y < height; ++y)
        cmsDoTransform(transform, cmyk.constData() + qsizetype(y) * width * 4, result.scanLine(y), cmsUInt32Number(width));
    cmsDeleteTransform(transform);
    return result;
}

// This is the opposite direction, sRGB to the profile's inks, and it returns the same packed
// layout that referenceCmykToSrgb and writeCmykJpeg take.
QByteArray referenceSrgbToCmyk(const QImage &picture, const QByteArray &profile)
{
    const QImage source = picture.convertToFormat(QImage::Format_RGB32);
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE target = cmsOpenProfileFromMem(profile.constData(), cmsUInt32Number(profile.size()));
    cmsHTRANSFORM transform =
        cmsCreateTransform(srgb, TYPE_BGRA_8, target, TYPE_CMYK_8, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_BLACKPOINTCOMPENSATION);
    cmsCloseProfile(srgb);
    cmsCloseProfile(target);
    QByteArray cmyk(qsizetype(source.width()) * source.height() * 4, '\0');
    for (int y = 0; y < source.height(); ++y)
        cmsDoTransform(transform, source.constScanLine(y), cmyk.data() + qsizetype(y) * source.width() * 4,
                       cmsUInt32Number(source.width()));
    cmsDeleteTransform(transform);
    return cmyk;
}

namespace {

// Owns an open file for libjpeg; a failed open throws, and the destructor closes the file when
// writing or reading ends.
struct JpegFile {
    std::FILE *file;
    explicit JpegFile(const QString &path, const char *mode)
        : file(std::fopen(QFile::encodeName(path).constData(), mode))
    {
        if (!file)
            fail("cannot open " + path.toStdString());
    }
    ~JpegFile() { std::fclose(file); }
};

// Writes rows of components bytes a pixel in colour space.
void writeJpeg(const QString &path, int width, int height, int components, J_COLOR_SPACE space, const QByteArray &profile,
               int quality, const std::function<void(int, JSAMPLE *)> &row)
{
    JpegFile out(path, "wb");
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, out.file);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = space;
    jpeg_set_defaults(&info);
    // The final TRUE restricts the quantisation tables to baseline values.
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // libjpeg accepts the ICC marker only after jpeg_start_compress and before the first scan
    // line. An empty profile leaves the file untagged.
    if (!profile.isEmpty())
        jpeg_write_icc_profile(&info, reinterpret_cast<const JOCTET *>(profile.constData()), unsigned(profile.size()));
    // A single row buffer that the callback refills for each line before it is written.
    std::vector<JSAMPLE> samples(size_t(width) * components);
    for (int y = 0; y < height; ++y) {
        row(y, samples.data());
        JSAMPROW rows[1] = {samples.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
}

} // namespace

void writeTaggedJpeg(const QImage &picture, const QByteArray &profile, const QString &path, int quality)
{
    // RGB888 stores three bytes a pixel in R, G, B order, so each row copies straight into the
    // samples.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    writeJpeg(path, rgb.width(), rgb.height(), 3, JCS_RGB, profile, quality,
              [&](int y, JSAMPLE *row) { std::memcpy(row, rgb.constScanLine(y), size_t(rgb.width()) * 3); });
}

void writeGreyJpeg(const QImage &grey, const QByteArray &profile, const QString &path)
{
    // As with referenceGreyToSrgb, the picture must hold one byte a pixel.
    writeJpeg(path, grey.width(), grey.height(), 1, JCS_GRAYSCALE, profile, 95,
              [&](int y, JSAMPLE *row) { std::memcpy(row, grey.constScanLine(y), size_t(grey.width())); });
}

void writeCmykJpeg(const QByteArray &cmyk, int width, int height, const QByteArray &profile, const QString &path)
{
    // libjpeg marks CMYK with Adobe's marker, whose readers take the inks inverted.
    writeJpeg(path, width, height, 4, JCS_CMYK, profile, 95, [&](int y, JSAMPLE *row) {
        // Each byte is flipped, so 0 ink is written as 255 and 255 as 0. cmykSamplesOf flips them
        // back when it sees that marker.
        for (int i = 0; i < width * 4; ++i)
            row[i] = JSAMPLE(255 - uchar(cmyk[qsizetype(y) * width * 4 + i]));
    });
}

void writeTaggedPng(const QImage &picture, const QByteArray &profile, const QString &path)
{
    // RGB888 rows match PNG's 8-bit RGB colour type byte for byte.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    std::FILE *file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        fail("cannot open " + path.toStdString());
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(rgb.width()), png_uint_32(rgb.height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!profile.isEmpty())
        png_set_iCCP(png, info, "test", 0, reinterpret_cast<png_const_bytep>(profile.constData()), png_uint_32(profile.size()));
    png_write_info(png, info);
    for (int y = 0; y < rgb.height(); ++y)
        png_write_row(png, rgb.constScanLine(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// Chooses the reader by the file's first bytes: the JPEG start marker, the PNG signature or a RIFF
// header, with TIFF tried for anything else. A known file without a profile gives an empty array,
// while a file that is unreadable or of an unknown kind throws.
QByteArray profileInFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail("cannot read " + path.toStdString());
    const QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xff\xd8")) {
        jpeg_decompress_struct info{};
        jpeg_error_mgr errors{};
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(bytes.constData()), static_cast<unsigned long>(bytes.size()));
        // Only APP2 markers carry ICC data. They must be kept before the header is read, or
        // jpeg_read_icc_profile finds nothing to join.
        jpeg_save_markers(&info, JPEG_APP0 + 2, 0xffff);
        jpeg_read_header(&info, TRUE);
        JOCTET *data = nullptr;
        unsigned length = 0;
        QByteArray icc;
        if (jpeg_read_icc_profile(&info, &data, &length)) {
            icc = QByteArray(reinterpret_cast<const char *>(data), qsizetype(length));
            // jpeg_read_icc_profile hands back a buffer allocated with malloc, so it is freed with
            // free once copied.
            std::free(data);
        }
        jpeg_destroy_decompress(&info);
        return icc;
    }
    if (bytes.startsWith("\x89PNG")) {
        // PNG is read a second time from the file, because libpng is set up here for stdio input.
        std::FILE *in = std::fopen(QFile::encodeName(path).constData(), "rb");
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_init_io(png, in);
        png_read_info(png, info);
        png_charp name = nullptr;
        int compression = 0;
        png_bytep data = nullptr;
        png_uint_32 length = 0;
        QByteArray icc;
        if (png_get_iCCP(png, info, &name, &compression, &data, &length))
            icc = QByteArray(reinterpret_cast<const char *>(data), qsizetype(length));
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(in);
        return icc;
    }
    if (bytes.startsWith("RIFF")) {
        const WebPData data{reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())};
        WebPDemuxer *demuxer = WebPDemux(&data);
        QByteArray icc;
        WebPChunkIterator chunk;
        // Chunk index 1 is the first ICCP chunk. A failed demux skips the lookup, and the result
        // stays empty.
        if (demuxer && WebPDemuxGetChunk(demuxer, "ICCP", 1, &chunk)) {
            icc = QByteArray(reinterpret_cast<const char *>(chunk.chunk.bytes), qsizetype(chunk.chunk.size));
            WebPDemuxReleaseChunkIterator(&chunk);
        }
        WebPDemuxDelete(demuxer);
        return icc;
    }
    // Any file that is not JPEG, PNG or RIFF is handed to libtiff.
    TIFF *tiff = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tiff)
        fail("not a file with a known profile: " + path.toStdString());
    uint32_t length = 0;
    void *data = nullptr;
    QByteArray icc;
    if (TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &length, &data))
        icc = QByteArray(static_cast<const char *>(data), qsizetype(length));
    TIFFClose(tiff);
    return icc;
}

// Decodes a JPEG to CMYK samples and reports its size through width and height. If the file
// carries the Adobe marker, the inks are flipped back, so a file from writeCmykJpeg yields about
// the bytes it was given, up to compression losses.
QByteArray cmykSamplesOf(const QString &path, int *width, int *height)
{
    JpegFile in(path, "rb");
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, in.file);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_CMYK;
    jpeg_start_decompress(&info);
    *width = int(info.output_width);
    *height = int(info.output_height);
    QByteArray cmyk(qsizetype(*width) * *height * 4, '\0');
    for (int y = 0; y < *height; ++y) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(cmyk.data() + qsizetype(y) * *width * 4);
        jpeg_read_scanlines(&info, &row, 1);
    }
    // Read before the decompressor is destroyed, which discards its state.
    const bool inverted = info.saw_Adobe_marker;
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    if (inverted) {
        for (char &ink : cmyk)
            ink = char(255 - uchar(ink));
    }
    return cmyk;
}

// Throws on unequal sizes and ignores alpha. It compares red, green and blue separately: for one
// pixel differing by 3, 0 and 6, mean = 9 / 3 = 3 and largest = 6.
PictureDifference differenceOf(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        fail("pictures of different sizes");
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    PictureDifference difference;
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int column = 0; column < x.width(); ++column) {
            for (const int d : {qRed(p[column]) - qRed(q[column]), qGreen(p[column]) - qGreen(q[column]),
                                qBlue(p[column]) - qBlue(q[column])}) {
                sum += std::abs(d);
                difference.largest = std::max(difference.largest, std::abs(d));
            }
        }
    }
    difference.mean = sum / (3.0 * x.width() * x.height());
    return difference;
}

// Built on first use and kept for the rest of the run, so every call returns the same bytes; the
// accessors below work the same way.
QByteArray adobeRgbProfile()
{
    static const QByteArray profile = madeAdobeRgbProfile();
    return profile;
}

QByteArray displayP3Profile()
{
    static const QByteArray profile = madeDisplayP3Profile();
    return profile;
}

QByteArray proPhotoProfile()
{
    static const QByteArray profile = madeProPhotoProfile();
    return profile;
}

QByteArray srgbProfile()
{
    static const QByteArray profile = madeSrgbProfile();
    return profile;
}

QByteArray greyProfile()
{
    static const QByteArray profile = madeGreyProfile();
    return profile;
}

QByteArray cmykProfile()
{
    static const QByteArray profile = madeCmykProfile();
    return profile;
}
