// The newer formats' loaders, each in its own file, and how they join the list.

#include "decoder/loaderlist.h"

const FormatLoader &AvifFormatLoader();
const FormatLoader &HeifFormatLoader();
const FormatLoader &JxlFormatLoader();

void InstallNewerFormatLoaders()
{
    InstallFormatLoader("avif", AvifFormatLoader());
    InstallFormatLoader("heif", HeifFormatLoader());
    InstallFormatLoader("jxl", JxlFormatLoader());
}
