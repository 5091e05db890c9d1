/*
 * Serves a whole decoded picture's rows from the top, one per readRow call, each flattened over
 * white into the caller's buffer.
 */
#include "compositing/wholepicturerows.h"

#include "compositing/previewcomposer.h"

WholePictureRows::WholePictureRows(PictureLoadResult picture)
    : m_picture(std::move(picture))
{
}

void WholePictureRows::readRow(uchar *bgr)
{
    const QImage &image = m_picture.image;
    FlattenRowOverWhite(image.constScanLine(m_next++), image.width(), image.bytesPerLine(), image.format(), bgr);
}
