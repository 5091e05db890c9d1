#pragma once
// The loaders of the newer formats and of metafiles are modules beside the helper
// (zentrova-decoder-newer.so, zentrova-decoder-metafiles.so): their libraries are many and large
// (the AV1 and HEVC codecs, libwmf, Qt SVG), and a helper that loaded them all at its start
// would take longer to start, and each child forked from it longer to fork, for pictures most runs
// never see. Only the server that decodes such pictures loads its module, when its first one
// comes (decoderhelper.cpp). A module's one entry point, zentrova_install_loaders, puts its
// loaders in the list (loaderlist.h); they use the helper's own functions, which it exports.

#include "decoder/loaderlist.h"

#include <QByteArray>

// Loads module from folder (the helper's own) and installs its loaders, each prepared
// (FormatLoader::prepare). False when it cannot: the module's formats are then refused by name.
bool LoadLoaderModule(LoaderModule module, const QByteArray &folder);
