#include "compositing/pictureloader.h"

#include "app/translate.h"
#include "compositing/metafilepicture.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <stdexcept>

namespace {

enum class Decoder { Gif, Png, Jpeg, Bmp, Icon, Emf, Wmf, ByContent };

struct KnownType {
    const char *extension;
    const char *description;
    Decoder decoder;
};

constexpr KnownType knownTypes[] = {
    {"gif", "GIF Image", Decoder::Gif},
    {"png", "Portable Network Graphics", Decoder::Png},
    {"jpg", "JPEG Image File", Decoder::Jpeg},
    {"jpeg", "JPEG Image File", Decoder::Jpeg},
    {"bmp", "Bitmaps", Decoder::Bmp},
    {"ico", "Icons", Decoder::Icon},
    {"emf", "Enhanced Metafiles", Decoder::Emf},
    {"wmf", "Metafiles", Decoder::Wmf},
    {"tif", "TIFF Images", Decoder::ByContent},
    {"tiff", "TIFF Images", Decoder::ByContent},
};

// The extension as written, without its point: everything after the last point of the name's
// last component, empty when there is none.
QString extensionOf(const QString &fileName)
{
    const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot < slash)
        return {};
    return fileName.mid(dot + 1);
}

[[noreturn]] void failToLoad(const QString &fileName, const QString &reason)
{
    throw std::runtime_error(
        Translate(QStringLiteral("Cannot load the picture \"%1\": %2")).arg(fileName, reason).toStdString());
}

QImage readRaster(const QString &fileName, const char *format)
{
    QImageReader reader(fileName, format ? QByteArray(format) : QByteArray());
    // A named decoder must not quietly hand over to another one: a PNG named .jpg is not a JPEG.
    reader.setAutoDetectImageFormat(format == nullptr);
    reader.setDecideFormatFromContent(format == nullptr);
    // Photos whose orientation tag says they were stored turned or mirrored come out the way they
    // were taken.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) {
        QString reason = reader.errorString();
        // Name the decoder that refused the file: "Unable to read image data" alone does not
        // tell a person that a PNG was given a JPEG's name.
        if (format && reader.error() != QImageReader::FileNotFoundError)
            reason = Translate(QStringLiteral("the %1 decoder cannot read it (%2)")).arg(QString::fromLatin1(format).toUpper(), reason);
        failToLoad(fileName, reason);
    }
    return image;
}

QByteArray readWholeFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        failToLoad(fileName, file.errorString());
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        failToLoad(fileName, file.errorString());
    return data;
}

QImage readMetafile(const QString &fileName, Decoder decoder)
{
    const QByteArray data = readWholeFile(fileName);
    try {
        return decoder == Decoder::Emf ? LoadEmfPicture(data) : LoadWmfPicture(data);
    } catch (const std::runtime_error &error) {
        failToLoad(fileName, QString::fromUtf8(error.what()));
    }
}

} // namespace

const QList<PictureFileType> &pictureFileTypes()
{
    static const QList<PictureFileType> types = [] {
        QList<PictureFileType> list;
        for (const KnownType &type : knownTypes)
            list.append({QString::fromLatin1(type.extension), QString::fromLatin1(type.description)});
        return list;
    }();
    return types;
}

QStringList openPictureFilters()
{
    QStringList patterns;
    QStringList entries;
    for (const PictureFileType &type : pictureFileTypes()) {
        const QString pattern = QStringLiteral("*.") + type.extension;
        patterns.append(pattern);
        entries.append(QStringLiteral("%1 (%2)").arg(Translate(type.description), pattern));
    }
    entries.prepend(QStringLiteral("%1 (%2)").arg(Translate(QStringLiteral("All")), patterns.join(QLatin1Char(' '))));
    return entries;
}

QImage LoadPicture(const QString &fileName)
{
    const QString extension = extensionOf(fileName);
    const QString lowered = extension.toLower();
    const KnownType *known = nullptr;
    for (const KnownType &type : knownTypes) {
        if (lowered == QLatin1String(type.extension))
            known = &type;
    }
    // A folder is no picture whatever its name says; it is reported without an extension.
    const bool isFolder = QFileInfo(fileName).isDir();
    if (!known || isFolder) {
        const QString shown = isFolder ? QString() : extension;
        throw std::runtime_error(
            Translate(QStringLiteral("Unknown picture file extension (.%s)")).replace(QStringLiteral("%s"), shown).toStdString());
    }

    switch (known->decoder) {
    case Decoder::Gif: return readRaster(fileName, "gif");
    case Decoder::Png: return readRaster(fileName, "png");
    case Decoder::Jpeg: return readRaster(fileName, "jpeg");
    case Decoder::Bmp: return readRaster(fileName, "bmp");
    case Decoder::Icon: return readRaster(fileName, "ico");
    case Decoder::Emf:
    case Decoder::Wmf: return readMetafile(fileName, known->decoder);
    case Decoder::ByContent: return readRaster(fileName, nullptr);
    }
    return {};
}
