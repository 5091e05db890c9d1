#include "compositing/graphicsaver.h"

#include "base/translate.h"
#include "compositing/bmpwriter.h"
#include "compositing/colourconversion.h"
#include "compositing/jpegprofilemarkers.h"
#include "compositing/pngrowwriter.h"
#include "compositing/pngwriter.h"
#include "compositing/tiffmessages.h"
#include "compositing/tiffwriter.h"
#include "compositing/webpwriter.h"
#include "platform/replacingfile.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImageWriter>
#include <QPainter>

#include <memory>
#include <optional>
#include <stdexcept>

namespace {

enum class Format { Bmp, Jpeg, Tiff, Png, Webp, None };

Format formatFromName(QString name)
{
    name = name.toLower();
    if (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    if (name == QLatin1String("png"))
        return Format::Png;
    if (name == QLatin1String("jpg") || name == QLatin1String("jpeg"))
        return Format::Jpeg;
    if (name == QLatin1String("bmp"))
        return Format::Bmp;
    if (name == QLatin1String("tif") || name == QLatin1String("tiff"))
        return Format::Tiff;
    if (name == QLatin1String("webp"))
        return Format::Webp;
    return Format::None;
}

[[noreturn]] void failToSave(const QString &fileName, const QString &reason)
{
    throw std::runtime_error(
        Translate(QStringLiteral("Cannot save the picture \"%1\": %2")).arg(fileName, reason).toStdString());
}

// The pixels as a 24-bit picture; transparent parts show white, as in the preview.
QImage opaqueCopy(const QImage &graphic, QImage::Format format)
{
    if (!graphic.hasAlphaChannel())
        return graphic.convertToFormat(format);
    QImage opaque(graphic.size(), format);
    opaque.fill(Qt::white);
    QPainter painter(&opaque);
    painter.drawImage(0, 0, graphic);
    return opaque;
}

// The PNG, WebP and TIFF writers take either 24-bit byte order, so a preview goes to them without a copy.
QImage pngRows(const QImage &graphic)
{
    if (graphic.format() == QImage::Format_BGR888 || graphic.format() == QImage::Format_RGB888)
        return graphic;
    return opaqueCopy(graphic, QImage::Format_BGR888);
}

void writeWithQt(const QImage &image, QIODevice &device, const char *format, int quality)
{
    QImageWriter writer(&device, format);
    if (quality >= 0)
        writer.setQuality(quality);
    if (!writer.write(image)) {
        // Qt's encoders often report no more than "Unknown error"; say at least which one failed.
        QString reason = Translate(QStringLiteral("the %1 encoder failed")).arg(QString::fromLatin1(format).toUpper());
        if (writer.error() != QImageWriter::UnknownError)
            reason += QStringLiteral(" (") + writer.errorString() + QLatin1Char(')');
        throw std::runtime_error(reason.toStdString());
    }
}

} // namespace

QString exportFormatForFileName(const QString &fileName)
{
    const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot < slash)
        return {};
    const QString extension = fileName.mid(dot + 1).toLower();
    return formatFromName(extension) == Format::None ? QString() : extension;
}

QStringList exportPictureFilters()
{
    return {
        Translate(QStringLiteral("Portable Network Graphics")) + QStringLiteral(" (*.png)"),
        Translate(QStringLiteral("JPEG Image File")) + QStringLiteral(" (*.jpg)"),
        Translate(QStringLiteral("TIFF Images")) + QStringLiteral(" (*.tif)"),
        Translate(QStringLiteral("Bitmaps")) + QStringLiteral(" (*.bmp)"),
        Translate(QStringLiteral("WebP Image")) + QStringLiteral(" (*.webp)"),
    };
}

