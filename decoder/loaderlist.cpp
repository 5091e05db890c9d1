#include "decoder/loaderlist.h"

// Each loader lives in its own file.
const FormatLoader &PngFormatLoader();
const FormatLoader &JpegFormatLoader();
const FormatLoader &GifFormatLoader();
const FormatLoader &BmpFormatLoader();
const FormatLoader &TiffFormatLoader();
const FormatLoader &IcoFormatLoader();
const FormatLoader &WmfFormatLoader();
const FormatLoader &EmfFormatLoader();
const FormatLoader &AvifFormatLoader();
const FormatLoader &HeifFormatLoader();
const FormatLoader &WebpFormatLoader();
const FormatLoader &JxlFormatLoader();

namespace {

std::vector<NamedLoader> &loaders()
{
    static std::vector<NamedLoader> list = {
        // Known by their content whatever the name, so offered first. AVIF before the other HEIF
        // pictures: libavif reads it several times faster than libheif.
        {"avif", &AvifFormatLoader(), true}, {"heif", &HeifFormatLoader(), true},
        {"webp", &WebpFormatLoader(), true}, {"jxl", &JxlFormatLoader(), true},
        {"png", &PngFormatLoader()},   {"jpeg", &JpegFormatLoader()}, {"gif", &GifFormatLoader()},
        {"bmp", &BmpFormatLoader()},   {"tiff", &TiffFormatLoader()}, {"ico", &IcoFormatLoader()},
        {"wmf", &WmfFormatLoader()},   {"emf", &EmfFormatLoader()},
    };
    return list;
}

} // namespace

const std::vector<NamedLoader> &FormatLoaders() { return loaders(); }

const FormatLoader *FormatLoaderNamed(QByteArrayView name)
{
    for (const NamedLoader &named : loaders()) {
        if (name == QByteArrayView(named.name))
            return named.loader;
    }
    return nullptr;
}

const FormatLoader *FormatLoaderFor(QByteArrayView head)
{
    for (const NamedLoader &named : loaders()) {
        if (named.loader->recognises(head))
            return named.loader;
    }
    return nullptr;
}

const FormatLoader *ContentFormatLoaderFor(QByteArrayView head)
{
    for (const NamedLoader &named : loaders()) {
        if (named.byContent && named.loader->recognises(head))
            return named.loader;
    }
    return nullptr;
}

bool IsContentFormatLoader(const FormatLoader *loader)
{
    for (const NamedLoader &named : loaders()) {
        if (named.loader == loader)
            return named.byContent;
    }
    return false;
}

void AddFormatLoader(const char *name, const FormatLoader &loader) { loaders().push_back({name, &loader}); }
