#include "compositing/pictureloader.h"

#include "base/translate.h"
#include "compositing/cmykjpegreader.h"
#include "compositing/colourconversion.h"
#include "compositing/colourprofile.h"
#include "compositing/contentformats.h"
#include "compositing/declaredpicturesize.h"
#include "compositing/embeddedprofile.h"
#include "compositing/jpegrowsource.h"
#include "compositing/metafilereader.h"
#include "compositing/picturesizepolicy.h"
#include "compositing/pngreader.h"
#include "compositing/tiffmessages.h"

#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTransform>

#include <stdexcept>

namespace {

enum class Decoder { Gif, Png, Jpeg, Bmp, Icon, Emf, Wmf, ByContent, FormatLoader };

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
    {"heic", "HEIF Images", Decoder::FormatLoader},
    {"heif", "HEIF Images", Decoder::FormatLoader},
    {"avif", "AVIF Images", Decoder::FormatLoader},
    {"webp", "WebP Images", Decoder::FormatLoader},
    {"jxl", "JPEG XL Images", Decoder::FormatLoader},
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

void refuseBeyondSizeBound(const QString &fileName, qint64 width, qint64 height)
{
    const QString problem = PictureSizeProblem(width, height);
    if (!problem.isEmpty())
        failToLoad(fileName, problem);
}

// The profile in its normal form for the blend: an RGB one kept (empty when it is sRGB or
// unusable), a grey one applied to the pixels, which then are sRGB.
LoadedPicture withUsableProfile(const QString &fileName, LoadedPicture picture)
{
    if (KindOfProfile(picture.iccProfile) == ProfileKind::Grey) {
        try {
            picture.image = ConvertColours(std::move(picture.image), picture.iccProfile, {});
        } catch (const std::runtime_error &error) {
            failToLoad(fileName, QString::fromUtf8(error.what()));
        }
        picture.iccProfile.clear();
    }
    picture.iccProfile = UsableProfile(picture.iccProfile);
    return picture;
}

// A CMYK JPEG with its printer's profile, in sRGB; null when the file is none.
QImage readTaggedCmykJpeg(const QString &fileName, QFile &file, const QByteArray &icc)
{
    if (KindOfProfile(icc) != ProfileKind::Cmyk)
        return {};
    const QByteArray bytes = file.readAll();
    file.seek(0);
    if (!IsCmykJpeg(bytes))
        return {};
    QImageReader orientation(&file, "jpeg");
    const QImageIOHandler::Transformations turn = orientation.transformation();
    file.seek(0);
    try {
        QImage picture = ReadCmykJpeg(bytes, icc);
        // The same turn Qt's reader gives the untagged ones.
        if (turn & QImageIOHandler::TransformationMirror)
            picture = picture.mirrored(true, false);
        if (turn & QImageIOHandler::TransformationFlip)
            picture = picture.mirrored(false, true);
        if (turn & QImageIOHandler::TransformationRotate90)
            picture = picture.transformed(QTransform().rotate(90));
        return picture;
    } catch (const std::runtime_error &error) {
        failToLoad(fileName, QString::fromUtf8(error.what()));
    }
}

LoadedPicture readRaster(const QString &fileName, const char *format)
{
    // Opened here, so a missing or unreadable file is reported with the system's reason rather
    // than as something the decoder could not read.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        failToLoad(fileName, file.errorString());
    const DeclaredSize declared = DeclaredPictureSize(file.peek(DeclaredSizeHeaderBytes));
    const bool sizeKnown = declared.width != 0 || declared.height != 0;
    if (sizeKnown)
        refuseBeyondSizeBound(fileName, declared.width, declared.height);
    const QByteArray icc = EmbeddedColourProfile(file);

    // PNG goes to our own reader, also under a TIFF name: libpng would otherwise print its
    // complaints on the terminal by itself.
    if (qstrcmp(format, "png") == 0 || (format == nullptr && HasPngSignature(file.peek(8)))) {
        try {
            return withUsableProfile(fileName, {readPngPicture(file), icc});
        } catch (const std::runtime_error &error) {
            failToLoad(fileName, QString::fromUtf8(error.what()));
        }
    }
    if (qstrcmp(format, "jpeg") == 0) {
        if (QImage cmyk = readTaggedCmykJpeg(fileName, file, icc); !cmyk.isNull())
            return {std::move(cmyk), {}};
    }
    CatchTiffMessages();
    QImageReader reader(&file, format ? QByteArray(format) : QByteArray());
    // A named decoder must not quietly hand over to another one: a PNG named .jpg is not a JPEG.
    reader.setAutoDetectImageFormat(format == nullptr);
    reader.setDecideFormatFromContent(format == nullptr);
    // Photos whose orientation tag says they were stored turned or mirrored come out the way they
    // were taken.
    reader.setAutoTransform(true);
    // Qt's own default (128 MB) refuses ordinary camera pictures; ours is the size policy's.
    reader.setAllocationLimit(PictureAllocationLimitMiB());
    if (!sizeKnown) {
        const QSize size = reader.size();
        if (size.isValid())
            refuseBeyondSizeBound(fileName, size.width(), size.height());
    }
    QImage image = reader.read();
    if (image.isNull()) {
        QString reason = reader.errorString();
        // Name the decoder that refused the file: "Unable to read image data" alone does not
        // tell a person that a PNG was given a JPEG's name.
        if (format)
            reason = Translate(QStringLiteral("the %1 decoder cannot read it (%2)")).arg(QString::fromLatin1(format).toUpper(), reason);
        else if (const QString tiffError = LastTiffError(); !tiffError.isEmpty())
            reason = QStringLiteral("%1 (%2)").arg(reason, tiffError);
        failToLoad(fileName, reason);
    }
    // A decoder that gave no size in advance is held to the same bound afterwards.
    refuseBeyondSizeBound(fileName, image.width(), image.height());
    // Qt's readers note a profile they understand in the picture, and its writers would write it
    // again; the profile travels beside the picture instead, in its normal form.
    if (image.colorSpace().isValid())
        image.setColorSpace(QColorSpace());
    return withUsableProfile(fileName, {std::move(image), icc});
}

// A format known by its content, through its loader.
LoadedPicture readContentFormat(const QString &fileName, QFile &file)
{
    try {
        return withUsableProfile(fileName, LoadContentFormat(file));
    } catch (const std::runtime_error &error) {
        failToLoad(fileName, QString::fromUtf8(error.what()));
    }
}

// Far beyond any real drawing; the file is read whole and handed on to the metafile reader.
constexpr qint64 maxMetafileBytes = qint64(256) << 20;

QByteArray readWholeFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        failToLoad(fileName, file.errorString());
    if (file.size() > maxMetafileBytes)
        failToLoad(fileName, Translate(QStringLiteral("it is too large: %1 bytes, the limit for a metafile is %2 bytes"))
                                 .arg(file.size())
                                 .arg(maxMetafileBytes));
    QByteArray data = file.read(maxMetafileBytes);
    if (file.error() != QFileDevice::NoError)
        failToLoad(fileName, file.errorString());
    return data;
}

