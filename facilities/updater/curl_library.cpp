/*
 * Loads libcurl at run time and resolves the functions the HTTP client calls into a table of
 * pointers. It then sets up libcurl's global state. The returned handle's deleter ends that state
 * and unloads the library, so the table must not be used after it is released.
 */
#include "curl_library.h"

#include <dlfcn.h>

#include <string>

namespace {

// The soname the build linked against, looked up where the system keeps its libraries.
constexpr const char* kSoname = "libcurl.so.4";

// dlsym's result is cast to the pointer type of the destination member.
template <typename Function>
bool find(void* handle, const char* name, Function*& out) {
    out = reinterpret_cast<Function*>(dlsym(handle, name));
    return out != nullptr;
}

bool find_all(CurlLibrary& lib) {
    void* h = lib.handle;
    // The && chain stops at the first missing symbol, so dlerror then describes that one.
    return find(h, "curl_global_init", lib.global_init) &&
           find(h, "curl_global_cleanup", lib.global_cleanup) &&
           find(h, "curl_easy_init", lib.easy_init) &&
           find(h, "curl_easy_cleanup", lib.easy_cleanup) &&
           find(h, "curl_easy_setopt", lib.easy_setopt) &&
           find(h, "curl_easy_perform", lib.easy_perform) &&
           find(h, "curl_easy_getinfo", lib.easy_getinfo) &&
           find(h, "curl_easy_strerror", lib.easy_strerror) &&
           find(h, "curl_slist_append", lib.slist_append) &&
           find(h, "curl_slist_free_all", lib.slist_free_all);
}

}  // namespace

void CloseCurlLibrary::operator()(const CurlLibrary* lib) const {
    // Cleanup runs before dlclose, while the function pointers still point into loaded code.
    lib->global_cleanup();
    dlclose(lib->handle);
    delete lib;
}

Result<OpenCurlLibrary> open_curl_library() {
    // RTLD_NOW resolves every symbol and dependency at load, so a broken installation fails here
    // rather than mid-request; RTLD_LOCAL keeps libcurl's symbols out of the global namespace.
    void* handle = dlopen(kSoname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return fail(std::string("cannot load libcurl: ") + dlerror());
    auto lib = std::make_unique<CurlLibrary>();
    lib->handle = handle;
    if (!find_all(*lib)) {
        std::string message = std::string("libcurl lacks a function: ") + dlerror();
        dlclose(handle);
        return fail(message);
    }
    if (lib->global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        dlclose(handle);
        return fail("cannot set up libcurl");
    }
    // Ownership passes to the deleter type, which frees the table with delete.
    return OpenCurlLibrary(lib.release());
}
