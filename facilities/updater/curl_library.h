// libcurl, opened for each request and closed after it. It brings OpenSSL and a dozen more
// libraries: loaded with the program, their relocations would delay the start on the thread
// that shows the windows; kept after the once-per-launch check, their pages would stay in the
// process for its whole life. (OpenSSL's own libraries stay once loaded: they pin themselves.)
#pragma once

#include <curl/curl.h>

#include <memory>

#include "error.h"

struct CurlLibrary {
    void* handle;
    CURLcode (*global_init)(long);
    void (*global_cleanup)();
    CURL* (*easy_init)();
    void (*easy_cleanup)(CURL*);
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_perform)(CURL*);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    const char* (*easy_strerror)(CURLcode);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);
};

// Ends libcurl's global state and closes the library; nothing it made may outlive it.
struct CloseCurlLibrary {
    void operator()(const CurlLibrary* lib) const;
};
using OpenCurlLibrary = std::unique_ptr<const CurlLibrary, CloseCurlLibrary>;

// Opens libcurl and sets up its global state; an error when libcurl or one of these functions
// cannot be found or set up. Opens may overlap: the loader and libcurl count them.
Result<OpenCurlLibrary> open_curl_library();
