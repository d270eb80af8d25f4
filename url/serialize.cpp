// The href and origin serialisations and the component accessors.
#include "schemes.h"
#include "url.h"

namespace {

bool has_tuple_origin(std::string_view scheme) {
    return scheme != "file" && url_detail::is_special_scheme(scheme);
}

std::string serialize_authority(const Url& url) {
    std::string out = "//";
    if (!url.username.empty() || !url.password.empty()) {
        out += url.username;
        if (!url.password.empty()) {
            out += ':';
            out += url.password;
        }
        out += '@';
    }
    out += *url.host;
    if (url.port) {
        out += ':';
        out += std::to_string(*url.port);
    }
    return out;
}

}  // namespace

std::string url_href(const Url& url) {
    std::string out = url.scheme;
    out += ':';
    if (url.host) {
        out += serialize_authority(url);
    } else if (url.path_kind == PathKind::list && url.path.starts_with("//")) {
        // Without "/." the empty first segment would read back as an authority.
        out += "/.";
    }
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
