#include "compositing/pictureformats.h"

namespace {

constexpr PictureFormat formats[] = {
    {"gif", "GIF Image", "gif"},
    {"png", "Portable Network Graphics", "png"},
    {"jpg", "JPEG Image File", "jpeg"},
    {"jpeg", "JPEG Image File", "jpeg"},
    {"bmp", "Bitmaps", "bmp"},
    {"ico", "Icons", "ico"},
    {"emf", "Enhanced Metafiles", "emf"},
    {"wmf", "Metafiles", "wmf"},
    // TIFF names are read by what the file holds, as the system's own picture reader does.
    {"tif", "TIFF Images", ""},
    {"tiff", "TIFF Images", ""},
};

} // namespace

std::span<const PictureFormat> PictureFormats() { return formats; }

const PictureFormat *PictureFormatForExtension(const QString &extension)
{
    const QString lowered = extension.toLower();
    for (const PictureFormat &format : formats) {
        if (lowered == QLatin1String(format.extension))
            return &format;
    }
    return nullptr;
}
