// Addresses that the navigation policy, deep links and the updater decide on.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "url.h"

namespace {

struct ShellCase {
    const char* input;
    const char* scheme;
    std::optional<std::string> host;
    std::optional<uint16_t> port;
    const char* path;
    std::optional<std::string> query;
};

const ShellCase kCases[] = {
    // Userinfo confusion: the host is what follows the last "@".
    {"https://app.example.com@evil.example/", "https", "evil.example", {}, "/", {}},
    {"https://app.example.com:443@evil.example/", "https", "evil.example", {}, "/", {}},
    // A backslash ends the authority of a web address.
    {"https://evil.example\\@app.example.com/",
     "https",
     "evil.example",
     {},
     "/@app.example.com/",
     {}},
    // Look-alikes of a suffix stay what they are.
    {"https://evilexample.com/", "https", "evilexample.com", {}, "/", {}},
    {"https://example.com.evil.example/", "https", "example.com.evil.example", {}, "/", {}},
    // Upper case in the scheme and the host of web addresses comes out lower case.
    {"HTTPS://APP.Example.COM/", "https", "app.example.com", {}, "/", {}},
    {"HtTp://LOCALHOST:5173/", "http", "localhost", 5173, "/", {}},
    // Other schemes keep the case of their host.
    {"VIZUVOZIV://Chat/42", "vizuvoziv", "Chat", {}, "/42", {}},
    // A trailing dot is kept.
    {"https://example.com./", "https", "example.com.", {}, "/", {}},
    // Every IPv4 spelling of the loopback address is the same host.
    {"http://127.0.0.1/", "http", "127.0.0.1", {}, "/", {}},
    {"http://2130706433/", "http", "127.0.0.1", {}, "/", {}},
    {"http://0x7f000001/", "http", "127.0.0.1", {}, "/", {}},
    {"http://0177.0.0.1/", "http", "127.0.0.1", {}, "/", {}},
    {"http://0x7F.1/", "http", "127.0.0.1", {}, "/", {}},
    {"http://127.1/", "http", "127.0.0.1", {}, "/", {}},
    {"http://127.0.0.1./", "http", "127.0.0.1", {}, "/", {}},
    {"http://%31%32%37.0.0.1/", "http", "127.0.0.1", {}, "/", {}},
    {"http://\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x97.0.0.1/", "http", "127.0.0.1", {}, "/", {}},
    // IPv6 comes in brackets, compressed.
    {"http://[0:0:0:0:0:0:0:1]:8080/", "http", "[::1]", 8080, "/", {}},
    {"http://[::ffff:127.0.0.1]/", "http", "[::ffff:7f00:1]", {}, "/", {}},
    // Default ports count as none.
    {"https://example.com:443/a", "https", "example.com", {}, "/a", {}},
    {"http://example.com:0080/", "http", "example.com", {}, "/", {}},
    // Deep links.
    {"vizuvoziv://chat/42?x=1#top", "vizuvoziv", "chat", {}, "/42", "x=1"},
    {"vizuvoziv:/x", "vizuvoziv", {}, {}, "/x", {}},
    {"vizuvoziv://", "vizuvoziv", {}, {}, "", {}},
    {"vizuvoziv://chat", "vizuvoziv", "chat", {}, "", {}},
    {"vizuvoziv://chat/a b?q=\"x y\"", "vizuvoziv", "chat", {}, "/a%20b", "q=%22x%20y%22"},
    {"vizuvoziv://u:p@chat:99/", "vizuvoziv", "chat", 99, "/", {}},
    {"https://example.com/?", "https", "example.com", {}, "/", ""},
};

TEST(UrlShellCases, ComponentsAreThoseTheShellDecidesOn) {
    for (const ShellCase& c : kCases) {
        SCOPED_TRACE(c.input);
        Result<Url> url = parse_url(c.input);
        ASSERT_TRUE(url) << url.error().message;
        EXPECT_EQ(url_scheme(*url), c.scheme);
        EXPECT_EQ(url_host(*url), c.host);
        EXPECT_EQ(url_port(*url), c.port);
        EXPECT_EQ(url_path(*url), c.path);
        EXPECT_EQ(url_query(*url), c.query);
    }
}

TEST(UrlShellCases, DeepLinkKeepsItsFragmentAndCredentialsInTheUrlOnly) {
    Result<Url> url = parse_url("vizuvoziv://u:p@chat:99/42?x=1#top");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->username, "u");
    EXPECT_EQ(url->password, "p");
    EXPECT_EQ(url->fragment, "top");
    EXPECT_EQ(url_href(*url), "vizuvoziv://u:p@chat:99/42?x=1#top");
}

TEST(UrlShellCases, AddressesThatAreNotUrlsFail) {
    const char* cases[] = {
        "",
        "app.example.com/path",
        "https://",
        "https://exa mple.com/",
        "https://example.com:65536/",
        "https://example.com:12a/",
        "http://[::1/",
        "http://[::1::2]/",
        "http://256.0.0.1/",
        "http://1.2.3.4.5/",
        "http://0x100000000/",
        "https://xn--a.\u00E9/",
        "https://a%00b/",
        "https://\xFF/",
        "https://user@/",
    };
    for (const char* input : cases) {
        Result<Url> url = parse_url(input);
        ASSERT_FALSE(url) << input << " parsed as " << url_href(*url);
        EXPECT_FALSE(url.error().message.empty()) << input;
    }
}

}  // namespace
