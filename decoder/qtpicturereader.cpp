#include "decoder/qtpicturereader.h"

#include "base/translate.h"
#include "decoder/declaredpicturesize.h"
#include "compositing/picturesizepolicy.h"
#include "compositing/tiffmessages.h"

#include <QImageReader>

#include <stdexcept>

namespace {

[[noreturn]] void fail(const QString &reason) { throw std::runtime_error(reason.toStdString()); }

void refuseBeyondSizeBound(qint64 width, qint64 height)
{
    const QString problem = PictureSizeProblem(width, height);
    if (!problem.isEmpty())
        fail(problem);
}

// Reads with Qt's decoder for format; null with the reader's reason when it cannot.
QImage read(QIODevice &file, const char *format, QString &reason)
{
    const DeclaredSize declared = DeclaredPictureSize(file.peek(DeclaredSizeHeaderBytes));
    const bool sizeKnown = declared.width != 0 || declared.height != 0;
    if (sizeKnown)
        refuseBeyondSizeBound(declared.width, declared.height);
    CatchTiffMessages();
    QImageReader reader(&file, QByteArray(format));
    // A named decoder must not quietly hand over to another one: a PNG named .jpg is not a JPEG.
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    // Photos whose orientation tag says they were stored turned or mirrored come out the way they
    // were taken.
    reader.setAutoTransform(true);
    // Qt's own default (128 MB) refuses ordinary camera pictures; ours is the size policy's.
    reader.setAllocationLimit(PictureAllocationLimitMiB());
    if (!sizeKnown) {
        const QSize size = reader.size();
        if (size.isValid())
            refuseBeyondSizeBound(size.width(), size.height());
    }
    QImage image = reader.read();
    if (image.isNull()) {
        reason = reader.errorString();
        return {};
    }
    // A decoder that gave no size in advance is held to the same bound afterwards.
    refuseBeyondSizeBound(image.width(), image.height());
    return image;
}

} // namespace

QImage ReadPictureWithQt(QIODevice &file, const char *format)
{
    QString reason;
    QImage image = read(file, format, reason);
    // Name the decoder that refused the file: "Unable to read image data" alone does not tell a
    // person that a PNG was given a JPEG's name.
    if (image.isNull())
        fail(Translate(QStringLiteral("the %1 decoder cannot read it (%2)")).arg(QString::fromLatin1(format).toUpper(), reason));
    return image;
}

QImage ReadTiffWithQt(QIODevice &file)
{
    QString reason;
    QImage image = read(file, "tiff", reason);
    if (image.isNull()) {
        if (const QString tiffError = LastTiffError(); !tiffError.isEmpty())
            reason = QStringLiteral("%1 (%2)").arg(reason, tiffError);
        fail(reason);
    }
    return image;
}
