#include "decoder/loaderlist.h"

#include "decoder/formatsignatures.h"

#include <stdexcept>

// Each loader lives in its own file.
const FormatLoader &PngFormatLoader();
const FormatLoader &JpegFormatLoader();
const FormatLoader &GifFormatLoader();
const FormatLoader &BmpFormatLoader();
const FormatLoader &TiffFormatLoader();
const FormatLoader &IcoFormatLoader();
const FormatLoader &WebpFormatLoader();

namespace {

// A format whose loader is in a module not loaded here: known by its first bytes, decoded
// elsewhere.
class ElsewhereLoader : public FormatLoader
{
public:
    explicit ElsewhereLoader(bool (*recognise)(QByteArrayView))
        : m_recognise(recognise)
    {
    }
    bool recognises(QByteArrayView head) const override { return m_recognise(head); }
    DecodedPicture load(QIODevice &) const override { throw std::logic_error("decoded in another server"); }

private:
    bool (*m_recognise)(QByteArrayView);
};

const ElsewhereLoader avifElsewhere(IsAvifHead);
const ElsewhereLoader heifElsewhere(IsHeifHead);
const ElsewhereLoader jxlElsewhere(IsJxlHead);
const ElsewhereLoader wmfElsewhere(IsWmfHead);
const ElsewhereLoader emfElsewhere(IsEmfHead);

std::vector<NamedLoader> &loaders()
{
    static std::vector<NamedLoader> list = {
        // Known by their content whatever the name, so offered first. AVIF before the other HEIF
        // pictures: libavif reads it several times faster than libheif.
        {"avif", &avifElsewhere, true, LoaderModule::NewerFormats},
        {"heif", &heifElsewhere, true, LoaderModule::NewerFormats},
        {"webp", &WebpFormatLoader(), true},
        {"jxl", &jxlElsewhere, true, LoaderModule::NewerFormats},
        {"png", &PngFormatLoader()},
        {"jpeg", &JpegFormatLoader()},
        {"gif", &GifFormatLoader()},
        {"bmp", &BmpFormatLoader()},
        {"tiff", &TiffFormatLoader()},
        {"ico", &IcoFormatLoader()},
        {"wmf", &wmfElsewhere, false, LoaderModule::Metafiles},
        {"emf", &emfElsewhere, false, LoaderModule::Metafiles},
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

LoaderModule ModuleOfLoader(QByteArrayView name)
{
    for (const NamedLoader &named : loaders()) {
        if (name == QByteArrayView(named.name))
            return named.module;
    }
    return LoaderModule::Builtin;
}

const char *LoadedElsewhere(const FormatLoader *loader)
{
    for (const NamedLoader &named : loaders()) {
        if (named.loader == loader)
            return dynamic_cast<const ElsewhereLoader *>(loader) ? named.name : nullptr;
    }
    return nullptr;
}

void InstallFormatLoader(const char *name, const FormatLoader &loader)
{
    for (NamedLoader &named : loaders()) {
        if (QByteArrayView(name) == QByteArrayView(named.name))
            named.loader = &loader;
    }
}

void AddFormatLoader(const char *name, const FormatLoader &loader) { loaders().push_back({name, &loader}); }
