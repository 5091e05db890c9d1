/*
 * Converts pictures between ICC colour profiles with Little CMS. ConvertColours accepts only RGB
 * targets, and grey or RGB sources. It sends grey sources to convertGrey, returns pictures whose
 * two spaces match, and converts the rest in place in a Little CMS layout that matches the QImage
 * bytes. Transforms come from a cache of eight keyed by profile digests and formats, and
 * RowColourTransform holds one through a shared pointer. forRowBands splits rows among threads for
 * large pictures, which the cache's no-cache flag allows.
 */
#include "compositing/colourconversion.h"

#include "compositing/colourprofile.h"
#include "compositing/lcmshandles.h"

#include <QCryptographicHash>
#include <QThread>

#include <algorithm>
#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <vector>

namespace {

[[noreturn]] void unusable()
{
    throw std::runtime_error("the picture's colour profile cannot be used");
}

// Making a transform costs milliseconds (Little CMS samples the whole conversion into a table); a
// video sweep or a preview converts with the same one again and again.
std::shared_ptr<void> transformFor(const QByteArray &from, quint32 fromFormat, const QByteArray &to, quint32 toFormat)
{
    using Key = std::tuple<QByteArray, quint32, QByteArray, quint32>;
    static std::mutex mutex;
    static std::deque<std::pair<Key, std::shared_ptr<void>>> kept;
    // The profiles are keyed by SHA-256 digests, so the cache keeps 32 bytes per profile and not
    // whole profiles.
    const Key key{QCryptographicHash::hash(from, QCryptographicHash::Sha256), fromFormat,
                  QCryptographicHash::hash(to, QCryptographicHash::Sha256), toFormat};
    {
        // The lock covers only lookup and insertion; building a transform runs unlocked, so other
        // lookups are not held up for milliseconds.
        const std::lock_guard lock(mutex);
        for (const auto &[keptKey, transform] : kept) {
            if (keptKey == key)
                return transform;
        }
    }
    const ProfileHandle source = OpenProfile(from);
    const ProfileHandle target = OpenProfile(to);
    if (!source || !target)
        unusable();
    // Without Little CMS's one-pixel cache a transform may be used by several threads at once.
    cmsHTRANSFORM made = cmsCreateTransform(source.get(), fromFormat, target.get(), toFormat, ConversionIntent,
                                            ConversionFlags | cmsFLAGS_NOCACHE);
    if (!made)
        unusable();
    // cmsDeleteTransform runs when the last holder lets go, whether that is the cache or a
    // RowColourTransform that outlives the entry's eviction.
    std::shared_ptr<void> transform(made, cmsDeleteTransform);
    const std::lock_guard lock(mutex);
    // The newest entry goes to the front and at most 8 are kept. A hit does not move its entry, so
    // the ninth insert drops the one made longest ago.
    kept.emplace_front(key, transform);
    if (kept.size() > 8)
        kept.pop_back();
    return transform;
}

// Runs convertRows(first, end) over the picture's rows, split among the processor's cores for a
// large picture.
void forRowBands(int rows, qint64 pixels, const std::function<void(int, int)> &convertRows)
{
    const int threads = pixels < 1'000'000 ? 1 : std::clamp(QThread::idealThreadCount(), 1, 8);
    if (threads == 1) {
        convertRows(0, rows);
        return;
    }
    std::vector<std::thread> workers;
    // With 1000 rows on 8 threads, each band is 125 rows. Seven workers start at row 125 and
    // later, and the caller takes rows 0 to 124. With 10 rows the band is 2, so only four workers
    // start.
    const int band = (rows + threads - 1) / threads;
    for (int first = band; first < rows; first += band)
        workers.emplace_back(convertRows, first, std::min(rows, first + band));
    convertRows(0, std::min(rows, band));
    for (std::thread &worker : workers)
        worker.join();
}

// Little CMS's name of a QImage format it can convert in place, or 0.
quint32 inPlaceFormat(QImage::Format format)
{
    switch (format) {
    case QImage::Format_RGB32:
    // These are byte orders as Little CMS reads memory. A 32-bit QRgb pixel lies as blue, green,
    // red, alpha on a little-endian processor, while the 8888 formats are stored byte by byte.
    case QImage::Format_ARGB32: return TYPE_BGRA_8;
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888: return TYPE_RGBA_8;
    case QImage::Format_BGR888: return TYPE_BGR_8;
    case QImage::Format_RGB888: return TYPE_RGB_8;
    default: return 0;
    }
}

QImage checked(QImage picture)
{
    // Qt reports a failed allocation as a null image, and this turns it into an exception.
    if (picture.isNull())
        throw std::runtime_error("there is not enough memory to convert the picture's colours");
    return picture;
}

// A grey picture's one channel through the grey profile into RGB, alpha kept.
QImage convertGrey(QImage picture, const QByteArray &from, const QByteArray &to)
{
    const bool alpha = picture.hasAlphaChannel();
    if (!alpha && picture.format() != QImage::Format_Grayscale8)
        picture = checked(picture.convertToFormat(QImage::Format_Grayscale8));
    else if (alpha && picture.format() != QImage::Format_ARGB32)
        picture = checked(picture.convertToFormat(QImage::Format_ARGB32));
    QImage result = checked(QImage(picture.size(), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32));
    const RowColourTransform transform(from, TYPE_GRAY_8, to, TYPE_BGRA_8);
    const int width = picture.width();
    forRowBands(picture.height(), qint64(width) * picture.height(), [&](int first, int end) {
        std::vector<uchar> grey(static_cast<size_t>(width));
        for (int y = first; y < end; ++y) {
            const uchar *source = picture.constScanLine(y);
            auto *target = reinterpret_cast<QRgb *>(result.scanLine(y));
            if (!alpha) {
                transform.convert(source, target, width);
                // RGB32 requires its top byte to be 0xff, so it is set here whatever the transform
                // wrote.
                for (int x = 0; x < width; ++x)
                    target[x] |= 0xff000000u;
                continue;
            }
            const auto *pixels = reinterpret_cast<const QRgb *>(source);
            // The green channel of the ARGB32 copy stands for the grey level, and alpha is copied
            // back from the source afterwards.
            for (int x = 0; x < width; ++x)
                grey[size_t(x)] = uchar(qGreen(pixels[x]));
            transform.convert(grey.data(), target, width);
            for (int x = 0; x < width; ++x)
                target[x] = (target[x] & 0x00ffffffu) | (pixels[x] & 0xff000000u);
        }
    });
    return result;
}

} // namespace

