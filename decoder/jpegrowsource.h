#pragma once
// JPEG pictures a row at a time, through libjpeg with the settings Qt's JPEG reader uses, so every
// row is the one the loader's picture has.

#include "compositing/picturerowsource.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class JpegRowSource : public PictureRowSource
{
public:
    // Null when the bytes are no JPEG whose rows come out as they are stored, with three colour
    // channels or grey (not CMYK); Qt's reader then says what it is. The bytes are shared, not
    // copied, and must not change while the rows are read.
    static std::unique_ptr<JpegRowSource> fromBytes(const QByteArray &bytes);

    // How much of the JPEG in bytes is there when its data ends before its last row, whatever its
    // colours; nothing for a whole picture or bytes that are no JPEG. Decodes the whole picture.
    static std::optional<PictureDamage> damageOfBytes(const QByteArray &bytes);

    // Once the rows are read: whether the data ended before the picture did, the missing rows
    // having come out grey.
    std::optional<PictureDamage> damage() const override;

    ~JpegRowSource() override;
    QSize size() const override;
    void readRow(uchar *bgr) override;

private:
    JpegRowSource();
    // Reads the header from the source made ready; null for the pictures left to the loader.
    // anyColours: also CMYK and YCCK, in libjpeg's own colours, only to be counted.
    static std::unique_ptr<JpegRowSource> readHeader(std::unique_ptr<JpegRowSource> source, bool anyColours);
    struct Decoder;
    std::unique_ptr<Decoder> m_decoder;
};
