// Any link the program is handed composes to an address of the remote application's origin, or
// is refused. A link of the usual form (it has a host, or its path is empty or starts with "/")
// is always routed, and to where a plain model of the routing says: under the remote origin, the
// link's host as the first path segment, then the link's path, and the link's query. The model
// writes that text and resolves it the way a browser resolves an https path (both slashes
// separate segments, "." and ".." segments are removed); it never calls the composition's parser.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "deep_links.h"
#include "settings.h"

namespace {

[[noreturn]] void finding(std::string_view what, std::string_view link, const std::string& got) {
    std::fprintf(stderr, "deep_link_fuzz: %.*s\n  link: %.*s\n  composed: %s\n",
                 static_cast<int>(what.size()), what.data(), static_cast<int>(link.size()),
                 link.data(), got.c_str());
    std::abort();
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return out;
}

bool is_single_dot(std::string_view segment) {
    return segment == "." || lower(segment) == "%2e";
}

bool is_double_dot(std::string_view segment) {
    auto s = lower(segment);
    return s == ".." || s == ".%2e" || s == "%2e." || s == "%2e%2e";
}

// The path that an https address gets for `text`, which is empty or starts with "/" or "\".
std::string resolved_path(std::string_view text) {
    std::vector<std::string> segments;
    if (!text.empty()) text.remove_prefix(1);
    for (bool last = text.empty(); !last;) {
        std::size_t end = text.find_first_of("/\\");
        last = end == std::string_view::npos;
        std::string_view segment = text.substr(0, end);
        if (is_double_dot(segment)) {
            if (!segments.empty()) segments.pop_back();
            if (last) segments.emplace_back();
        } else if (is_single_dot(segment)) {
            if (last) segments.emplace_back();
        } else {
            segments.emplace_back(segment);
        }
        if (!last) text.remove_prefix(end + 1);
    }
    std::string path;
    for (const auto& segment : segments) path += "/" + segment;
    return path.empty() ? "/" : path;
}

// The host as a path segment: the characters that a host of an unknown scheme keeps as they are
// but a path percent-encodes.
std::string host_segment(std::string_view host) {
    std::string out;
    for (char c : host) {
        if (c == '"' || c == '`' || c == '{' || c == '}') {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

// An https query percent-encodes "'", which the query of an unknown scheme keeps.
std::string https_query(std::string_view query) {
    std::string out;
    for (char c : query) out += c == '\'' ? std::string("%27") : std::string(1, c);
    return out;
}

std::string expected_href(const Url& link) {
    std::string text;
    if (auto host = url_host(link)) text += "/" + host_segment(*host);
    if (url_path(link) != "/") text += url_path(link);
    std::string href = url_origin(*parse_url(REMOTE_APP_URL)) + resolved_path(text);
    if (auto query = url_query(link)) href += "?" + https_query(*query);
    return href;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    auto link = parse_url(input);
    if (!link) return 0;
    std::string_view path = url_path(*link);
    bool usual = url_host(*link) || path.empty() || path.starts_with('/');
    auto composed = compose_deep_link(*link);
    if (!composed) {
        if (usual) finding("a link of the usual form was refused", input, "");
        return 0;
    }
    std::string href = url_href(*composed);
    static const std::string origin = url_origin(*parse_url(REMOTE_APP_URL));
    if (url_origin(*composed) != origin) finding("the remote origin was left", input, href);
    if (usual && href != expected_href(*link)) {
        finding("not the address of the model: " + expected_href(*link), input, href);
    }
    return 0;
}
