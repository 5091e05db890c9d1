#include "compositing/pictureloader.h"

#include "base/translate.h"
#include "compositing/declaredpicturesize.h"
#include "compositing/jpegrowsource.h"
#include "compositing/metafilereader.h"
#include "compositing/picturedamage.h"
#include "compositing/picturesizepolicy.h"
#include "compositing/pngreader.h"
#include "compositing/tiffmessages.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <optional>
#include <stdexcept>
#include <utility>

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

void refuseBeyondSizeBound(const QString &fileName, qint64 width, qint64 height)
{
    const QString problem = PictureSizeProblem(width, height);
    if (!problem.isEmpty())
        failToLoad(fileName, problem);
}

// A whole JPEG ends with its end marker, so only one that does not is decoded again to count what
// it holds; the ones with something after the marker (a phone's motion photo) count as whole then.
bool endsWithJpegEndMarker(QFile &file)
{
    return file.size() >= 2 && file.seek(file.size() - 2) && file.read(2) == QByteArray("\xff\xd9", 2);
}

// What Qt's decoder gave without a word: a file of these kinds that ends early still decodes.
// turned: the picture was turned upright, so the file's rows are no longer the picture's.
std::optional<PictureDamage> damageOf(const QString &fileName, QFile &file, const QByteArray &format, bool turned)
{
    if (format == "gif")
        return file.seek(0) ? GifDamage(file) : std::nullopt;
    if (format == "bmp")
        return file.seek(0) ? BmpDamage(file) : std::nullopt;
    if (format != "jpeg" && format != "jpg")
        return std::nullopt;
    std::optional<PictureDamage> damage = endsWithJpegEndMarker(file) ? std::nullopt : JpegRowSource::damageOfFile(fileName);
    if (damage && turned)
        damage->rowsRead = -1;
    return damage;
}

DecodedPicture readRaster(const QString &fileName, const char *format)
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

    // PNG goes to our own reader, also under a TIFF name: libpng would otherwise print its
    // complaints on the terminal by itself.
    if (qstrcmp(format, "png") == 0 || (format == nullptr && HasPngSignature(file.peek(8)))) {
        try {
            return {readPngPicture(file), {}};
        } catch (const std::runtime_error &error) {
            failToLoad(fileName, QString::fromUtf8(error.what()));
        }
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
    const std::optional<PictureDamage> damage = damageOf(fileName, file, format ? QByteArray(format) : reader.format(),
                                                        reader.transformation() != QImageIOHandler::TransformationNone);
    return {std::move(image), damage ? PictureDamageWarning(fileName, *damage) : QString()};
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

DecodedPicture readMetafile(const QString &fileName, Decoder decoder)
{
    const QByteArray data = readWholeFile(fileName);
    try {
        return {ReadMetafileApart(data, decoder == Decoder::Emf ? MetafileKind::Enhanced : MetafileKind::Windows), {}};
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

// JPEG rows that name the file when they cannot be read, as a failed load does, and when it ends
// before its picture does, as the loader's warning.
class NamedRows : public PictureRowSource
{
public:
    NamedRows(QString fileName, std::unique_ptr<JpegRowSource> rows)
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
    QString warning() const override
    {
        const std::optional<PictureDamage> damage = m_rows->damage();
        return damage ? PictureDamageWarning(m_fileName, *damage) : QString();
    }

private:
    QString m_fileName;
    std::unique_ptr<JpegRowSource> m_rows;
};

DecodedPicture readAllRows(const QString &fileName, PictureRowSource &rows)
{
    QImage picture(rows.size(), QImage::Format_BGR888);
    if (picture.isNull())
        failToLoad(fileName, Translate(QStringLiteral("there is not enough memory for it")));
    for (int y = 0; y < picture.height(); ++y)
        rows.readRow(picture.scanLine(y));
    return {std::move(picture), rows.warning()};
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

QImage LoadPicture(const QString &fileName) { return LoadPictureWithWarning(fileName).picture; }

DecodedPicture LoadPictureWithWarning(const QString &fileName)
{
    const QString extension = extensionOf(fileName);
    const KnownType *known = knownTypeOf(extension);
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
    case Decoder::Jpeg:
        // Straight into 24 bits when it can be read a row at a time: the same pixels, without the
        // 32-bit picture Qt's reader makes first (a quarter more memory for a camera picture).
        if (const std::unique_ptr<PictureRowSource> rows = OpenPictureRows(fileName))
            return readAllRows(fileName, *rows);
        return readRaster(fileName, "jpeg");
    case Decoder::Bmp: return readRaster(fileName, "bmp");
    case Decoder::Icon: return readRaster(fileName, "ico");
    case Decoder::Emf:
    case Decoder::Wmf: return readMetafile(fileName, known->decoder);
    case Decoder::ByContent: return readRaster(fileName, nullptr);
    }
    return {};
}
