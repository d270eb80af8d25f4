/*
 * Parses and serializes IPv4 hosts in the URL standard's lenient forms. A host is split on dots,
 * and each part is read as a decimal, octal or hex number. The parts are then combined so that the
 * last one fills all remaining bytes. ends_in_a_number decides beforehand whether a host must take
 * this path at all.
 */
#include <optional>
#include <vector>

#include "code_points.h"
#include "ip_address.h"

namespace url_detail {

namespace {

// Values above 2^32 are clamped there: they fail either way.
constexpr uint64_t kTooLarge = uint64_t{1} << 32;

// A lone "0" stays decimal, and "0x" with no digits yields 0 because the loop over the empty rest
// leaves value at 0.
std::optional<uint64_t> parse_ipv4_number(std::string_view part) {
    if (part.empty()) return std::nullopt;
    uint64_t radix = 10;
    if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        part.remove_prefix(2);
        radix = 16;
    } else if (part.size() >= 2 && part[0] == '0') {
        part.remove_prefix(1);
        radix = 8;
    }
    uint64_t value = 0;
    for (char c : part) {
        uint64_t digit;
        if (radix == 16 && is_ascii_hex_digit(c)) {
            digit = is_ascii_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
        } else if (is_ascii_digit(c) && static_cast<uint64_t>(c - '0') < radix) {
            digit = c - '0';
        } else {
            return std::nullopt;
        }
        value = value * radix + digit;
        // Clamping at every step keeps value * radix within 64 bits however many digits follow.
        if (value > kTooLarge) value = kTooLarge;
    }
    return value;
}

std::vector<std::string_view> split_labels(std::string_view host) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t dot = host.find('.'); dot != std::string_view::npos; dot = host.find('.', start)) {
        parts.push_back(host.substr(start, dot - start));
        start = dot + 1;
    }
    parts.push_back(host.substr(start));
    return parts;
}

}  // namespace

bool ends_in_a_number(std::string_view host) {
    if (host.ends_with('.')) host.remove_suffix(1);
    // Without a dot, rfind gives npos, and npos + 1 wraps to 0, so the whole host is taken as the
    // last label.
    std::string_view last = host.substr(host.rfind('.') + 1);
    bool all_digits = !last.empty();
    for (char c : last) all_digits = all_digits && is_ascii_digit(c);
    return all_digits || parse_ipv4_number(last).has_value();
}

Result<uint32_t> parse_ipv4(std::string_view host) {
    std::vector<std::string_view> parts = split_labels(host);
    if (parts.back().empty() && parts.size() > 1) parts.pop_back();
    if (parts.size() > 4) return fail("invalid IPv4");
    std::vector<uint64_t> numbers;
    for (std::string_view part : parts) {
        std::optional<uint64_t> n = parse_ipv4_number(part);
        if (!n) return fail("invalid IPv4");
        numbers.push_back(*n);
    }
    for (size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255) return fail("invalid IPv4");
    }
    uint64_t last = numbers.back();
    // The last number fills the 5 - n bytes left. With "1.2.3", n is 3, so the last number must
    // stay below 2^16.
    if (last >= (uint64_t{1} << (8 * (5 - numbers.size())))) return fail("invalid IPv4");
    uint64_t address = last;
    // Earlier numbers take the top bytes in order, so "1.2.3" gives 0x01020003.
    for (size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
    return static_cast<uint32_t>(address);
}

std::string serialize_ipv4(uint32_t address) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += std::to_string((address >> shift) & 0xFF);
        if (shift > 0) out += '.';
    }
    return out;
}

}  // namespace url_detail
