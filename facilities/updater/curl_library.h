// libcurl, opened on the first request instead of with the program. It brings OpenSSL and a
// dozen more libraries whose relocations the start-up would otherwise wait for, on the
// thread that shows the windows; the update check pays for them on its own thread.
#pragma once

#include <curl/curl.h>

#include "error.h"

struct CurlLibrary {
    CURL* (*easy_init)();
    void (*easy_cleanup)(CURL*);
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_perform)(CURL*);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    const char* (*easy_strerror)(CURLcode);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);
};

// Opened once and kept for the life of the process; an error when libcurl or one of these
// functions cannot be found.
Result<const CurlLibrary*> curl_library();
