#include "engine_address.h"

#include <string>

namespace {

// The scheme as the URL parser would read it: after leading C0 controls and spaces, up to the
// first ":", tabs and newlines dropped, in ASCII lower case. Empty when there is no ":".
std::string scheme_text(std::string_view uri) {
    std::size_t start = 0;
    while (start < uri.size() && static_cast<unsigned char>(uri[start]) <= 0x20) ++start;
    auto colon = uri.find(':', start);
    if (colon == std::string_view::npos) return "";
    std::string scheme;
    for (char c : uri.substr(start, colon - start)) {
        if (c == '\t' || c == '\n' || c == '\r') continue;
        scheme += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
    return scheme;
}

}  // namespace

bool engine_address_allowed(std::string_view uri, const NavigationRule& rule) {
    if (auto url = parse_url(uri)) return rule(*url);
    auto scheme = scheme_text(uri);
    return scheme != "http" && scheme != "https";
}
