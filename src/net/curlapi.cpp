/*
 * Opens libcurl on the first call, fills a table with its functions and initialises it; callers
 * then use the library through that table. The outcome, good or bad, is kept in statics, so a
 * failed load is not tried again.
 */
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
    // Threads that call meanwhile wait here until the first one has finished, so none sees a
    // half-filled table.
    std::call_once(once, [] {
        // The library the build was made against (soname 4); it stays loaded for the program's life.
        void *library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            failure = dlerror();
            return;
        }
        // Each member is the function of its name with "curl_" in front.
#define PRICELUME_CURL(name) resolve(library, "curl_" #name, api.name)
        // The chain stops at the first missing name and leaves the later members null, so the
        // table is then withheld.
        const bool all = PRICELUME_CURL(global_init) && PRICELUME_CURL(easy_init) && PRICELUME_CURL(easy_cleanup)
            && PRICELUME_CURL(easy_setopt) && PRICELUME_CURL(easy_getinfo) && PRICELUME_CURL(easy_strerror)
            && PRICELUME_CURL(multi_init) && PRICELUME_CURL(multi_cleanup) && PRICELUME_CURL(multi_add_handle)
            && PRICELUME_CURL(multi_remove_handle) && PRICELUME_CURL(multi_perform) && PRICELUME_CURL(multi_poll)
            && PRICELUME_CURL(multi_info_read) && PRICELUME_CURL(slist_append) && PRICELUME_CURL(slist_free_all);
#undef PRICELUME_CURL
        if (!all) {
            failure = "libcurl.so.4 lacks a function this program needs";
            return;
        }
        // Called through the table, so it has to follow the lookups.
        if (api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            failure = "libcurl could not be initialised";
    });
    // On success this sets the caller's pointer to null.
    if (error)
        *error = failure;
    return failure ? nullptr : &api;
}
