#include "curlapi.h"

#include <dlfcn.h>
#include <mutex>

namespace {

template <typename F>
bool resolve(void *library, const char *name, F &function)
{
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
}

} // namespace

const CurlApi *LoadCurl(const char **error)
{
    static CurlApi api;
    static const char *failure = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        // The library the build was made against (soname 4); it stays loaded for the program's life.
        void *library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            failure = dlerror();
            return;
        }
        const bool all = resolve(library, "curl_global_init", api.global_init)
            && resolve(library, "curl_easy_init", api.easy_init)
            && resolve(library, "curl_easy_cleanup", api.easy_cleanup)
            && resolve(library, "curl_easy_setopt", api.easy_setopt)
            && resolve(library, "curl_easy_getinfo", api.easy_getinfo)
            && resolve(library, "curl_easy_strerror", api.easy_strerror)
            && resolve(library, "curl_multi_init", api.multi_init)
            && resolve(library, "curl_multi_cleanup", api.multi_cleanup)
            && resolve(library, "curl_multi_add_handle", api.multi_add_handle)
            && resolve(library, "curl_multi_remove_handle", api.multi_remove_handle)
            && resolve(library, "curl_multi_perform", api.multi_perform)
            && resolve(library, "curl_multi_poll", api.multi_poll)
            && resolve(library, "curl_multi_info_read", api.multi_info_read)
            && resolve(library, "curl_slist_append", api.slist_append)
            && resolve(library, "curl_slist_free_all", api.slist_free_all);
        if (!all) {
            failure = "libcurl.so.4 lacks a function this program needs";
            return;
        }
        if (api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            failure = "libcurl could not be initialised";
    });
    if (error)
        *error = failure;
    return failure ? nullptr : &api;
}
