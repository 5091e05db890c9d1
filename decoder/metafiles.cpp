// The metafiles' loaders (metafileloader.cpp), and how they join the list.

#include "decoder/loaderlist.h"

const FormatLoader &WmfFormatLoader();
const FormatLoader &EmfFormatLoader();

void InstallMetafileLoaders()
{
    InstallFormatLoader("wmf", WmfFormatLoader());
    InstallFormatLoader("emf", EmfFormatLoader());
}