QImage readMetafile(const QString &fileName, Decoder decoder)
{
    const QByteArray data = readWholeFile(fileName);
    try {
        return ReadMetafileApart(data, decoder == Decoder::Emf ? MetafileKind::Enhanced : MetafileKind::Windows);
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

namespace {

const KnownType *knownTypeOf(const QString &extension)
{
    const QString lowered = extension.toLower();
    const KnownType *known = nullptr;
    for (const KnownType &type : knownTypes) {
        if (lowered == QLatin1String(type.extension))
            known = &type;
    }
    return known;
}

// Rows that name the file when they cannot be read, as a failed load does.
class NamedRows : public PictureRowSource
{
public:
    NamedRows(QString fileName, std::unique_ptr<PictureRowSource> rows)
        : m_fileName(std::move(fileName))
        , m_rows(std::move(rows))
    {
    }
    QSize size() const override { return m_rows->size(); }
    void readRow(uchar *bgr) override
    {
        try {
            m_rows->readRow(bgr);
        } catch (const std::runtime_error &error) {
            failToLoad(m_fileName, QString::fromUtf8(error.what()));
        }
    }

private:
    QString m_fileName;
    std::unique_ptr<PictureRowSource> m_rows;
};

QImage readAllRows(const QString &fileName, PictureRowSource &rows)
{
    QImage picture(rows.size(), QImage::Format_BGR888);
    if (picture.isNull())
        failToLoad(fileName, Translate(QStringLiteral("there is not enough memory for it")));
    for (int y = 0; y < picture.height(); ++y)
        rows.readRow(picture.scanLine(y));
    return picture;
}

} // namespace

std::unique_ptr<PictureRowSource> OpenPictureRows(const QString &fileName)
{
    const KnownType *known = knownTypeOf(extensionOf(fileName));
    if (!known || known->decoder != Decoder::Jpeg || !QFileInfo(fileName).isFile())
        return nullptr;
    // A photo to be turned upright needs the whole picture; Qt's reader finds the tag.
    QImageReader reader(fileName, "jpeg");
    reader.setAutoDetectImageFormat(false);
    if (!reader.canRead() || reader.transformation() != QImageIOHandler::TransformationNone)
        return nullptr;
    // So does one whose colours need converting.
    {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly) || !UsableProfile(EmbeddedColourProfile(file)).isEmpty())
            return nullptr;
    }
    std::unique_ptr<JpegRowSource> rows;
    try {
        rows = JpegRowSource::open(fileName);
    } catch (const std::runtime_error &error) {
        failToLoad(fileName, QString::fromUtf8(error.what()));
    }
    if (!rows)
        return nullptr;
    refuseBeyondSizeBound(fileName, rows->size().width(), rows->size().height());
    return std::make_unique<NamedRows>(fileName, std::move(rows));
}

