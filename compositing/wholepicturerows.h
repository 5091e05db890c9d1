#pragma once
// A decoded picture read a row at a time, each row flattened over white as the helper's rows are
// (DecoderClient::decodeRows): for a picture at hand whole that a caller of rows reads.

#include "compositing/decoderclient.h"
#include "compositing/picturerowsource.h"

class WholePictureRows : public PictureRowSource
{
public:
    explicit WholePictureRows(PictureLoadResult picture);

    QSize size() const override { return m_picture.image.size(); }
    QByteArray colourProfile() const override { return m_picture.iccProfile; }
    void readRow(uchar *bgr) override;
    std::optional<PictureDamage> damage() const override { return m_picture.damage; }
    QString warning() const override { return m_picture.warning; }

private:
    PictureLoadResult m_picture;
    int m_next = 0;
};
