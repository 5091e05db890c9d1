#include "decoder/loadermodule.h"

#include <dlfcn.h>

bool LoadLoaderModule(LoaderModule module, const QByteArray &folder)
{
    const char *file = module == LoaderModule::NewerFormats ? "zentrova-decoder-newer.so" : "zentrova-decoder-metafiles.so";
    const QByteArray path = folder + '/' + file;
    // Every symbol now, while the file system is there: a child could not load anything.
    void *handle = ::dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    const auto install = handle ? reinterpret_cast<void (*)()>(::dlsym(handle, "zentrova_install_loaders")) : nullptr;
    if (!install)
        return false;
    install();
    for (const NamedLoader &named : FormatLoaders()) {
        if (named.module == module)
            named.loader->prepare();
    }
    return true;
}
