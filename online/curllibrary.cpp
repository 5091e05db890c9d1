/*
 * Opens libcurl at run time, resolves each function the program calls into a CurlLibrary table,
 * and runs its global initialisation. Curl() keeps the outcome in a function-local static, so
 * loading runs once and a failure recorded then is rethrown on every call.
 */
#include "online/curllibrary.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace {

// The name libcurl has had since its version 7.16: its interface has kept this number since.
constexpr const char *libraryName = "libcurl.so.4";

struct LoadedCurl {
    CurlLibrary functions;
    std::string failure;   // empty when loaded and initialised
};

template <typename Function>
bool resolve(void *library, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

LoadedCurl load()
{
    LoadedCurl loaded;
    // RTLD_NOW resolves every symbol here, so a broken library fails at load rather than in the
    // middle of a post.
    void *library = ::dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char *reason = ::dlerror();
        loaded.failure = reason ? reason : libraryName;
        return loaded;
    }
    CurlLibrary &f = loaded.functions;
    // Resolved only for the single call below, so it has no field in the table.
    decltype(&::curl_global_init) globalInit = nullptr;
    const char *missing = nullptr;
    // The chain stops at the first missing name and the rest stay null, but the failure string
    // keeps Curl() from ever handing out that table.
    if (!resolve(library, "curl_global_init", globalInit))
        missing = "curl_global_init";
    else if (!resolve(library, "curl_easy_strerror", f.easyStrerror))
        missing = "curl_easy_strerror";
    else if (!resolve(library, "curl_easy_init", f.easyInit))
        missing = "curl_easy_init";
    else if (!resolve(library, "curl_easy_cleanup", f.easyCleanup))
        missing = "curl_easy_cleanup";
    else if (!resolve(library, "curl_easy_setopt", f.easySetopt))
        missing = "curl_easy_setopt";
    else if (!resolve(library, "curl_easy_perform", f.easyPerform))
        missing = "curl_easy_perform";
    else if (!resolve(library, "curl_easy_getinfo", f.easyGetinfo))
        missing = "curl_easy_getinfo";
    else if (!resolve(library, "curl_slist_append", f.slistAppend))
        missing = "curl_slist_append";
    else if (!resolve(library, "curl_slist_free_all", f.slistFreeAll))
        missing = "curl_slist_free_all";
    if (missing) {
        loaded.failure = std::string(libraryName) + " has no " + missing;
        return loaded;
    }
    // Once per process, before any thread makes a handle; never undone, the process owns it.
    const CURLcode result = globalInit(CURL_GLOBAL_DEFAULT);
    if (result != CURLE_OK)
        loaded.failure = f.easyStrerror(result);
    return loaded;
}

} // namespace

const CurlLibrary &Curl()
{
    // Initialised once even when several threads call at the same time; a failure is cached just
    // like a success.
    static const LoadedCurl loaded = load();
    if (!loaded.failure.empty())
        throw std::runtime_error("The HTTP client could not start: " + loaded.failure);
    return loaded.functions;
}
