#include "decoder/formatloaders.h"

#include "decoder/heifloader.h"
#include "decoder/jxlloader.h"
#include "decoder/webploader.h"

namespace {

const HeifLoader heif;
const WebpLoader webp;
const JxlLoader jxl;
const FormatLoader *const loaders[] = {&heif, &webp, &jxl};

} // namespace

const FormatLoader *FormatLoaderFor(QByteArrayView head)
{
    for (const FormatLoader *loader : loaders) {
        if (loader->recognises(head))
            return loader;
    }
    return nullptr;
}
