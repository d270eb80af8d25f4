#include "curl_library.h"

#include <dlfcn.h>

#include <string>

namespace {

// The soname the build linked against, looked up where the system keeps its libraries.
constexpr const char* kSoname = "libcurl.so.4";

template <typename Function>
bool find(void* handle, const char* name, Function*& out) {
    out = reinterpret_cast<Function*>(dlsym(handle, name));
    return out != nullptr;
}

Result<CurlLibrary> open_library() {
    void* handle = dlopen(kSoname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return fail(std::string("cannot load libcurl: ") + dlerror());
    CurlLibrary lib{};
    bool found = find(handle, "curl_easy_init", lib.easy_init) &&
                 find(handle, "curl_easy_cleanup", lib.easy_cleanup) &&
                 find(handle, "curl_easy_setopt", lib.easy_setopt) &&
                 find(handle, "curl_easy_perform", lib.easy_perform) &&
                 find(handle, "curl_easy_getinfo", lib.easy_getinfo) &&
                 find(handle, "curl_easy_strerror", lib.easy_strerror) &&
                 find(handle, "curl_slist_append", lib.slist_append) &&
                 find(handle, "curl_slist_free_all", lib.slist_free_all);
    if (!found) return fail(std::string("libcurl lacks a function: ") + dlerror());
    return lib;
}

}  // namespace

Result<const CurlLibrary*> curl_library() {
    static const Result<CurlLibrary> lib = open_library();
    if (!lib) return std::unexpected(lib.error());
    return &*lib;
}
