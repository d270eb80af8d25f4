/*
 * Reads the host from the build settings and joins it with the platform's scheme to form the local
 * origin.
 */
#include "local_origin.h"

#include "settings.h"

std::string_view local_page_host() {
    return LOCAL_PAGE_HOST;
}

std::string local_origin() {
    return std::string(LOCAL_PAGE_SCHEME) + "://" + std::string(LOCAL_PAGE_HOST);
}
