/*
 * Turns a request address into a page key in two steps. request_page_name cuts the path out and
 * percent-decodes it, and page_key normalizes the separators.
 */
#include "local_page_path.h"

#include <algorithm>

#include "utf8_decoder.h"

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both hex digits must exist, so a "%4" at the end stays as written; "%41" becomes "A".
        const bool escape = text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
                            hex_value(text[i + 2]) >= 0;
        if (escape) {
            out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string_view path_of(std::string_view url) {
    // Query and fragment are cut first, so a "://" or "/" inside them is never taken for the
    // scheme or path.
    url = url.substr(0, url.find_first_of("?#"));
    const auto scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos) return url;
    const auto path_start = url.find('/', scheme_end + 3);
    // An address with an origin but no path gives empty, and so "index.html". Text without "://"
    // is taken whole as the path.
    return path_start == std::string_view::npos ? std::string_view{} : url.substr(path_start);
}

}  // namespace

std::string request_page_name(std::string_view url) {
    std::string_view path = path_of(url);
    if (path.ends_with('/')) path.remove_suffix(1);
    // Trimming comes before decoding, so a final "%2F" survives and becomes a "/" that page_key
    // treats as a separator.
    std::string name = repair_utf8(percent_decode(path));
    if (name.empty()) return "index.html";
    if (name.front() == '/') name.erase(0, 1);
    return name;
}

std::string page_key(std::string_view name) {
    std::string key;
    std::size_t start = 0;
    // Running while start equals the size takes the last component, so "a//./b\c" becomes
    // "/a/b/c".
    while (start <= name.size()) {
        const auto end = std::min(name.find_first_of("/\\", start), name.size());
        const auto component = name.substr(start, end - start);
        if (!component.empty() && component != ".") {
            key += '/';
            key += component;
        }
        start = end + 1;
    }
    return key.empty() ? "/" : key;
}
