#pragma once
// libcurl, loaded when the first form post needs it rather than when the program starts: it and
// the libraries it brings (TLS, SSH, LDAP, Kerberos, HTTP/2, ...) are a third of the window's
// libraries, and the window posts nothing until it has been up for a while.

#include <curl/curl.h>

struct CurlLibrary {
    decltype(&::curl_easy_strerror) easyStrerror = nullptr;
    decltype(&::curl_easy_init) easyInit = nullptr;
    decltype(&::curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&::curl_easy_setopt) easySetopt = nullptr;
    decltype(&::curl_easy_perform) easyPerform = nullptr;
    decltype(&::curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&::curl_slist_append) slistAppend = nullptr;
    decltype(&::curl_slist_free_all) slistFreeAll = nullptr;
};

// The library, loaded and initialised once per process (safe from several threads at once); kept
// for the life of the process. Throws std::runtime_error ("The HTTP client could not start: ...")
// when it cannot be loaded, lacks a function or fails to initialise; every later call throws the same.
const CurlLibrary &Curl();
