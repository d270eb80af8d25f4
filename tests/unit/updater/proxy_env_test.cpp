/*
 * Tests how proxy_options_from_env picks the curl proxy and the no-proxy list for a URL scheme
 * from an environment map, following the usual proxy-variable conventions.
 */
#include "proxy_env.h"

#include <gtest/gtest.h>

namespace {

// expected holds the proxy URL, then the no-proxy list; an empty string means none.
struct Case {
    const char* name;
    EnvMap env;
    const char* scheme;
    CurlProxyOptions expected;
};

// Lookup order is the scheme's own variable, upper case before lower, then ALL_PROXY, and an empty
// value counts as unset. Only the all-upper or all-lower spelling is read. Any REQUEST_METHOD,
// even an empty one, switches every proxy off, but request_method does not.
TEST(ProxyFromEnvironment, FollowsTheVariableRules) {
    // HTTP_PROXY never serves https and HTTPS_PROXY never serves http. NO_PROXY is passed through
    // unchanged.
    const std::vector<Case> cases = {
        {"nothing set", {}, "https", {"", ""}},
        {"https proxy", {{"HTTPS_PROXY", "http://p:1"}}, "https", {"http://p:1", ""}},
        {"lower case", {{"https_proxy", "http://p:1"}}, "https", {"http://p:1", ""}},
        {"upper before lower",
         {{"HTTPS_PROXY", "http://U:1"}, {"https_proxy", "http://l:1"}},
         "https",
         {"http://U:1", ""}},
        {"http proxy not for https", {{"HTTP_PROXY", "http://p:1"}}, "https", {"", ""}},
        {"https proxy not for http", {{"HTTPS_PROXY", "http://p:1"}}, "http", {"", ""}},
        {"http proxy for http", {{"HTTP_PROXY", "http://p:1"}}, "http", {"http://p:1", ""}},
        {"all proxy fallback", {{"ALL_PROXY", "socks5://a:1"}}, "https", {"socks5://a:1", ""}},
        {"all proxy for http", {{"all_proxy", "socks5://a:1"}}, "http", {"socks5://a:1", ""}},
        {"specific before all",
         {{"ALL_PROXY", "http://a:1"}, {"HTTPS_PROXY", "http://s:1"}},
         "https",
         {"http://s:1", ""}},
        {"empty specific falls back",
         {{"HTTPS_PROXY", ""}, {"ALL_PROXY", "http://a:1"}},
         "https",
         {"http://a:1", ""}},
        {"no proxy list",
         {{"HTTPS_PROXY", "http://p:1"}, {"NO_PROXY", "localhost,.corp"}},
         "https",
         {"http://p:1", "localhost,.corp"}},
        {"no proxy lower",
         {{"HTTPS_PROXY", "http://p:1"}, {"no_proxy", "x"}},
         "https",
         {"http://p:1", "x"}},
        {"no proxy upper first",
         {{"HTTPS_PROXY", "http://p:1"}, {"NO_PROXY", "U"}, {"no_proxy", "l"}},
         "https",
         {"http://p:1", "U"}},
        {"request method turns all off",
         {{"REQUEST_METHOD", "GET"}, {"HTTPS_PROXY", "http://p:1"}, {"ALL_PROXY", "http://a:1"}},
         "https",
         {"", ""}},
        {"empty request method still CGI",
         {{"REQUEST_METHOD", ""}, {"HTTP_PROXY", "http://p:1"}},
         "http",
         {"", ""}},
        {"lower request method is not it",
         {{"request_method", "GET"}, {"HTTP_PROXY", "http://p:1"}},
         "http",
         {"http://p:1", ""}},
        {"mixed case is not read", {{"Https_Proxy", "http://p:1"}}, "https", {"", ""}},
    };
    // Compares whole CurlProxyOptions values, so both the proxy and the no-proxy list must match.
    for (const auto& c : cases) {
        EXPECT_EQ(proxy_options_from_env(c.env, c.scheme), c.expected) << c.name;
    }
}

}  // namespace