RowColourTransform::RowColourTransform(const QByteArray &from, quint32 fromFormat, const QByteArray &to, quint32 toFormat)
    : m_transform(transformFor(from, fromFormat, to, toFormat))
{
}

RowColourTransform::~RowColourTransform() = default;

void RowColourTransform::convert(const void *from, void *to, int pixels) const
{
    cmsDoTransform(m_transform.get(), from, to, cmsUInt32Number(pixels));
}

QImage ConvertColours(QImage picture, const QByteArray &from, const QByteArray &to)
{
    if (picture.isNull())
        return picture;
    const ProfileKind fromKind = KindOfProfile(from);
    if (KindOfProfile(to) != ProfileKind::Rgb || (fromKind != ProfileKind::Rgb && fromKind != ProfileKind::Grey))
        unusable();
    // Grey sources skip the same-space test, because their one channel must be spread into RGB
    // anyway.
    if (fromKind == ProfileKind::Grey)
        return convertGrey(std::move(picture), from, to);
    if (SameColourSpace(from, to))
        return picture;
    // No in-place layout matches Qt's grey formats, so these go to RGB32 first.
    if (picture.format() == QImage::Format_Grayscale8 || picture.format() == QImage::Format_Grayscale16)
        picture = checked(picture.convertToFormat(QImage::Format_RGB32));
    quint32 format = inPlaceFormat(picture.format());
    if (format == 0) {
        picture = checked(picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32));
        format = TYPE_BGRA_8;
    }
    // The extra byte of a 32-bit pixel (alpha, or the filler of RGB32) stays where it is: the
    // conversion runs in place.
    const RowColourTransform transform(from, format, to, format);
    // bits() can detach a shared image into its own copy; a null result is treated as lack of
    // memory.
    uchar *bits = picture.bits();
    if (!bits)
        checked({});
    const qsizetype bytesPerLine = picture.bytesPerLine();
    const int width = picture.width();
    forRowBands(picture.height(), qint64(width) * picture.height(), [&](int first, int end) {
        for (int y = first; y < end; ++y)
            transform.convert(bits + y * bytesPerLine, bits + y * bytesPerLine, width);
    });
    return picture;
}
