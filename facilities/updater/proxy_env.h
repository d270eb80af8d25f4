// The proxy that a request takes from the environment, as curl options.
#pragma once

#include <map>
#include <string>
#include <string_view>

using EnvMap = std::map<std::string, std::string, std::less<>>;

// Values for CURLOPT_PROXY and CURLOPT_NOPROXY. Both are always set, so curl never reads the
// environment itself: an empty proxy means a direct connection, an empty no-proxy list excludes
// no host.
struct CurlProxyOptions {
    std::string proxy;
    std::string no_proxy;

    bool operator==(const CurlProxyOptions&) const = default;
};

// Upper-case names first, then lower case. https takes HTTPS_PROXY, http takes HTTP_PROXY, either
// falls back to ALL_PROXY; NO_PROXY lists the hosts that go direct. While REQUEST_METHOD is set
// (a CGI environment, where HTTP_PROXY may come from a request header) no proxy is taken at all.
CurlProxyOptions proxy_options_from_env(const EnvMap& env, std::string_view url_scheme);
