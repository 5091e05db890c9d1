#include "compositing/pictureloader.h"

#include "base/translate.h"
#include "compositing/picturedamage.h"
#include "compositing/pictureformats.h"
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

[[noreturn]] void failToDecode(const QString &fileName, const DecodeFailure &failure)
{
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
};

// The file opened for its decoder, or the reason it is none to decode.
OpenedPicture openPicture(const QString &fileName)
{
    const QString extension = extensionOf(fileName);
    const PictureFormat *format = PictureFormatForExtension(extension);
    if (!format) {
        // A folder, a FIFO or a device is no picture whatever its name says.
        const OpenedFile::Kind kind = KindOfPath(fileName);
        if (kind == OpenedFile::Kind::Folder)
            refuseFolder(fileName);
        if (kind == OpenedFile::Kind::Other)
            refuseOther(fileName);
        throw std::runtime_error(
            Translate(QStringLiteral("Unknown picture file extension (.%s)")).replace(QStringLiteral("%s"), extension).toStdString());
    }
    OpenedFile opened = OpenRegularFile(fileName);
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
    return {std::move(opened.fd), QByteArray(format->loader)};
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
        } catch (const DecodeFailure &failure) {
            failToDecode(m_fileName, failure);
        }
    }
    std::optional<PictureDamage> damage() const override { return m_rows->damage(); }
    QString warning() const override { return warningAbout(m_fileName, m_rows->damage(), m_rows->warning()); }

private:
    QString m_fileName;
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
        failToDecode(fileName, failure);
    }
}

QImage LoadPicture(const QString &fileName) { return LoadPictureFile(fileName).image; }

std::unique_ptr<PictureRowSource> OpenPictureRows(const QString &fileName)
{
    const OpenedPicture opened = openPicture(fileName);
    try {
        return std::make_unique<NamedRows>(fileName, DecoderClient::installed().decodeRows(opened.fd.get(), opened.loader));
    } catch (const DecodeFailure &failure) {
        failToDecode(fileName, failure);
    }
}
