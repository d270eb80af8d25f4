// URLs parsed as web browsers parse them (the WHATWG URL Standard's basic URL parser).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "error.h"

// A list path ("/a/b", or empty) or an opaque path ("mailto:x" has the opaque path "x").
enum class PathKind { list, opaque };

// A parsed URL. Every component is stored already percent-encoded and serialized, as
// the parser produced it.
struct Url {
    std::string scheme;  // lower case, without ":"
    std::string username;
    std::string password;
    std::optional<std::string> host;  // serialized; "" is the empty host; IPv6 in brackets
    std::optional<uint16_t> port;     // none when absent or the scheme's default
    std::string path;                 // serialized list path, or the opaque path
    PathKind path_kind = PathKind::list;
    std::optional<std::string> query;     // without "?"
    std::optional<std::string> fragment;  // without "#"

    friend bool operator==(const Url&, const Url&) = default;
};

// Parses absolute input. Any bytes are accepted; invalid UTF-8 counts as U+FFFD.
// A failure carries a short reason ("invalid host", "invalid port", ...).
Result<Url> parse_url(std::string_view input);
// Parses input against a base URL (relative references such as "../x" or "?q").
Result<Url> parse_url(std::string_view input, const Url& base);

// The href serialisation.
std::string url_href(const Url& url);
// The ASCII serialisation of the URL's origin; "null" for an opaque origin.
std::string url_origin(const Url& url);

// The scheme, lower case, without ":".
std::string_view url_scheme(const Url& url);
// The serialized host; none when absent or empty. IPv6 comes in square brackets.
std::optional<std::string_view> url_host(const Url& url);
// The explicit port; none when absent or the scheme's default.
std::optional<uint16_t> url_port(const Url& url);
// The serialized path, possibly empty; the opaque path for URLs that have one.
std::string_view url_path(const Url& url);
// The query without "?"; none when absent.
std::optional<std::string_view> url_query(const Url& url);
