/*
 * Keeps the helper's one list of format loaders, in the order a file is offered to them, and
 * answers lookups over it by name, by first bytes, by whether a format is known by its content,
 * and by module. The newer formats and metafiles start with loaders that only recognise their
 * first bytes and throw when asked to load; InstallFormatLoader swaps the module's real loader
 * into the same entry, after which LoadedElsewhere no longer reports that entry. Every lookup is a
 * linear walk, so the first matching entry wins.
 */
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
    // Both pointers are kept, not copied: recognise must not be null and formatName must outlive
    // the object, as string literals do.
    ElsewhereLoader(bool (*recognise)(QByteArrayView), const char *formatName)
        : m_recognise(recognise)
        , m_formatName(formatName)
    {
    }
    bool recognises(QByteArrayView head) const override { return m_recognise(head); }
    // Callers are to ask LoadedElsewhere first; reaching this is a logic error, not a damaged
    // file.
    DecodedPicture load(QIODevice &) const override { throw std::logic_error("decoded in another server"); }
    const char *formatName() const { return m_formatName; }

private:
    bool (*m_recognise)(QByteArrayView);
    const char *m_formatName;
};

// Each lives for the whole run, and its address is what the list holds and what LoadedElsewhere
// compares against.
const ElsewhereLoader avifElsewhere(IsAvifHead, "AVIF");
const ElsewhereLoader heifElsewhere(IsHeifHead, "HEIF");
const ElsewhereLoader jxlElsewhere(IsJxlHead, "JPEG XL");
const ElsewhereLoader wmfElsewhere(IsWmfHead, "WMF");
const ElsewhereLoader emfElsewhere(IsEmfHead, "EMF");

std::vector<NamedLoader> &loaders()
{
    // Built on the first call and writable afterwards, so InstallFormatLoader and AddFormatLoader
    // change this same list; entries without a third or fourth value are not known by content and
    // are Builtin.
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
        // An exact byte comparison, so case matters: "JPEG" finds nothing.
        if (name == QByteArrayView(named.name))
            return named.loader;
    }
    return nullptr;
}

const FormatLoader *FormatLoaderFor(QByteArrayView head)
{
    // List order settles overlaps: a head both AVIF and HEIF recognise goes to the AVIF entry
    // because it comes first.
    for (const NamedLoader &named : loaders()) {
        if (named.loader->recognises(head))
            return named.loader;
    }
    return nullptr;
}

const FormatLoader *ContentFormatLoaderFor(QByteArrayView head)
{
    for (const NamedLoader &named : loaders()) {
        // Entries not known by content are skipped even when they recognise head, so a PNG head
        // gives null here.
        if (named.byContent && named.loader->recognises(head))
            return named.loader;
    }
    return nullptr;
}

bool IsContentFormatLoader(const FormatLoader *loader)
{
    // Compared by address: after InstallFormatLoader the new loader is found and the replaced one
    // gives false.
    for (const NamedLoader &named : loaders()) {
        if (named.loader == loader)
            return named.byContent;
    }
    return false;
}

LoaderModule ModuleOfLoader(QByteArrayView name)
{
    // Names added by AddFormatLoader also give Builtin, their default.
    for (const NamedLoader &named : loaders()) {
        if (name == QByteArrayView(named.name))
            return named.module;
    }
    return LoaderModule::Builtin;
}

std::optional<ElsewhereFormat> LoadedElsewhere(const FormatLoader *loader)
{
    for (const NamedLoader &named : loaders()) {
        // Only a module's entry still holding its first-bytes loader counts; once the real loader
        // is installed the cast fails and nothing is returned.
        if (named.loader != loader || named.module == LoaderModule::Builtin)
            continue;
        // Installed from its module, the loader is no stand-in any more.
        if (const auto *standIn = dynamic_cast<const ElsewhereLoader *>(loader))
            return ElsewhereFormat{named.name, standIn->formatName()};
    }
    return std::nullopt;
}

void InstallFormatLoader(const char *name, const FormatLoader &loader)
{
    // Every entry with that name is replaced, its content flag and module kept; an unknown name
    // changes nothing.
    for (NamedLoader &named : loaders()) {
        if (QByteArrayView(name) == QByteArrayView(named.name))
            named.loader = &loader;
    }
}

// Appended as Builtin and not known by content; push_back may reallocate, so references into
// FormatLoaders() taken earlier must not be used afterwards.
void AddFormatLoader(const char *name, const FormatLoader &loader) { loaders().push_back({name, &loader}); }
