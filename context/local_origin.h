// The origin under which the runtime serves the local pages. WebKitGTK refuses to take over
// http, so Linux serves them under a scheme of their own; the Windows origin is plain http. The
// host is the build's setting, read here so that the framework needs no build settings.
#pragma once

#include <string>
#include <string_view>

#ifdef _WIN32
inline constexpr std::string_view LOCAL_PAGE_SCHEME = "http";
#else
inline constexpr std::string_view LOCAL_PAGE_SCHEME = "corvel";
#endif

std::string_view local_page_host();
std::string local_origin();