namespace {

// The JPEG as Qt's writer makes it, with the profile's markers added after its header.
void writeJpeg(const QImage &image, QIODevice &device, int quality, const QByteArray &icc)
{
    if (icc.isEmpty()) {
        writeWithQt(image, device, "jpeg", quality);
        return;
    }
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    writeWithQt(image, buffer, "jpeg", quality);
    const QByteArray tagged = WithColourProfile(encoded, icc);
    if (device.write(tagged) != tagged.size())
        throw std::runtime_error(device.errorString().toStdString());
}

// A profile Qt's colour management understands (RGB matrices and curves, the kind pictures carry)
// goes into the file as it is; other pixels go out in sRGB, as Qt's own TIFF writer would have them.
void writeTiff(QImage image, QIODevice &device, const QByteArray &icc)
{
    if (!icc.isEmpty() && !QColorSpace::fromIccProfile(icc).isValid()) {
        QImage inSrgb = ConvertColours(std::move(image), icc, {});
        // A grey profile's conversion comes back in 32 bits.
        if (inSrgb.format() != QImage::Format_BGR888 && inSrgb.format() != QImage::Format_RGB888)
            inSrgb = inSrgb.convertToFormat(QImage::Format_RGB888);
        writeTiff24(inSrgb, device);
        return;
    }
    writeTiff24(image, device, icc);
}

// consumable: graphic is the caller's to lose; its memory may be given back as it is written.
void saveGraphic(const QImage &graphic, const QString &format, const QString &fileName, SavePurpose purpose,
                 const PictureExportSettings &settings, bool consumable)
{
    const Format chosen = formatFromName(format);
    if (chosen == Format::None)
        failToSave(fileName, Translate(QStringLiteral("pictures can be saved only as .png, .jpg, .jpeg, .tif, .tiff, .bmp or .webp files")));
    if (graphic.isNull())
        failToSave(fileName, Translate(QStringLiteral("there is no picture to save")));
    const int quality = settings.quality > 0 ? qMin(settings.quality, 100) : DefaultExportQuality;
    const QByteArray &icc = settings.iccProfile;

    const auto encode = [&](QIODevice &device) {
        switch (chosen) {
        case Format::Bmp:
            writeBmp24(ConvertColours(opaqueCopy(graphic, QImage::Format_BGR888), icc, {}), device);
            break;
        case Format::Png:
            writePng(pngRows(graphic), device,
                     purpose == SavePurpose::Scratch ? PngCompression::Stored : PngCompression::Compressed, consumable, icc);
            break;
        case Format::Jpeg:
            // Qt's JPEG writer is baseline unless asked for progressive.
            writeJpeg(opaqueCopy(graphic, QImage::Format_RGB888), device, quality, icc);
            break;
        case Format::Tiff:
            // libtiff would print its own lines about a failed write, naming Qt's placeholder file
            // "foo"; our message says what failed.
            CatchTiffMessages();
            writeTiff(pngRows(graphic), device, icc);
            break;
        case Format::Webp:
            writeWebp(pngRows(graphic), device, quality, icc);
            break;
        case Format::None:
            break;
        }
    };

    if (purpose != SavePurpose::Keep) {
        QFile file(fileName);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            failToSave(fileName, file.errorString());
        try {
            encode(file);
            if (!file.flush())
                throw std::runtime_error(file.errorString().toStdString());
        } catch (const std::runtime_error &error) {
            file.remove();
            failToSave(fileName, QString::fromUtf8(error.what()));
        }
        return;
    }

    // Made beside the target and renamed over it only when complete: a failed save leaves an
    // existing file as it was. Every write is checked there, whatever the encoder makes of a failed one.
    try {
        ReplacingFile file(fileName);
        try {
            encode(file.device());
        } catch (const std::runtime_error &) {
            // A failed write is the cause; what the encoder made of it says less ("Unknown error").
            if (!file.writeFailure().isEmpty())
                throw std::runtime_error(file.writeFailure().toStdString());
            throw;
        }
        file.commit();
    } catch (const std::runtime_error &error) {
        failToSave(fileName, QString::fromUtf8(error.what()));
    }
}

} // namespace

bool CanSaveRowByRow(const QString &format, const QByteArray &iccProfile)
{
    const Format chosen = formatFromName(format);
    return (chosen == Format::Bmp && iccProfile.isEmpty()) || chosen == Format::Png
           || (chosen == Format::Tiff && (iccProfile.isEmpty() || QColorSpace::fromIccProfile(iccProfile).isValid()));
}

void SaveRowsAs(QSize size, const QString &format, const QString &fileName, const PictureExportSettings &settings,
                const std::function<void(const PictureRowSink &)> &makeRows)
{
    Q_ASSERT(CanSaveRowByRow(format, settings.iccProfile) && !size.isEmpty());
    // A failed write, told apart from whatever makeRows throws of its own.
    struct WriteFailure : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    const auto failure = [](ReplacingFile &file, const std::runtime_error &error) {
        // A failed write is the cause; what the encoder made of it says less ("Unknown error").
        return WriteFailure(file.writeFailure().isEmpty() ? error.what() : file.writeFailure().toStdString());
    };
    std::optional<ReplacingFile> made;
    try {
        made.emplace(fileName);
    } catch (const std::runtime_error &error) {
        failToSave(fileName, QString::fromUtf8(error.what()));
    }
    ReplacingFile &file = *made;
    try {
        const auto writing = [&](auto write) {
            try {
                write();
            } catch (const std::runtime_error &error) {
                throw failure(file, error);
            }
        };
        const Format chosen = formatFromName(format);
        if (chosen == Format::Bmp) {
            std::unique_ptr<BmpRowWriter> writer;
            writing([&] { writer = std::make_unique<BmpRowWriter>(size, file.device()); });
            int y = 0;
            makeRows([&](const uchar *bgr) { writing([&] { writer->writeRow(y++, bgr); }); });
        } else if (chosen == Format::Png) {
            std::unique_ptr<PngRowWriter> writer;
            writing([&] { writer = std::make_unique<PngRowWriter>(size, file.device(), settings.iccProfile); });
            makeRows([&](const uchar *bgr) { writing([&] { writer->writeRow(bgr); }); });
            writing([&] { writer->finish(); });
        } else {
            CatchTiffMessages();
            // The resolution of a new picture, as the whole composed one has.
            const QImage fresh(1, 1, QImage::Format_BGR888);
            std::unique_ptr<TiffRowWriter> writer;
            writing([&] {
                writer = std::make_unique<TiffRowWriter>(size, fresh.dotsPerMeterX(), fresh.dotsPerMeterY(), file.device(),
                                                         settings.iccProfile);
            });
            makeRows([&](const uchar *bgr) { writing([&] { writer->writeRow(bgr); }); });
            writing([&] { writer->finish(); });
        }
        writing([&] { file.commit(); });
    } catch (const WriteFailure &error) {
        failToSave(fileName, QString::fromUtf8(error.what()));
    }
}

void SaveGraphicAs(const QImage &graphic, const QString &format, const QString &fileName, SavePurpose purpose,
                   const PictureExportSettings &settings)
{
    saveGraphic(graphic, format, fileName, purpose, settings, false);
}

void SaveGraphicAs(QImage &&graphic, const QString &format, const QString &fileName, SavePurpose purpose,
                   const PictureExportSettings &settings)
{
    const QImage picture = std::move(graphic);
    // Held nowhere else, it goes as it is written.
    saveGraphic(picture, format, fileName, purpose, settings, picture.isDetached());
}
