#pragma once
// Writes a picture to a file as BMP, JPEG, TIFF or PNG: the picture export and the video frames.

#include <QImage>
#include <QString>
#include <QStringList>

// Keep: a file people keep. It is written beside the target under a temporary name, flushed to
//   disk and renamed over the target only when complete, so a failed save leaves an existing
//   file as it was; PNG is compressed (PngCompression::Compressed).
// Scratch: a working file deleted soon after, such as a video frame. It is written in place
//   without waiting for the disk, and removed again when the save fails; PNG is stored without
//   compression, the fastest to write and to read back.
// CompressedScratch: a Scratch file whose PNG is compressed as a kept one, for when the disk has no
//   room for stored ones.
enum class SavePurpose { Keep, Scratch, CompressedScratch };

// format is one of "bmp", "jpg" / "jpeg", "tif" / "tiff", "png", in any case, with or without a
// leading point. Pictures with alpha are drawn over white first. Throws std::runtime_error with a
// message a person understands for an unknown format, an empty picture or a failed write.
void SaveGraphicAs(const QImage &graphic, const QString &format, const QString &fileName,
                   SavePurpose purpose = SavePurpose::Keep);

// The same for a picture the caller gives up (std::move): when nothing else holds it, the memory of
// the rows already written is given back while a PNG is written, so the picture and the writer's
// working copy take little more than one of them. Not for a QImage over the caller's own buffer.
void SaveGraphicAs(QImage &&graphic, const QString &format, const QString &fileName,
                   SavePurpose purpose = SavePurpose::Keep);

// The format for a file name's extension (lower-cased), or an empty text when it is none of
// .png, .jpg, .jpeg, .bmp, .tif, .tiff.
QString exportFormatForFileName(const QString &fileName);

// Name filters for the save-picture dialog, the PNG entry first.
QStringList exportPictureFilters();
