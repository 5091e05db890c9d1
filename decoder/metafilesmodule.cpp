// zentrova-decoder-metafiles: the metafiles' loaders as a module of the helper (loadermodule.h).

#include "decoder/loaderlist.h"

extern "C" Q_DECL_EXPORT void zentrova_install_loaders() { InstallMetafileLoaders(); }
