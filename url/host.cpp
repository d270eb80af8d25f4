/*
 * Parses a URL host by its first character and kind. A leading '[' goes to the IPv6 parser
 * whatever the kind. Opaque hosts are only checked and percent-encoded. Domains are
 * percent-decoded, converted to ASCII and, when they end in a number, reparsed as IPv4.
 */
#include "host.h"

#include "code_points.h"
#include "idna.h"
#include "ip_address.h"
#include "percent_encoding.h"

namespace url_detail {

namespace {

Result<std::string> parse_bracketed_ipv6(std::string_view input) {
    // Only the closing ']' needs checking, since the caller chose this path on the '['; both
    // brackets are stripped for parsing and put back around the serialized address.
    if (input.size() < 2 || input.back() != ']') return fail("invalid IPv6");
    Result<Ipv6Address> address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::unexpected(address.error());
    std::string out = "[";
    out += serialize_ipv6(*address);
    out += ']';
    return out;
}

Result<std::string> parse_opaque_host(std::string_view input) {
    for (char c : input) {
        if (is_forbidden_host_code_point(c)) return fail("invalid host");
    }
    std::string out;
    append_percent_encoded(out, input, EncodeSet::c0_control);
    return out;
}

Result<std::string> parse_domain(std::string_view input) {
    std::string decoded;
    if (input.find('%') != std::string_view::npos) {
        decoded = percent_decode(input);
        // Decoded bytes that are not UTF-8 become U+FFFD, which no domain may hold.
        if (!is_valid_utf8(decoded)) return fail("invalid IDN");
        input = decoded;
    }
    Result<std::string> ascii = domain_to_ascii(input);
    if (!ascii) return ascii;
    // A host ending in a number must be valid IPv4 or fail, so "a.1" is rejected because its "a"
    // part is not a number.
    if (!ends_in_a_number(*ascii)) return ascii;
    Result<uint32_t> ipv4 = parse_ipv4(*ascii);
    if (!ipv4) return std::unexpected(ipv4.error());
    return serialize_ipv4(*ipv4);
}

}  // namespace

Result<std::string> parse_host(std::string_view input, HostKind kind) {
    if (input.starts_with('[')) return parse_bracketed_ipv6(input);
    if (kind == HostKind::opaque) return parse_opaque_host(input);
    return parse_domain(input);
}

}  // namespace url_detail