LoadedPicture LoadPictureWithProfile(const QString &fileName)
{
    const QString extension = extensionOf(fileName);
    const KnownType *known = knownTypeOf(extension);
    // A folder is no picture whatever its name says; it is reported without an extension.
    const bool isFolder = QFileInfo(fileName).isDir();

    // The newer formats by their content, whatever the name: web pictures are often saved under
    // another format's extension, or none.
    if (!isFolder) {
        QFile file(fileName);
        if (file.open(QIODevice::ReadOnly)) {
            if (IsContentFormat(file.peek(ContentFormatHeadBytes)))
                return readContentFormat(fileName, file);
        } else if (known && known->decoder == Decoder::FormatLoader) {
            failToLoad(fileName, file.errorString());
        }
    }
    if (!known || isFolder) {
        const QString shown = isFolder ? QString() : extension;
        throw std::runtime_error(
            Translate(QStringLiteral("Unknown picture file extension (.%s)")).replace(QStringLiteral("%s"), shown).toStdString());
    }

    switch (known->decoder) {
    case Decoder::Gif: return readRaster(fileName, "gif");
    case Decoder::Png: return readRaster(fileName, "png");
    case Decoder::Jpeg:
        // Straight into 24 bits when it can be read a row at a time: the same pixels, without the
        // 32-bit picture Qt's reader makes first (a quarter more memory for a camera picture).
        if (const std::unique_ptr<PictureRowSource> rows = OpenPictureRows(fileName))
            return {readAllRows(fileName, *rows), {}};
        return readRaster(fileName, "jpeg");
    case Decoder::Bmp: return readRaster(fileName, "bmp");
    case Decoder::Icon: return readRaster(fileName, "ico");
    case Decoder::Emf:
    case Decoder::Wmf: return {readMetafile(fileName, known->decoder), {}};
    case Decoder::ByContent: return readRaster(fileName, nullptr);
    case Decoder::FormatLoader:
        failToLoad(fileName, Translate(QStringLiteral("it is not a %1 file")).arg(extension.toUpper()));
    }
    return {};
}

QImage LoadPicture(const QString &fileName)
{
    return LoadPictureWithProfile(fileName).image;
}
