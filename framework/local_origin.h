// The origin under which the runtime serves the local pages. WebKitGTK refuses to take over
// http, so Linux serves them under a scheme of their own; the Windows origin is plain http.
#pragma once

#include <string>
#include <string_view>

#include "settings.h"

#ifdef _WIN32
inline constexpr std::string_view LOCAL_PAGE_SCHEME = "http";
#else
inline constexpr std::string_view LOCAL_PAGE_SCHEME = "corvel";
#endif

inline std::string local_origin() {
    return std::string(LOCAL_PAGE_SCHEME) + "://" + std::string(LOCAL_PAGE_HOST);
}
