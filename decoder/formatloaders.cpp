/*
 * Chooses a loader for a file by asking each one, in a fixed order, whether the file's first bytes
 * are its format.
 */
#include "decoder/formatloaders.h"

#include "compositing/contentformats.h"

#include "decoder/avifloader.h"
#include "decoder/heifloader.h"
#include "decoder/jxlloader.h"
#include "decoder/webploader.h"

#include <QIODevice>

#include <stdexcept>

namespace {

// AVIF before the other HEIF pictures: libavif reads it several times faster than libheif.
const AvifLoader avif;
const HeifLoader heif;
const WebpLoader webp;
const JxlLoader jxl;
// Order matters: the first loader that recognises the head wins, and AVIF brands also pass
// IsHeifHead.
const FormatLoader *const loaders[] = {&avif, &heif, &webp, &jxl};

} // namespace

const FormatLoader *FormatLoaderFor(QByteArrayView head)
{
    for (const FormatLoader *loader : loaders) {
        if (loader->recognises(head))
            return loader;
    }
    return nullptr;
}

bool IsContentFormat(QByteArrayView head)
{
    return FormatLoaderFor(head) != nullptr;
}

LoadedPicture LoadContentFormat(QIODevice &file)
{
    // peek reads the head without moving the device, so the loader starts from where the file
    // stood.
    const FormatLoader *loader = FormatLoaderFor(file.peek(FormatHeadBytes));
    if (!loader)
        throw std::runtime_error("it is in no format known by its content");
    DecodedPicture decoded = loader->load(file);
    // Only the picture and its profile are kept here; the loader's warning and damage are dropped.
    return {std::move(decoded.image), std::move(decoded.iccProfile)};
}
