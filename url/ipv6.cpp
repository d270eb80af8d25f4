/*
 * Parses the text inside IPv6 brackets with a cursor that fills 16-bit pieces from left to right
 * and records where a "::" sat. Pieces read after it are then moved to the end, leaving zeros in
 * the gap, and a dotted IPv4 tail fills two pieces. Serialization writes lower-case hex without
 * leading zeros and collapses the first longest run of zero pieces.
 */
#include <optional>
#include <utility>

#include "code_points.h"
#include "ip_address.h"

namespace url_detail {

namespace {

// Reads the pieces of the address with the cursor `p` over `in`, as the standard's
// pointer does; end of input reads as '\0', which no branch accepts as a character.
struct Ipv6Reader {
    std::string_view in;
    size_t p = 0;
    Ipv6Address address{};
    size_t piece = 0;
    std::optional<size_t> compress;

    char c() const { return p < in.size() ? in[p] : '\0'; }
    bool at_end() const { return p >= in.size(); }
};

int hex_value(char c) {
    return is_ascii_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
}

Result<void> read_ipv4_tail(Ipv6Reader& r) {
    if (r.piece > 6) return fail("invalid IPv6");
    int numbers_seen = 0;
    while (!r.at_end()) {
        if (numbers_seen > 0) {
            if (r.c() != '.' || numbers_seen >= 4) return fail("invalid IPv6");
            ++r.p;
        }
        if (!is_ascii_digit(r.c())) return fail("invalid IPv6");
        std::optional<int> value;
        while (is_ascii_digit(r.c())) {
            int digit = r.c() - '0';
            // A number that has already read as 0 may take no further digit, so "01" is refused.
            if (value == 0) return fail("invalid IPv6");
            value = value ? *value * 10 + digit : digit;
            if (*value > 255) return fail("invalid IPv6");
            ++r.p;
        }
        r.address[r.piece] = static_cast<uint16_t>(r.address[r.piece] * 0x100 + *value);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++r.piece;
    }
    if (numbers_seen != 4) return fail("invalid IPv6");
    return {};
}

// One piece, an embedded IPv4 tail, or a "::"; false once the tail has been read.
Result<bool> read_piece(Ipv6Reader& r) {
    if (r.piece == 8) return fail("invalid IPv6");
    if (r.c() == ':') {
        if (r.compress) return fail("invalid IPv6");
        ++r.p;
        // The first colon of "::" was consumed after the previous piece, so this is the second
        // one; a later "::" fails on the check above.
        r.compress = ++r.piece;
        return true;
    }
    unsigned value = 0;
    size_t length = 0;
    while (length < 4 && is_ascii_hex_digit(r.c())) {
        value = value * 16 + hex_value(r.c());
        ++r.p;
        ++length;
    }
    if (r.c() == '.') {
        if (length == 0) return fail("invalid IPv6");
        // The hex digits just read were really the start of a decimal number, so the cursor
        // rewinds to reread them as IPv4.
        r.p -= length;
        if (auto tail = read_ipv4_tail(r); !tail) return std::unexpected(tail.error());
        return false;
    }
    if (r.c() == ':') {
        ++r.p;
        if (r.at_end()) return fail("invalid IPv6");
    } else if (!r.at_end()) {
        return fail("invalid IPv6");
    }
    r.address[r.piece++] = static_cast<uint16_t>(value);
    return true;
}

}  // namespace

Result<Ipv6Address> parse_ipv6(std::string_view input) {
    Ipv6Reader r;
    r.in = input;
    if (r.c() == ':') {
        if (input.size() < 2 || input[1] != ':') return fail("invalid IPv6");
        r.p = 2;
        r.compress = ++r.piece;
    }
    while (!r.at_end()) {
        Result<bool> more = read_piece(r);
        if (!more) return std::unexpected(more.error());
        if (!*more) break;
    }
    if (r.compress) {
        // Moves the pieces read after "::" to the end. For "1::2", compress is 1 and piece is 2,
        // so address[1], which holds 2, swaps with address[7].
        size_t swaps = r.piece - *r.compress;
        for (size_t i = 7; i != 0 && swaps > 0; --i, --swaps) {
            std::swap(r.address[i], r.address[*r.compress + swaps - 1]);
        }
    } else if (r.piece != 8) {
        return fail("invalid IPv6");
    }
    return r.address;
}

std::string serialize_ipv6(const Ipv6Address& address) {
    // best_len starts at 1, so only runs of two or more zeros win, and the strict > keeps the
    // first of equal runs; best_start 8 means no run.
    size_t best_start = 8, best_len = 1;
    for (size_t i = 0; i < 8;) {
        size_t j = i;
        while (j < 8 && address[j] == 0) ++j;
        if (j - i > best_len) {
            best_start = i;
            best_len = j - i;
        }
        i = j == i ? i + 1 : j;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < 8; ++i) {
        if (i == best_start) {
            // A run at the start needs both colons; anywhere else, the previous piece has already
            // written one.
            out += i == 0 ? "::" : ":";
            i += best_len - 1;
            continue;
        }
        bool leading = true;
        for (int shift = 12; shift >= 0; shift -= 4) {
            unsigned digit = (address[i] >> shift) & 0xF;
            if (leading && digit == 0 && shift > 0) continue;
            leading = false;
            out += kHex[digit];
        }
        if (i != 7) out += ':';
    }
    return out;
}

}  // namespace url_detail
