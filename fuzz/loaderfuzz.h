#pragma once
// What every format loader's fuzz target checks: a file is either refused with a reason, or read
// into an upright picture of the kinds the contract names, within the size policy.

#include "compositing/decoderprotocol.h"
#include "compositing/picturesizepolicy.h"
#include "decoder/formatloader.h"
#include "decoder/loaderlist.h"
#include "fuzzcheck.h"

#include <QBuffer>
#include <QByteArray>

#include <stdexcept>

// Pictures the header says are larger than this are left out: the run is about the reader, not
// about memory (the size policy's own bound is checked by the loader before it decodes).
inline constexpr qint64 FuzzedPicturePixels = 4'000'000;

// A loader of the newer formats' module, installed here as the helper's server for them does.
inline const FormatLoader &NewerFormatLoader(const char *name)
{
    static const bool installed = (InstallNewerFormatLoaders(), true);
    (void)installed;
    return *FormatLoaderNamed(name);
}

inline void CheckLoader(const FormatLoader &loader, QByteArray bytes)
{
    if (!loader.recognises(QByteArrayView(bytes).first(qMin<qsizetype>(bytes.size(), 64))))
        return;
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    try {
        const DecodedPicture picture = loader.load(file);
        FUZZ_CHECK(!picture.image.isNull());
        FUZZ_CHECK(PictureSizeProblem(picture.image.width(), picture.image.height()).isEmpty());
        // What the helper sends as it is (decoderprotocol.h).
        FUZZ_CHECK(decoderprotocol::isSendableFormat(picture.image.format()));
    } catch (const std::runtime_error &error) {
        FUZZ_CHECK(*error.what() != '\0');
    }
}
