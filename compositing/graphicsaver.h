#pragma once
// Writes a picture to a file as BMP, JPEG, TIFF or PNG: the picture export and the video frames.
// The file appears only when it is complete; a failed save leaves an existing file as it was.

#include <QImage>
#include <QString>
#include <QStringList>

// PNG compression: Normal for files people keep, Fast (zlib level 1) for the video frames, which
// are deleted as soon as the encoder has read them.
enum class PngCompression { Normal, Fast };

// format is one of "bmp", "jpg" / "jpeg", "tif" / "tiff", "png", in any case, with or without a
// leading point. Pictures with alpha are drawn over white first. Throws std::runtime_error with a
// message a person understands for an unknown format, an empty picture or a failed write.
void SaveGraphicAs(const QImage &graphic, const QString &format, const QString &fileName,
                   PngCompression pngCompression = PngCompression::Normal);

// The format for a file name's extension (lower-cased), or an empty text when it is none of
// .png, .jpg, .jpeg, .bmp, .tif, .tiff.
QString exportFormatForFileName(const QString &fileName);

// Name filters for the save-picture dialog, the PNG entry first.
QStringList exportPictureFilters();
