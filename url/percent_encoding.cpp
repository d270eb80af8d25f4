/*
 * Percent-encodes and decodes bytes for URL components. A compile-time table holds one bit per
 * EncodeSet for each ASCII byte, and every byte from 0x80 up is encoded in every set. The string
 * overload copies stretches that need no encoding in one piece and hands each other byte to the
 * single-byte overload, which writes '%' and two upper-case hex digits.
 */
#include "percent_encoding.h"

#include <array>
#include <cstdint>

#include "code_points.h"

namespace url_detail {

namespace {

using SetTable = std::array<uint8_t, 128>;

constexpr std::string_view kQuery = " \"#<>";
constexpr std::string_view kPathExtra = "?^`{}";
constexpr std::string_view kUserinfoExtra = "/:;=@[\\]|";
constexpr std::string_view kComponentExtra = "$%&+,";

// One bit per set, indexed by EncodeSet, for the ASCII code points each set adds to the
// C0 control percent-encode set.
constexpr SetTable make_table() {
    SetTable t{};
    auto add = [&t](std::string_view chars, EncodeSet set) {
        for (char c : chars)
            t[static_cast<unsigned char>(c)] |= static_cast<uint8_t>(1u << static_cast<int>(set));
    };
    // All bits are set, so every set encodes the C0 controls and DEL.
    for (int c = 0; c < 0x20; ++c) t[c] = 0xFF;
    t[0x7F] = 0xFF;
    add(" \"<>`", EncodeSet::fragment);
    add(kQuery, EncodeSet::query);
    add(kQuery, EncodeSet::special_query);
    add("'", EncodeSet::special_query);
    // These three share the query and path bytes. Userinfo adds more and component adds more
    // again, so each contains the one before it.
    for (EncodeSet set : {EncodeSet::path, EncodeSet::userinfo, EncodeSet::component}) {
        add(kQuery, set);
        add(kPathExtra, set);
    }
    add(kUserinfoExtra, EncodeSet::userinfo);
    add(kUserinfoExtra, EncodeSet::component);
    add(kComponentExtra, EncodeSet::component);
    return t;
}

constexpr SetTable kSets = make_table();

constexpr char kHex[] = "0123456789ABCDEF";

int hex_value(char c) {
    if (is_ascii_digit(c)) return c - '0';
    // Valid only for hex digits; | 0x20 lower-cases letters, so 'B' gives 11.
    return (c | 0x20) - 'a' + 10;
}

}  // namespace

bool in_encode_set(unsigned char byte, EncodeSet set) {
    if (byte >= 0x80) return true;
    return (kSets[byte] >> static_cast<int>(set)) & 1u;
}

void append_percent_encoded(std::string& out, char byte, EncodeSet set) {
    auto b = static_cast<unsigned char>(byte);
    if (!in_encode_set(b, set)) {
        out += byte;
        return;
    }
    out += '%';
    // The byte 0xE9 becomes "%E9".
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
}

void append_percent_encoded(std::string& out, std::string_view bytes, EncodeSet set) {
    size_t run = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (!in_encode_set(static_cast<unsigned char>(bytes[i]), set)) continue;
        out.append(bytes.substr(run, i - run));
        append_percent_encoded(out, bytes[i], set);
        run = i + 1;
    }
    out.append(bytes.substr(run));
}

std::string percent_decode(std::string_view input) {
    std::string out;
    out.reserve(input.size());
    for (size_t i = 0; i < input.size(); ++i) {
        // An escape needs two hex digits after the '%'. Otherwise, as in "%zz" or a '%' at the
        // end, the byte is copied as it is.
        if (input[i] == '%' && i + 2 < input.size() && is_ascii_hex_digit(input[i + 1]) &&
            is_ascii_hex_digit(input[i + 2])) {
            out += static_cast<char>(hex_value(input[i + 1]) * 16 + hex_value(input[i + 2]));
            i += 2;
        } else {
            out += input[i];
        }
    }
    return out;
}

}  // namespace url_detail
