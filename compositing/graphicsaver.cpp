#include "compositing/graphicsaver.h"

#include "base/translate.h"
#include "compositing/bmpwriter.h"
#include "compositing/pngwriter.h"
#include "compositing/tiffmessages.h"
#include "platform/replacingfile.h"

#include <QFile>
#include <QImageWriter>
#include <QPainter>

#include <stdexcept>

namespace {

enum class Format { Bmp, Jpeg, Tiff, Png, None };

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

// The PNG writer takes either 24-bit byte order, so a preview goes to it without a copy.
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
    };
}

namespace {

// consumable: graphic is the caller's to lose; its memory may be given back as it is written.
void saveGraphic(const QImage &graphic, const QString &format, const QString &fileName, SavePurpose purpose, bool consumable)
{
    const Format chosen = formatFromName(format);
    if (chosen == Format::None)
        failToSave(fileName, Translate(QStringLiteral("pictures can be saved only as .png, .jpg, .jpeg, .tif, .tiff or .bmp files")));
    if (graphic.isNull())
        failToSave(fileName, Translate(QStringLiteral("there is no picture to save")));

    const auto encode = [&](QIODevice &device) {
        switch (chosen) {
        case Format::Bmp:
            writeBmp24(opaqueCopy(graphic, QImage::Format_BGR888), device);
            break;
        case Format::Png:
            writePng(pngRows(graphic), device,
                     purpose == SavePurpose::Scratch ? PngCompression::Stored : PngCompression::Compressed, consumable);
            break;
        case Format::Jpeg:
            // Qt's JPEG writer is baseline unless asked for progressive.
            writeWithQt(opaqueCopy(graphic, QImage::Format_RGB888), device, "jpeg", 90);
            break;
        case Format::Tiff:
            // libtiff would print its own lines about a failed write, naming Qt's placeholder file
            // "foo"; our message says what failed.
            CatchTiffMessages();
            writeWithQt(opaqueCopy(graphic, QImage::Format_RGB888), device, "tiff", -1);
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

void SaveGraphicAs(const QImage &graphic, const QString &format, const QString &fileName, SavePurpose purpose)
{
    saveGraphic(graphic, format, fileName, purpose, false);
}

void SaveGraphicAs(QImage &&graphic, const QString &format, const QString &fileName, SavePurpose purpose)
{
    const QImage picture = std::move(graphic);
    // Held nowhere else, it goes as it is written.
    saveGraphic(picture, format, fileName, purpose, picture.isDetached());
}
