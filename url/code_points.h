// Code point classes of the URL standard, and UTF-8 to code points and back.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "utf8_decoder.h"

namespace url_detail {

constexpr bool is_ascii_alpha(char c) {
    return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}
constexpr bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}
constexpr bool is_ascii_hex_digit(char c) {
    return is_ascii_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}
constexpr bool is_ascii_alphanumeric(char c) {
    return is_ascii_alpha(c) || is_ascii_digit(c);
}
constexpr char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c | 0x20) : c;
}
inline bool is_ascii(std::string_view s) {
    for (char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

namespace code_point_class {
inline constexpr uint8_t forbidden_host = 1;
inline constexpr uint8_t forbidden_domain = 2;
inline constexpr uint8_t tab_newline_or_non_ascii = 4;
}  // namespace code_point_class

// Class bits of each byte, looked up per byte on every URL.
inline constexpr std::array<uint8_t, 256> kCodePointClasses = [] {
    std::array<uint8_t, 256> t{};
    for (char c : std::string_view("\0\t\n\r #/:<>?@[\\]^|", 17)) {
        t[static_cast<unsigned char>(c)] |= code_point_class::forbidden_host;
    }
    for (size_t i = 0; i < 256; ++i) {
        bool domain =
            (t[i] & code_point_class::forbidden_host) || i <= 0x1F || i == '%' || i == 0x7F;
        if (domain) t[i] |= code_point_class::forbidden_domain;
        if (i == '\t' || i == '\n' || i == '\r' || i >= 0x80) {
            t[i] |= code_point_class::tab_newline_or_non_ascii;
        }
    }
    return t;
}();

inline bool has_class(char c, uint8_t bits) {
    return kCodePointClasses[static_cast<unsigned char>(c)] & bits;
}
inline bool is_forbidden_host_code_point(char c) {
    return has_class(c, code_point_class::forbidden_host);
}
inline bool is_forbidden_domain_code_point(char c) {
    return has_class(c, code_point_class::forbidden_domain);
}

// Decodes well-formed UTF-8.
std::u32string utf8_to_utf32(std::string_view utf8);
// Decodes the code point of well-formed UTF-8 at byte `i` and moves `i` past it.
char32_t decode_utf8_at(std::string_view utf8, size_t& i);
void append_utf8(std::string& out, char32_t cp);

}  // namespace url_detail
