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

namespace {

std::vector<NamedLoader> &loaders()
{
    static std::vector<NamedLoader> list = {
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

void AddFormatLoader(const char *name, const FormatLoader &loader) { loaders().push_back({name, &loader}); }
