#include "code_points.h"

#include <cstdint>

namespace url_detail {

namespace {

// Length of the well-formed sequence at the start of s, or 0 with `bad` set to the
// number of bytes that make up the maximal invalid subpart.
size_t utf8_sequence(std::string_view s, size_t& bad) {
    auto b0 = static_cast<uint8_t>(s[0]);
    bad = 1;
    if (b0 < 0x80) return 1;
    size_t need;
    uint8_t lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    for (size_t i = 1; i <= need; ++i) {
        if (i >= s.size()) return 0;
        auto b = static_cast<uint8_t>(s[i]);
        if (b < lo || b > hi) return 0;
        lo = 0x80;
        hi = 0xBF;
        bad = i + 1;
    }
    return need + 1;
}

}  // namespace

std::string to_valid_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        size_t bad = 0;
        size_t n = utf8_sequence(bytes, bad);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            n = bad;
        } else {
            out.append(bytes.substr(0, n));
        }
        bytes.remove_prefix(n);
    }
    return out;
}

bool is_valid_utf8(std::string_view bytes) {
    while (!bytes.empty()) {
        size_t bad = 0;
        size_t n = utf8_sequence(bytes, bad);
        if (n == 0) return false;
        bytes.remove_prefix(n);
    }
    return true;
}

char32_t decode_utf8_at(std::string_view utf8, size_t& i) {
    auto b0 = static_cast<uint8_t>(utf8[i]);
    size_t n = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
    char32_t cp = n == 1 ? b0 : n == 2 ? (b0 & 0x1F) : n == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (size_t k = 1; k < n && i + k < utf8.size(); ++k) {
        cp = (cp << 6) | (static_cast<uint8_t>(utf8[i + k]) & 0x3F);
    }
    i += n;
    return cp;
}

std::u32string utf8_to_utf32(std::string_view utf8) {
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) out.push_back(decode_utf8_at(utf8, i));
    return out;
}

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace url_detail
