// The href and origin serialisations and the component accessors.
#include "schemes.h"
#include "url.h"

namespace {

// Special schemes other than file have a tuple origin of scheme, host and port; every other URL's
// origin is "null".
bool has_tuple_origin(std::string_view scheme) {
    return scheme != "file" && url_detail::is_special_scheme(scheme);
}

// The decimal digits of a port, without a std::string of their own.
struct PortText {
    char digits[5];
    size_t size = 0;
    // Writes the digits least significant first, then reverses them. Five slots suffice for any
    // uint16_t, since 65535 has five digits, and the do-while makes port 0 give "0". For example,
    // 8080 is written as "0808" and read back as "8080".
    explicit PortText(uint16_t port) {
        char reversed[5];
        do {
            reversed[size++] = static_cast<char>('0' + port % 10);
            port = static_cast<uint16_t>(port / 10);
        } while (port != 0);
        for (size_t i = 0; i < size; ++i) digits[i] = reversed[size - 1 - i];
    }
    std::string_view view() const { return {digits, size}; }
};

bool has_userinfo(const Url& url) {
    return !url.username.empty() || !url.password.empty();
}

// Without "/." an empty first segment would read back as an authority.
bool needs_path_dot(const Url& url) {
    return !url.host && url.path_kind == PathKind::list && url.path.starts_with("//");
}

// Gives the capacity url_href reserves by summing the same pieces under the same conditions, so a
// change to what url_href writes should be mirrored here. Userinfo is counted with both ':' and
// '@'.
size_t href_size(const Url& url, const std::optional<PortText>& port) {
    size_t size = url.scheme.size() + 1 + url.path.size();
    if (url.host) {
        size += 2 + url.host->size();
        if (has_userinfo(url)) size += url.username.size() + 1 + url.password.size() + 1;
        if (port) size += 1 + port->size;
    }
    if (needs_path_dot(url)) size += 2;
    if (url.query) size += 1 + url.query->size();
    if (url.fragment) size += 1 + url.fragment->size();
    return size;
}

void append_authority(std::string& out, const Url& url, const std::optional<PortText>& port) {
    out += "//";
    if (has_userinfo(url)) {
        out += url.username;
        // With an empty password the ':' is dropped too, giving "user@" rather than "user:@".
        if (!url.password.empty()) {
            out += ':';
            out += url.password;
        }
        out += '@';
    }
    out += *url.host;
    if (port) {
        out += ':';
        out += port->view();
    }
}

}  // namespace

// Writes the scheme and ':', the authority when a host exists, the path (after "/." when needed),
// then '?' with the query and '#' with the fragment, each only when present. A present but empty
// query therefore still ends the output with '?'.
std::string url_href(const Url& url) {
    std::optional<PortText> port;
    if (url.port) port.emplace(*url.port);
    std::string out;
    out.reserve(href_size(url, port));
    out += url.scheme;
    out += ':';
    if (url.host) append_authority(out, url, port);
    if (needs_path_dot(url)) out += "/.";
    out += url.path;
    if (url.query) {
        out += '?';
        out += *url.query;
    }
    if (url.fragment) {
        out += '#';
        out += *url.fragment;
    }
    return out;
}

std::string url_origin(const Url& url) {
    if (url.scheme == "blob") {
        // The blob path is parsed as an absolute URL of its own. Only http and https inner URLs
        // lend their origin, so the recursion goes at most one level deep.
        Result<Url> inner = parse_url(url.path);
        if (inner && (inner->scheme == "http" || inner->scheme == "https")) {
            return url_origin(*inner);
        }
        return "null";
    }
    if (!has_tuple_origin(url.scheme)) return "null";
    std::string out = url.scheme;
    out += "://";
    out += *url.host;
    if (url.port) {
        out += ':';
        out += std::to_string(*url.port);
    }
    return out;
}

std::string_view url_scheme(const Url& url) {
    return url.scheme;
}

std::optional<std::string_view> url_host(const Url& url) {
    if (!url.host || url.host->empty()) return std::nullopt;
    return std::string_view(*url.host);
}

std::optional<uint16_t> url_port(const Url& url) {
    return url.port;
}

std::string_view url_path(const Url& url) {
    return url.path;
}

std::optional<std::string_view> url_query(const Url& url) {
    if (!url.query) return std::nullopt;
    return std::string_view(*url.query);
}
