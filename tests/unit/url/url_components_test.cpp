// Relative references, serialisations and untrusted bytes.
#include <gtest/gtest.h>

#include <string>

#include "url.h"

namespace {

TEST(UrlRelative, ReferencesResolveAgainstTheBase) {
    Result<Url> base = parse_url("https://example.com/a/b/c?q#f");
    ASSERT_TRUE(base);
    struct Case {
        const char* input;
        const char* href;
    } cases[] = {
        {"d", "https://example.com/a/b/d"},
        {"../d", "https://example.com/a/d"},
        {"../../../../d", "https://example.com/d"},
        {"/d?x", "https://example.com/d?x"},
        {"?x", "https://example.com/a/b/c?x"},
        {"#g", "https://example.com/a/b/c?q#g"},
        {"", "https://example.com/a/b/c?q"},
        {"//other.example/x", "https://other.example/x"},
        {"\\\\other.example\\x", "https://other.example/x"},
        {"./.%2E/d", "https://example.com/a/d"},
        {"./%2e/d", "https://example.com/a/b/d"},
        {"mailto:x@example.com", "mailto:x@example.com"},
    };
    for (const Case& c : cases) {
        Result<Url> url = parse_url(c.input, *base);
        ASSERT_TRUE(url) << c.input << ": " << url.error().message;
        EXPECT_EQ(url_href(*url), c.href) << c.input;
    }
}

TEST(UrlRelative, ARelativeReferenceNeedsABaseWithAListPath) {
    EXPECT_FALSE(parse_url("/x"));
    Result<Url> opaque = parse_url("mailto:x@example.com");
    ASSERT_TRUE(opaque);
    EXPECT_FALSE(parse_url("y", *opaque));
    Result<Url> fragment = parse_url("#z", *opaque);
    ASSERT_TRUE(fragment);
    EXPECT_EQ(url_href(*fragment), "mailto:x@example.com#z");
}

TEST(UrlSerialisation, OriginsOfTupleAndOpaqueSchemes) {
    struct Case {
        const char* input;
        const char* origin;
    } cases[] = {
        {"https://User:Pw@Example.com:8443/a?b#c", "https://example.com:8443"},
        {"http://example.com:80/", "http://example.com"},
        {"ws://[::1]:9000/", "ws://[::1]:9000"},
        {"file:///etc/hosts", "null"},
        {"vizuvoziv://chat/42", "null"},
        {"blob:https://example.com/uuid", "https://example.com"},
        {"data:text/plain,x", "null"},
    };
    for (const Case& c : cases) {
        Result<Url> url = parse_url(c.input);
        ASSERT_TRUE(url) << c.input;
        EXPECT_EQ(url_origin(*url), c.origin) << c.input;
    }
}

TEST(UrlSerialisation, HrefReadsBackAsTheSameUrl) {
    const char* cases[] = {
        "web+demo:/.//not-a-host/",
        "https://example.com/%7Bx%7D?%27#%60",
        "non-special://[1:0::]/a b?c d#e f",
        "file:///C:/Windows/../x",
        "sc: opaque  ",
    };
    for (const char* input : cases) {
        Result<Url> url = parse_url(input);
        ASSERT_TRUE(url) << input;
        Result<Url> again = parse_url(url_href(*url));
        ASSERT_TRUE(again) << url_href(*url);
        EXPECT_EQ(*again, *url) << input;
    }
}

TEST(UrlUntrustedBytes, InvalidUtf8CountsAsReplacementCharacters) {
    Result<Url> url = parse_url("https://example.com/\xC3(\xFF?\xE2\x82#\xF0\x9F\x92");
    ASSERT_TRUE(url);
    EXPECT_EQ(url_path(*url), "/%EF%BF%BD(%EF%BF%BD");
    EXPECT_EQ(url_query(*url), "%EF%BF%BD");
    EXPECT_EQ(url->fragment, "%EF%BF%BD");
}

TEST(UrlUntrustedBytes, ControlsAndNulBytesAreStrippedOrEncoded) {
    static constexpr char kBytes[] = "\x01 https://exa\tmple.com/a\nb/\0c \x7F\x1F ";
    std::string input(kBytes, sizeof kBytes - 1);
    Result<Url> url = parse_url(input);
    ASSERT_TRUE(url);
    EXPECT_EQ(url_href(*url), "https://example.com/ab/%00c%20%7F");
}

TEST(UrlUntrustedBytes, NulInAnInternationalHostFails) {
    // The IDNA lookup takes C strings: a NUL must not cut the host short.
    static constexpr char kBytes[] = "http://xn\0\xFFZ--w.example/";
    EXPECT_FALSE(parse_url(std::string(kBytes, sizeof kBytes - 1)));
    EXPECT_FALSE(parse_url(std::string("http://a\0\xC3\xA9.example/", 20)));
}

TEST(UrlUntrustedBytes, LongInputParses) {
    std::string path(1 << 20, 'a');
    Result<Url> url = parse_url("https://example.com/" + path + "?" + path);
    ASSERT_TRUE(url);
    EXPECT_EQ(url_path(*url).size(), path.size() + 1);
    std::string dots;
    for (int i = 0; i < 100000; ++i) dots += "../";
    EXPECT_TRUE(parse_url("https://example.com/" + dots));
    EXPECT_FALSE(parse_url("https://example.com:" + path + "/"));
}

}  // namespace
