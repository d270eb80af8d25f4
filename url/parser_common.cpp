#include "parser_common.h"

#include <array>
#include <cstdint>

#include "code_points.h"
#include "ip_address.h"
#include "schemes.h"

namespace url_detail {

namespace {

// Byte classes of this pass: bytes that may stand in a host, a path, a query of a special
// scheme, a query of another scheme and a fragment without being percent-encoded. Controls,
// spaces and non-ASCII bytes are in none of them.
namespace cls {
constexpr uint8_t host = 1;
constexpr uint8_t path = 2;
constexpr uint8_t special_query = 4;
constexpr uint8_t query = 8;
constexpr uint8_t fragment = 16;
constexpr uint8_t segment = 32;  // path bytes other than "/"
}  // namespace cls

constexpr std::array<uint8_t, 256> kClasses = [] {
    std::array<uint8_t, 256> t{};
    for (int c = 0x21; c < 0x7F; ++c) {
        t[c] = cls::path | cls::special_query | cls::query | cls::fragment;
    }
    for (char c : std::string_view("\"#<>?^`{}")) t[static_cast<unsigned char>(c)] &= ~cls::path;
    for (char c : std::string_view("\"#<>'")) {
        t[static_cast<unsigned char>(c)] &= ~cls::special_query;
    }
    for (char c : std::string_view("\"#<>")) t[static_cast<unsigned char>(c)] &= ~cls::query;
    for (char c : std::string_view("\"<>`")) t[static_cast<unsigned char>(c)] &= ~cls::fragment;
    // A backslash is a slash in special URLs; the state machine handles both meanings.
    t['\\'] = 0;
    for (int c = 0; c < 256; ++c) {
        if ((t[c] & cls::path) && c != '/') t[c] |= cls::segment;
    }
    for (int c = 0; c < 256; ++c) {
        if (is_ascii_alphanumeric(static_cast<char>(c)) || c == '-' || c == '.' || c == '_') {
            t[c] |= cls::host;
        }
    }
    return t;
}();

bool in(char c, uint8_t bits) {
    return kClasses[static_cast<unsigned char>(c)] & bits;
}

// The length of the run of bytes of class `bits` from `from` on.
size_t run_of(std::string_view s, size_t from, uint8_t bits) {
    size_t i = from;
    while (i < s.size() && in(s[i], bits)) ++i;
    return i - from;
}

bool at(std::string_view s, size_t i, char c) {
    return i < s.size() && s[i] == c;
}

bool ends_component(std::string_view s, size_t i) {
    return i == s.size() || s[i] == '/' || s[i] == '?' || s[i] == '#';
}

// A number, decimal or "0x" hex, starts with a digit: a last label that does not can be no
// number, and most hosts are done with that one test.
bool may_end_in_a_number(std::string_view host) {
    if (host.ends_with('.')) host.remove_suffix(1);
    size_t start = host.rfind('.') + 1;  // 0 without a dot
    return start >= host.size() || is_ascii_digit(host[start]);
}

// The scheme, lower-cased, and the position after its ":".
std::optional<size_t> read_scheme(std::string_view s, Url& url) {
    if (s.empty() || !is_ascii_alpha(s[0])) return std::nullopt;
    size_t i = 1;
    while (i < s.size() &&
           (is_ascii_alphanumeric(s[i]) || s[i] == '+' || s[i] == '-' || s[i] == '.')) {
        ++i;
    }
    if (!at(s, i, ':')) return std::nullopt;
    url.scheme.resize(i);
    for (size_t k = 0; k < i; ++k) url.scheme[k] = ascii_lower(s[k]);
    return i + 1;
}

// Host and port after "//"; the position after them.
std::optional<size_t> read_authority(std::string_view s, size_t i, Url& url, bool special) {
    size_t length = run_of(s, i, cls::host);
    if (length == 0) return std::nullopt;
    std::string& host = url.host.emplace(s.substr(i, length));
    i += length;
    if (special) {
        for (char& c : host) c = ascii_lower(c);
        if (may_end_in_a_number(host) && ends_in_a_number(host)) return std::nullopt;
    }
    if (!at(s, i, ':')) return ends_component(s, i) ? std::optional(i) : std::nullopt;
    if (!special) return std::nullopt;
    uint32_t port = 0;
    size_t digits = ++i;
    for (; i < s.size() && is_ascii_digit(s[i]); ++i) {
        port = port * 10 + static_cast<uint32_t>(s[i] - '0');
        if (port > 65535) return std::nullopt;
    }
    if (!ends_component(s, i)) return std::nullopt;
    if (i > digits && default_port(url.scheme) != port) url.port = static_cast<uint16_t>(port);
    return i;
}

// A list path of segments that are neither dot segments nor need encoding; the position
// after it.
std::optional<size_t> read_path(std::string_view s, size_t i) {
    while (at(s, i, '/')) {
        ++i;
        if (at(s, i, '.') || at(s, i, '%')) return std::nullopt;
        i += run_of(s, i, cls::segment);
    }
    if (i < s.size() && s[i] != '?' && s[i] != '#') return std::nullopt;
    return i;
}

}  // namespace

bool parse_common_url(std::string_view s, Url& url) {
    std::optional<size_t> after_scheme = read_scheme(s, url);
    if (!after_scheme || url.scheme == "file") return false;
    bool special = is_special_scheme(url.scheme);
    size_t i = *after_scheme;
    if (!at(s, i, '/')) return false;
    if (at(s, i + 1, '/')) {
        std::optional<size_t> after = read_authority(s, i + 2, url, special);
        if (!after) return false;
        i = *after;
    } else if (special) {
        return false;
    }
    size_t path_start = i;
    std::optional<size_t> path_end = read_path(s, i);
    if (!path_end) return false;
    i = *path_end;
    if (i == path_start && special) {
        url.path = "/";
    } else {
        url.path.assign(s.substr(path_start, i - path_start));
    }
    if (at(s, i, '?')) {
        size_t length = run_of(s, i + 1, special ? cls::special_query : cls::query);
        url.query.emplace(s.substr(i + 1, length));
        i += 1 + length;
    }
    if (at(s, i, '#')) {
        size_t length = run_of(s, i + 1, cls::fragment);
        url.fragment.emplace(s.substr(i + 1, length));
        i += 1 + length;
    }
    if (i != s.size()) return false;
    return true;
}

}  // namespace url_detail
