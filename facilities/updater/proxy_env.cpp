/*
 * Picks the proxy for one request from an environment map, by URL scheme, and returns it with the
 * no-proxy list as explicit curl options.
 */
#include "proxy_env.h"

#include <algorithm>
#include <cctype>

namespace {

// An empty value names no proxy, so the next candidate is tried.
std::string read_variable(const EnvMap& env, std::string_view upper) {
    // An upper-case name that is set, even to empty, hides the lower-case one.
    if (auto it = env.find(upper); it != env.end()) return it->second;
    std::string lower(upper);
    std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (auto it = env.find(lower); it != env.end()) return it->second;
    return {};
}

}  // namespace

CurlProxyOptions proxy_options_from_env(const EnvMap& env, std::string_view url_scheme) {
    // Both options come back empty, which means a direct connection.
    if (env.contains("REQUEST_METHOD")) return {};
    std::string proxy;
    if (url_scheme == "https") proxy = read_variable(env, "HTTPS_PROXY");
    if (url_scheme == "http") proxy = read_variable(env, "HTTP_PROXY");
    // Any other scheme only consults ALL_PROXY. NO_PROXY is read only once a proxy has been found.
    if (proxy.empty()) proxy = read_variable(env, "ALL_PROXY");
    if (proxy.empty()) return {};
    return {proxy, read_variable(env, "NO_PROXY")};
}
