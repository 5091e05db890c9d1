#pragma once
// Writes a picture to a file as BMP, JPEG, TIFF, PNG or WebP: the picture export and the video
// frames.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

// Keep: a file people keep. It is written beside the target under a temporary name, flushed to
//   disk and renamed over the target only when complete, so a failed save leaves an existing
//   file as it was; PNG is compressed (PngCompression::Compressed).
// Scratch: a working file deleted soon after, such as a video frame. It is written in place
//   without waiting for the disk, and removed again when the save fails; PNG is stored without
//   compression, the fastest to write and to read back.
// CompressedScratch: a Scratch file whose PNG is compressed as a kept one, for when the disk has no
//   room for stored ones.
enum class SavePurpose { Keep, Scratch, CompressedScratch };

// The quality of JPEG and lossy WebP files when none is asked for.
inline constexpr int DefaultExportQuality = 90;

// What a saved picture carries besides its pixels.
struct PictureExportSettings {
    // The colours of the pixels (empty: sRGB). PNG, JPEG, TIFF and WebP files carry the profile;
    // BMP files cannot, so their pixels are converted to sRGB (as are a TIFF's when Qt's colour
    // management does not understand the profile).
    QByteArray iccProfile;
    // JPEG and WebP quality from 1 to 100, 0 for DefaultExportQuality; WebP at 100 is lossless.
    int quality = 0;
};

// format is one of "bmp", "jpg" / "jpeg", "tif" / "tiff", "png", "webp", in any case, with or
// without a leading point. Pictures with alpha are drawn over white first. Throws
// std::runtime_error with a message a person understands for an unknown format, an empty picture
// or a failed write.
void SaveGraphicAs(const QImage &graphic, const QString &format, const QString &fileName,
                   SavePurpose purpose = SavePurpose::Keep, const PictureExportSettings &settings = {});

// The same for a picture the caller gives up (std::move): when nothing else holds it, the memory of
// the rows already written is given back while a PNG is written, so the picture and the writer's
// working copy take little more than one of them. Not for a QImage over the caller's own buffer.
void SaveGraphicAs(QImage &&graphic, const QString &format, const QString &fileName,
                   SavePurpose purpose = SavePurpose::Keep, const PictureExportSettings &settings = {});

// Whether a picture in format (as SaveGraphicAs takes it) with these colours can be saved as its
// rows arrive (SaveRowsAs): a BMP of sRGB pixels, any PNG, a TIFF whose profile the file can carry
// as it is.
bool CanSaveRowByRow(const QString &format, const QByteArray &iccProfile);

// Gives each row of a picture, 3 × width bytes in blue, green, red order, from the top.
using PictureRowSink = std::function<void(const uchar *bgr)>;

// Saves a picture of size whose rows makeRows hands, from the top, to the sink it is given, so
// that it is never whole in memory; for a format and colours CanSaveRowByRow allows. As
// SaveGraphicAs with SavePurpose::Keep: all or nothing, and a failed write throws
// std::runtime_error with its message. Anything else makeRows throws (a picture that cannot be
// read) passes on as it is, the target untouched.
void SaveRowsAs(QSize size, const QString &format, const QString &fileName, const PictureExportSettings &settings,
                const std::function<void(const PictureRowSink &)> &makeRows);

// The format for a file name's extension (lower-cased), or an empty text when it is none of
// .png, .jpg, .jpeg, .bmp, .tif, .tiff, .webp.
QString exportFormatForFileName(const QString &fileName);

// Name filters for the save-picture dialog, the PNG entry first.
QStringList exportPictureFilters();
