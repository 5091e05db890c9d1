// JPEG: straight into 24 bits a row at a time through libjpeg when the photo is stored upright
// with three colour channels or grey (the same pixels as Qt's reader gives, without the 32-bit
// picture it makes first); through Qt's reader otherwise (CMYK, or a photo to be turned upright).

#include "decoder/formatloader.h"

#include "decoder/devicebytes.h"
#include "decoder/jpegrowsource.h"
#include "decoder/pictureoutput.h"
#include "compositing/picturesizepolicy.h"
#include "decoder/qtpicturereader.h"

#include "base/translate.h"

#include <QImageReader>
#include <QIODevice>

#include <limits>
#include <stdexcept>

namespace {

// Whether the photo's rows are the picture's as they are stored: Qt's reader finds the orientation
// tag. The device is back at its start afterwards.
bool isStoredUpright(QIODevice &file)
{
    QImageReader reader(&file, "jpeg");
    reader.setAutoDetectImageFormat(false);
    const bool upright = reader.canRead() && reader.transformation() == QImageIOHandler::TransformationNone;
    file.seek(0);
    return upright;
}

class JpegLoader : public FormatLoader
{
public:
    bool recognises(QByteArrayView head) const override { return head.startsWith("\xFF\xD8\xFF"); }

    DecodedPicture load(QIODevice &file) const override
    {
        if (std::unique_ptr<PictureRowSource> rows = openRows(file)) {
            QImage picture = NewPicture(rows->size(), QImage::Format_BGR888);
            if (picture.isNull())
                throw std::runtime_error(Translate(QStringLiteral("there is not enough memory for it")).toStdString());
            for (int y = 0; y < picture.height(); ++y)
                rows->readRow(picture.scanLine(y));
            return {std::move(picture), {}, {}, rows->damage()};
        }
        file.seek(0);
        const bool turned = !isStoredUpright(file);
        DecodedPicture picture{ReadPictureWithQt(file, "jpeg"), {}, {}};
        // Qt's decoder gives a file cut short without a word. A whole JPEG ends with its end marker,
        // so only one that does not is decoded again to count what it holds (one with something
        // after the marker, a phone's motion photo, counts as whole).
        const QByteArray bytes = DeviceBytes(file, std::numeric_limits<qint64>::max());
        if (!bytes.endsWith(QByteArrayView("\xff\xd9", 2))) {
            picture.damage = JpegRowSource::damageOfBytes(bytes);
            // Turned upright, the file's rows are no longer the picture's.
            if (picture.damage && turned)
                picture.damage->rowsRead = -1;
        }
        return picture;
    }

    std::unique_ptr<PictureRowSource> openRows(QIODevice &file) const override
    {
        // A photo to be turned upright needs the whole picture.
        if (!isStoredUpright(file))
            return nullptr;
        std::unique_ptr<JpegRowSource> rows = JpegRowSource::fromBytes(DeviceBytes(file, std::numeric_limits<qint64>::max()));
        if (!rows)
            return nullptr;
        const QString problem = PictureSizeProblem(rows->size().width(), rows->size().height());
        if (!problem.isEmpty())
            throw std::runtime_error(problem.toStdString());
        return rows;
    }
};

} // namespace

const FormatLoader &JpegFormatLoader()
{
    static const JpegLoader loader;
    return loader;
}
