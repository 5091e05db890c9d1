#include "compositing/metafilepicture.h"

#include "app/translate.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QPainter>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QtEndian>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <stdexcept>

#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>

namespace {

constexpr double screenDpi = 96.0;
// Larger pictures than this are refused rather than allocated: a damaged header easily claims
// millions of pixels on a side.
constexpr int maxSide = 16384;

[[noreturn]] void fail(const char *reason)
{
    throw std::runtime_error(Translate(QString::fromLatin1(reason)).toStdString());
}

QImage renderSvg(const QByteArray &svg, QSize size)
{
    if (size.width() < 1 || size.height() < 1 || size.width() > maxSide || size.height() > maxSide)
        fail("the metafile's picture size is not usable");
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        fail("the metafile could not be converted to a drawing");
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        fail("not enough memory for the picture");
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    return image;
}

// libwmf measures text with FreeType and refuses to play any metafile, text or not, when none of
// the Type 1 fonts it expects is installed (on Debian they come only with gsfonts). Any outline
// font of the desktop serves for measuring; Qt SVG draws the text itself later.
struct MeasuringFont {
    QByteArray folder;
    QByteArray file;
};

const MeasuringFont &measuringFont()
{
    static const MeasuringFont font = [] {
        const QStringList roots = QStandardPaths::standardLocations(QStandardPaths::FontsLocation);
        for (const QStringList &patterns : {QStringList{QStringLiteral("DejaVuSans.ttf")},
                                            QStringList{QStringLiteral("*.ttf"), QStringLiteral("*.otf"), QStringLiteral("*.pfb")}}) {
            for (const QString &root : roots) {
                QDirIterator it(root, patterns, QDir::Files, QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
                if (it.hasNext()) {
                    const QFileInfo found(it.next());
                    return MeasuringFont{QFile::encodeName(found.absolutePath()), QFile::encodeName(found.fileName())};
                }
            }
        }
        return MeasuringFont{};
    }();
    return font;
}

struct WmfApiDeleter {
    void operator()(wmfAPI *api) const { wmf_api_destroy(api); }
};

} // namespace

QImage LoadWmfPicture(const QByteArray &data)
{
    wmfAPI_Options options{};
    options.function = wmf_svg_function;
    // libwmf reports through stderr unless told not to; the caller gets our message instead.
    unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;

    // Our font for the thirteen standard PostScript names libwmf maps every metafile font to.
    const MeasuringFont &font = measuringFont();
    if (font.file.isEmpty())
        fail("the metafile reader needs an installed font and found none");
    char *fontFolders[] = {const_cast<char *>(font.folder.constData()), nullptr};
    static const char *const standardNames[] = {
        "Times-Roman", "Times-Italic", "Times-Bold", "Times-BoldItalic",
        "Helvetica", "Helvetica-Oblique", "Helvetica-Bold", "Helvetica-BoldOblique",
        "Courier", "Courier-Oblique", "Courier-Bold", "Courier-BoldOblique", "Symbol"};
    wmfMapping fontFiles[std::size(standardNames) + 1] = {};
    for (size_t i = 0; i < std::size(standardNames); ++i) {
        fontFiles[i].name = const_cast<char *>(standardNames[i]);
        fontFiles[i].mapping = const_cast<char *>(font.file.constData());
    }
    options.fontdirs = fontFolders;
    options.font.ps = fontFiles;
    flags |= WMF_OPT_FONTDIRS | WMF_OPT_FONTMAP;

    wmfAPI *rawApi = nullptr;
    if (wmf_api_create(&rawApi, flags, &options) != wmf_E_None)
        fail("the metafile reader could not be started");
    std::unique_ptr<wmfAPI, WmfApiDeleter> api(rawApi);

    // libwmf reads the buffer but declares it writable.
    QByteArray input = data;
    if (wmf_mem_open(api.get(), reinterpret_cast<unsigned char *>(input.data()), long(input.size())) != wmf_E_None)
        fail("the file is not a valid Windows metafile");
    wmfD_Rect bbox{};
    if (wmf_scan(api.get(), 0, &bbox) != wmf_E_None)
        fail("the file is not a valid Windows metafile");
    unsigned int width = 0;
    unsigned int height = 0;
    if (wmf_display_size(api.get(), &width, &height, screenDpi, screenDpi) != wmf_E_None)
        fail("the file is not a valid Windows metafile");
    if (width < 1 || height < 1 || width > unsigned(maxSide) || height > unsigned(maxSide))
        fail("the metafile's picture size is not usable");

    wmf_svg_t *svgDevice = WMF_SVG_GetData(api.get());
    svgDevice->out = wmf_stream_create(api.get(), nullptr);
    svgDevice->Description = nullptr;
    svgDevice->bbox = bbox;
    svgDevice->width = width;
    svgDevice->height = height;
    // Bitmaps inside the metafile go into the SVG as data, not into files of their own.
    svgDevice->flags |= WMF_SVG_INLINE_IMAGES;
    const wmf_error_t played = wmf_play(api.get(), 0, &bbox);

    char *buffer = nullptr;
    unsigned long length = 0;
    wmf_stream_destroy(api.get(), svgDevice->out, &buffer, &length);
    svgDevice->out = nullptr;
    QByteArray svg(buffer, qsizetype(length));
    // The memory stream's buffer belongs to libwmf's allocator.
    wmf_free(api.get(), buffer);
    if (played != wmf_E_None)
        fail("the file is not a valid Windows metafile");
    return renderSvg(svg, QSize(int(width), int(height)));
}

QImage LoadEmfPicture(const QByteArray &data)
{
    // Check the header ourselves before handing the bytes to the converter: record type 1, its
    // size, the " EMF" signature, and a frame to take the picture's size from.
    constexpr qsizetype headerSize = 88;
    if (data.size() < headerSize)
        fail("the file is not a valid enhanced metafile");
    const char *p = data.constData();
    const auto u32 = [p](int offset) { return qFromLittleEndian<std::uint32_t>(p + offset); };
    const auto i32 = [p](int offset) { return qFromLittleEndian<std::int32_t>(p + offset); };
    if (u32(0) != 1 || u32(4) < headerSize || u32(4) > std::uint32_t(data.size()) || u32(40) != 0x464D4520)
        fail("the file is not a valid enhanced metafile");

    // The frame is in hundredths of a millimetre.
    const double frameWidth = double(i32(32)) - double(i32(24));
    const double frameHeight = double(i32(36)) - double(i32(28));
    const double width = std::round(frameWidth * screenDpi / 2540.0);
    const double height = std::round(frameHeight * screenDpi / 2540.0);
    if (!(width >= 1 && height >= 1 && width <= maxSide && height <= maxSide))
        fail("the metafile's picture size is not usable");

    generatorOptions options{};
    options.nameSpace = nullptr;
    options.verbose = false;
    options.emfplus = true;
    options.svgDelimiter = true;
    options.imgWidth = width;
    options.imgHeight = height;
    QByteArray input = data;
    char *svgText = nullptr;
    size_t svgLength = 0;
    const int ok = emf2svg(input.data(), size_t(input.size()), &svgText, &svgLength, &options);
    const QByteArray svg(svgText, qsizetype(svgLength));
    std::free(svgText);
    if (!ok)
        fail("the file is not a valid enhanced metafile");
    return renderSvg(svg, QSize(int(width), int(height)));
}
