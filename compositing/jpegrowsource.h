#pragma once
// JPEG pictures a row at a time, through libjpeg with the settings Qt's JPEG reader uses, so every
// row is the one the loader's picture has.

#include "compositing/picturedamage.h"
#include "compositing/picturerowsource.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class JpegRowSource : public PictureRowSource
{
public:
    // Null when the file is no JPEG whose rows come out as they are stored, with three colour
    // channels or grey (not CMYK); LoadPicture then says what it is. Throws std::runtime_error
    // when the file cannot be opened.
    static std::unique_ptr<JpegRowSource> open(const QString &fileName);
    // The same for a JPEG file's bytes.
    static std::unique_ptr<JpegRowSource> fromBytes(const QByteArray &bytes);

    // How much of the JPEG in fileName is there when its data ends before its last row, whatever
    // its colours; nothing for a whole picture or a file that is no JPEG. Decodes the whole file.
    static std::optional<PictureDamage> damageOfFile(const QString &fileName);

    // Once the rows are read: whether the data ended before the picture did, the missing rows
    // having come out grey.
    std::optional<PictureDamage> damage() const;

    ~JpegRowSource() override;
    QSize size() const override;
    void readRow(uchar *bgr) override;

private:
    JpegRowSource();
    // anyColours: also CMYK and YCCK, in libjpeg's own colours, only to be counted.
    static std::unique_ptr<JpegRowSource> open(const QString &fileName, bool anyColours);
    // Reads the header from the source made ready; null for the pictures left to the loader.
    static std::unique_ptr<JpegRowSource> readHeader(std::unique_ptr<JpegRowSource> source, bool anyColours);
    struct Decoder;
    std::unique_ptr<Decoder> m_decoder;
};
