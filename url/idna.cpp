// The URL standard's steps around UTS #46 ToASCII: ASCII domains are lower-cased whatever
// ToASCII would say (web content relies on bogus "xn--" labels), and the result may hold
// no forbidden domain code point.
#include "idna.h"

#include "code_points.h"
#include "uts46_updates.h"

namespace url_detail {

namespace {

// ToASCII's Punycode step takes time quadratic in the length of a label; a DNS label
// holds 63 octets, so this bound leaves every usable name alone and keeps a hostile one
// from stalling us.
constexpr size_t kMaxLabelCodePoints = 4096;

// The length of the label separator at byte `i`: U+002E, or U+3002, U+FF0E and U+FF61,
// which UTS #46 maps to it; else 0.
size_t label_separator_at(std::string_view s, size_t i) {
    if (s[i] == '.') return 1;
    if (s[i] != '\xE3' && s[i] != '\xEF') return 0;
    std::string_view rest = s.substr(i);
    for (std::string_view dot : {"\u3002", "\uFF0E", "\uFF61"}) {
        if (rest.starts_with(dot)) return dot.size();
    }
    return 0;
}

bool has_overlong_label(std::string_view utf8) {
    size_t code_points = 0;
    for (size_t i = 0; i < utf8.size();) {
        if (size_t dot = label_separator_at(utf8, i)) {
            code_points = 0;
            i += dot;
            continue;
        }
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80 &&
            ++code_points > kMaxLabelCodePoints) {
            return true;
        }
        ++i;
    }
    return false;
}

Result<std::string> without_forbidden_code_points(std::string domain) {
    for (char c : domain) {
        if (is_forbidden_domain_code_point(c)) return fail("invalid host");
    }
    return domain;
}

}  // namespace

Result<std::string> domain_to_ascii(std::string_view domain) {
    if (domain.empty()) return fail("empty host");
    if (is_ascii(domain)) {
        std::string lower(domain.size(), '\0');
        for (size_t i = 0; i < domain.size(); ++i) lower[i] = ascii_lower(domain[i]);
        return without_forbidden_code_points(std::move(lower));
    }
    if (has_overlong_label(domain)) return fail("invalid IDN");
    // The platforms' IDNA tables are older than today's UTS #46.
    std::optional<std::string> updated = with_newer_uts46_mappings(domain);
    std::optional<std::string> ascii = unicode_to_ascii(updated ? *updated : domain);
    if (!ascii) return fail("invalid IDN");
    if (ascii->empty()) return fail("empty host");
    return without_forbidden_code_points(std::move(*ascii));
}

}  // namespace url_detail
