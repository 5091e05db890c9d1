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
    ElsewhereLoader(bool (*recognise)(QByteArrayView), ElsewhereFormat format)
        : m_recognise(recognise)
        , m_format(format)
    {
    }
    bool recognises(QByteArrayView head) const override { return m_recognise(head); }
    DecodedPicture load(QIODevice &) const override { throw std::logic_error("decoded in another server"); }
    const ElsewhereFormat &format() const { return m_format; }

private:
    bool (*m_recognise)(QByteArrayView);
    ElsewhereFormat m_format;
};

const ElsewhereLoader avifElsewhere(IsAvifHead, {"avif", "AVIF"});
const ElsewhereLoader heifElsewhere(IsHeifHead, {"heif", "HEIF"});
const ElsewhereLoader jxlElsewhere(IsJxlHead, {"jxl", "JPEG XL"});
const ElsewhereLoader wmfElsewhere(IsWmfHead, {"wmf", "WMF"});
const ElsewhereLoader emfElsewhere(IsEmfHead, {"emf", "EMF"});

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

const ElsewhereFormat *LoadedElsewhere(const FormatLoader *loader)
{
    for (const ElsewhereLoader *standIn : {&avifElsewhere, &heifElsewhere, &jxlElsewhere, &wmfElsewhere, &emfElsewhere}) {
        if (standIn == loader)
            return &standIn->format();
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
