#pragma once

// libcurl, loaded when the first request is made instead of when the program starts: it and the libraries it
// brings (OpenSSL, GnuTLS, Kerberos, LDAP, SSH...) are a quarter of the libraries the program would load and some
// 5 MB of memory, and the first window, drawn from the local store, needs none of them.

#include <curl/curl.h>

struct CurlApi
{
    decltype(&::curl_global_init) global_init;
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_strerror) easy_strerror;
    decltype(&::curl_multi_init) multi_init;
    decltype(&::curl_multi_cleanup) multi_cleanup;
    decltype(&::curl_multi_add_handle) multi_add_handle;
    decltype(&::curl_multi_remove_handle) multi_remove_handle;
    decltype(&::curl_multi_perform) multi_perform;
    decltype(&::curl_multi_poll) multi_poll;
    decltype(&::curl_multi_info_read) multi_info_read;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
};

/// libcurl's functions, the library loaded and initialised on the first call (from any thread, once); null when it
/// can't be loaded, with why in *error.
const CurlApi *LoadCurl(const char **error);
