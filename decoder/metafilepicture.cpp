#include "decoder/metafilepicture.h"

#include "base/translate.h"
#include "decoder/metafileheader.h"
#include "decoder/pictureoutput.h"
#include "compositing/picturesizepolicy.h"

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
#include <libwmf/font.h>
#include <libwmf/svg.h>

namespace {

constexpr double screenDpi = 96.0;

[[noreturn]] void fail(const QString &reason) { throw std::runtime_error(reason.toStdString()); }
[[noreturn]] void fail(const char *reason) { fail(Translate(QString::fromLatin1(reason))); }

// Refuses a size the picture policy does not take, before anything of that size is allocated.
void checkSize(qint64 width, qint64 height)
{
    const QString problem = PictureSizeProblem(width, height);
    if (!problem.isEmpty())
        fail(problem);
}

QImage renderSvg(const QByteArray &svg, QSize size)
{
    checkSize(size.width(), size.height());
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        fail("the metafile could not be converted to a drawing");
    QImage image = NewPicture(size, QImage::Format_ARGB32_Premultiplied);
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

const char *const standardFontNames[] = {
    "Times-Roman", "Times-Italic", "Times-Bold", "Times-BoldItalic",
    "Helvetica", "Helvetica-Oblique", "Helvetica-Bold", "Helvetica-BoldOblique",
    "Courier", "Courier-Oblique", "Courier-Bold", "Courier-BoldOblique", "Symbol"};

std::unique_ptr<wmfAPI, WmfApiDeleter> createWmfApi()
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
    wmfMapping fontFiles[std::size(standardFontNames) + 1] = {};
    for (size_t i = 0; i < std::size(standardFontNames); ++i) {
        fontFiles[i].name = const_cast<char *>(standardFontNames[i]);
        fontFiles[i].mapping = const_cast<char *>(font.file.constData());
    }
    options.fontdirs = fontFolders;
    options.font.ps = fontFiles;
    flags |= WMF_OPT_FONTDIRS | WMF_OPT_FONTMAP;

    wmfAPI *rawApi = nullptr;
    if (wmf_api_create(&rawApi, flags, &options) != wmf_E_None)
        fail("the metafile reader could not be started");
    return std::unique_ptr<wmfAPI, WmfApiDeleter>(rawApi);
}

// Made before the lock-down, while files can still be read: libwmf reads its font maps as it
// starts, and opens a font file the first time text needs measuring. Each child of the helper
// gets its own copy of it, untouched, and plays one metafile on it.
std::unique_ptr<wmfAPI, WmfApiDeleter> preparedWmfApi;

// The font is opened now for every standard name, and cached by that name, so that measuring text
// later never looks for a file.
void cacheMeasuringFont(wmfAPI *api)
{
    auto *fontmap = static_cast<wmfFontmapData *>(static_cast<wmfFontData *>(api->font_data)->user_data);
    const MeasuringFont &font = measuringFont();
    const QByteArray path = font.folder + '/' + font.file;
    // libwmf's cache starts with room for sixteen entries and the one that ends the list.
    size_t entry = 0;
    while (fontmap->cache[entry].name)
        ++entry;
    for (const char *name : standardFontNames) {
        if (entry >= 15)
            return;
        FT_Face face = nullptr;
        if (FT_New_Face(fontmap->Library, path.constData(), 0, &face) != 0)
            return;
        fontmap->cache[entry].name = wmf_strdup(api, const_cast<char *>(name));
        fontmap->cache[entry].path = wmf_strdup(api, const_cast<char *>(path.constData()));
        fontmap->cache[entry].face = face;
        fontmap->cache[++entry].name = nullptr;
    }
}

// The prepared interface once, a new one after that (outside the helper, where nothing is locked).
std::unique_ptr<wmfAPI, WmfApiDeleter> takeWmfApi()
{
    if (preparedWmfApi)
        return std::move(preparedWmfApi);
    return createWmfApi();
}

} // namespace

void PrepareMetafileDrawing()
{
    if (!measuringFont().file.isEmpty()) {
        preparedWmfApi = createWmfApi();
        cacheMeasuringFont(preparedWmfApi.get());
    }
    // Qt's font machinery (fontconfig's configuration and caches) is read now: a locked-down
    // child can no longer open them, and faces Qt has loaded once stay with every child after.
    QImage canvas(64, 32, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    for (const char *family : {"Helvetica", "Times", "Courier", "Symbol", "sans-serif", "serif", "monospace"}) {
        for (const bool bold : {false, true}) {
            for (const bool italic : {false, true}) {
                QFont font(QString::fromLatin1(family), 12);
                font.setBold(bold);
                font.setItalic(italic);
                painter.setFont(font);
                painter.drawText(2, 20, QStringLiteral("Ag"));
            }
        }
    }
}

QImage LoadWmfPicture(const QByteArray &data)
{
    const MetafileCheck check = CheckWindowsMetafile(data);
    if (!check.problem.isEmpty())
        fail(check.problem);
    if (check.width > 0)
        checkSize(check.width, check.height);

    std::unique_ptr<wmfAPI, WmfApiDeleter> api = takeWmfApi();

    // libwmf reads the buffer but declares it writable; the padding after the checked bytes is
    // for a read that strays past a record's end.
    QByteArray input = PaddedMetafileCopy(data, check.length);
    if (wmf_mem_open(api.get(), reinterpret_cast<unsigned char *>(input.data()), long(check.length)) != wmf_E_None)
        fail("the file is not a valid Windows metafile");
    wmfD_Rect bbox{};
    if (wmf_scan(api.get(), 0, &bbox) != wmf_E_None)
        fail("the file is not a valid Windows metafile");
    unsigned int width = 0;
    unsigned int height = 0;
    if (wmf_display_size(api.get(), &width, &height, screenDpi, screenDpi) != wmf_E_None)
        fail("the file is not a valid Windows metafile");
    checkSize(width, height);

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
    const MetafileCheck check = CheckEnhancedMetafile(data);
    if (!check.problem.isEmpty())
        fail(check.problem);
    checkSize(check.width, check.height);
    const double width = double(check.width);
    const double height = double(check.height);

    generatorOptions options{};
    options.nameSpace = nullptr;
    options.verbose = false;
    options.emfplus = true;
    options.svgDelimiter = true;
    options.imgWidth = width;
    options.imgHeight = height;
    // The converter gets only the checked bytes, followed by padding for a read that strays past
    // a record's end.
    QByteArray input = PaddedMetafileCopy(data, check.length);
    char *svgText = nullptr;
    size_t svgLength = 0;
    const int ok = emf2svg(input.data(), size_t(check.length), &svgText, &svgLength, &options);
    const QByteArray svg(svgText, qsizetype(svgLength));
    std::free(svgText);
    if (!ok)
        fail("the file is not a valid enhanced metafile");
    return renderSvg(svg, QSize(int(width), int(height)));
}
