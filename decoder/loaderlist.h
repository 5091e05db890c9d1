#pragma once
// Every format loader of the decoding helper, by the name pictureformats.cpp gives it.
//
// The loaders of the newer formats and of metafiles, with their large libraries, live in modules
// of their own (loadermodule.h) that the helper loads only in the server that decodes them; until
// then each is stood in for by a loader that knows the format by its first bytes and decodes
// nothing (IsLoadedElsewhere).

#include "decoder/formatloader.h"

#include <QByteArrayView>

#include <optional>
#include <vector>

enum class LoaderModule {
    Builtin,       // in the helper itself
    NewerFormats,  // AVIF, HEIF, JPEG XL
    Metafiles,     // WMF, EMF
};

struct NamedLoader {
    const char *name;
    const FormatLoader *loader;
    // Known by its content whatever a file's name (ContentLoaderName in pictureformats.h).
    bool byContent = false;
    LoaderModule module = LoaderModule::Builtin;
};

// In the order a file read by its content is offered to them.
const std::vector<NamedLoader> &FormatLoaders();

// Null when no loader has that name.
const FormatLoader *FormatLoaderNamed(QByteArrayView name);

// The first loader that recognises head; null when none does.
const FormatLoader *FormatLoaderFor(QByteArrayView head);

// The first loader of a format known by its content that recognises head; null when none does.
const FormatLoader *ContentFormatLoaderFor(QByteArrayView head);

// Whether loader is one of those.
bool IsContentFormatLoader(const FormatLoader *loader);

// The module whose loader has that name; Builtin for any other name.
LoaderModule ModuleOfLoader(QByteArrayView name);

// A format whose loader is in a module not loaded in this process.
struct ElsewhereFormat {
    const char *loader;      // the loader's name
    const char *formatName;  // as a person knows the format
};
// What loader stands in for, when it stands in for a loader of such a module; nothing for a loader
// that decodes.
std::optional<ElsewhereFormat> LoadedElsewhere(const FormatLoader *loader);

// Puts a module's loader in the place of the one standing in for it (see loadermodule.h).
void InstallFormatLoader(const char *name, const FormatLoader &loader);

// Makes the loaders of each module real in this process, for tests and fuzz targets that drive
// them directly; the helper loads them as modules instead. Each is defined by its module's
// library.
void InstallNewerFormatLoaders();
void InstallMetafileLoaders();

// For a test build of the helper: one more loader, offered last.
void AddFormatLoader(const char *name, const FormatLoader &loader);
