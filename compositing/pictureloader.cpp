#include "compositing/pictureloader.h"

#include "base/translate.h"
#include "compositing/picturedamage.h"
#include "compositing/pictureformats.h"
#include "compositing/wholepicturerows.h"
#include "platform/regularfile.h"

#include <stdexcept>

namespace {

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

[[noreturn]] void refuseFolder(const QString &fileName)
{
    throw std::runtime_error(Translate(QStringLiteral("\"%1\" is a folder, not a picture")).arg(fileName).toStdString());
}

[[noreturn]] void refuseExtension(const QString &extension)
{
    throw std::runtime_error(
        Translate(QStringLiteral("Unknown picture file extension (.%s)")).replace(QStringLiteral("%s"), extension).toStdString());
}

[[noreturn]] void failToDecode(const QString &fileName, const QString &extension, const DecodeFailure &failure)
{
    if (failure.kind() == DecodeFailure::Kind::Unrecognised)
        refuseExtension(extension);
    if (failure.kind() == DecodeFailure::Kind::Stopped)
        throw std::runtime_error(
            Translate(QStringLiteral("\"%1\" could not be read safely: %2")).arg(fileName, failure.reason()).toStdString());
    failToLoad(fileName, failure.reason());
}

[[noreturn]] void refuseOther(const QString &fileName)
{
    throw std::runtime_error(Translate(QStringLiteral("\"%1\" is not a regular file")).arg(fileName).toStdString());
}

struct OpenedPicture {
    UniqueFd fd;
    QByteArray loader;
    QString extension;
};

// The file opened for its decoder, or the reason it is none to decode.
OpenedPicture openPicture(const QString &fileName)
{
    const QString extension = extensionOf(fileName);
    const PictureFormat *format = PictureFormatForExtension(extension);
    OpenedFile opened = OpenRegularFile(fileName);
    if (!format) {
        // A folder, a FIFO or a device is no picture whatever its name says. A file of a format
        // known by its content may have any name: the decoder looks (and answers
        // DecodeFailure::Unrecognised when it is none of them). A file that cannot be opened is
        // refused by its name alone.
        if (opened.kind == OpenedFile::Kind::Folder)
            refuseFolder(fileName);
        if (opened.kind == OpenedFile::Kind::Other)
            refuseOther(fileName);
        if (opened.kind != OpenedFile::Kind::Regular)
            refuseExtension(extension);
        return {std::move(opened.fd), QByteArray(ContentLoaderName), extension};
    }
    switch (opened.kind) {
    case OpenedFile::Kind::Regular:
        break;
    case OpenedFile::Kind::Folder:
        refuseFolder(fileName);
    case OpenedFile::Kind::Other:
        refuseOther(fileName);
    case OpenedFile::Kind::Failed:
        // The system's reason, so a missing file is not taken for one the decoder could not read.
        failToLoad(fileName, opened.error);
    }
    return {std::move(opened.fd), QByteArray(format->loader), extension};
}

// What the person hears about a picture: the file's damage, else the loader's own note, each naming
// the file.
QString warningAbout(const QString &fileName, const std::optional<PictureDamage> &damage, const QString &note)
{
    if (damage)
        return PictureDamageWarning(fileName, *damage);
    if (!note.isEmpty())
        return Translate(QStringLiteral("\"%1\": %2")).arg(fileName, note);
    return {};
}

// Rows that name the file when they cannot be read, as a failed load does, and in their warning.
class NamedRows : public PictureRowSource
{
public:
    NamedRows(QString fileName, QString extension, std::unique_ptr<PictureRowSource> rows)
        : m_fileName(std::move(fileName))
        , m_extension(std::move(extension))
        , m_rows(std::move(rows))
    {
    }
    QSize size() const override { return m_rows->size(); }
    QByteArray colourProfile() const override { return m_rows->colourProfile(); }
    void readRow(uchar *bgr) override
    {
        try {
            m_rows->readRow(bgr);
        } catch (const DecodeFailure &failure) {
            failToDecode(m_fileName, m_extension, failure);
        }
    }
    std::optional<PictureDamage> damage() const override { return m_rows->damage(); }
    QString warning() const override { return warningAbout(m_fileName, m_rows->damage(), m_rows->warning()); }

private:
    QString m_fileName;
    QString m_extension;
    std::unique_ptr<PictureRowSource> m_rows;
};

} // namespace

const QList<PictureFileType> &pictureFileTypes()
{
    static const QList<PictureFileType> types = [] {
        QList<PictureFileType> list;
        for (const PictureFormat &format : PictureFormats())
            list.append({QString::fromLatin1(format.extension), QString::fromLatin1(format.description)});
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

PictureLoadResult LoadPictureFile(const QString &fileName, DecodeControl *control)
{
    const OpenedPicture opened = openPicture(fileName);
    try {
        PictureLoadResult result = DecoderClient::installed().decode(opened.fd.get(), opened.loader, control);
        result.warning = warningAbout(fileName, result.damage, result.warning);
        return result;
    } catch (const DecodeFailure &failure) {
        failToDecode(fileName, opened.extension, failure);
    }
}

QImage LoadPicture(const QString &fileName) { return LoadPictureFile(fileName).image; }

std::unique_ptr<PictureRowSource> OpenPictureRows(const QString &fileName, RepeatedPictures *repeated)
{
    const OpenedPicture opened = openPicture(fileName);
    const std::optional<FileIdentity> identity = repeated ? IdentityOfOpenFile(opened.fd.get()) : std::nullopt;
    try {
        std::unique_ptr<PictureRowSource> rows;
        if (identity) {
            if (std::optional<PictureLoadResult> kept = repeated->find(*identity, opened.loader)) {
                rows = std::make_unique<WholePictureRows>(std::move(*kept));
            } else if (repeated->worthKeeping(*identity)) {
                PictureLoadResult picture = DecoderClient::installed().decode(opened.fd.get(), opened.loader);
                repeated->keep(*identity, opened.loader, picture);
                rows = std::make_unique<WholePictureRows>(std::move(picture));
            }
        }
        if (!rows) {
            rows = DecoderClient::installed().decodeRows(opened.fd.get(), opened.loader);
            if (identity)
                repeated->noteRead(*identity, rows->size());
        }
        return std::make_unique<NamedRows>(fileName, opened.extension, std::move(rows));
    } catch (const DecodeFailure &failure) {
        failToDecode(fileName, opened.extension, failure);
    }
}
