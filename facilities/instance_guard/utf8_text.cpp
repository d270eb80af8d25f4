/*
 * Checks and lossily repairs UTF-8 by walking the input one sequence at a time. sequence_length
 * applies the well-formed byte ranges, including the narrowed second-byte ranges that shut out
 * overlong forms, surrogates and values above U+10FFFF.
 */
#include "utf8_text.h"

#include <cstddef>

namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

// The length of the well-formed sequence at the start of `s`, or 0 with `subpart` set to the
// length of its maximal ill-formed subpart (at least 1).
std::size_t sequence_length(std::string_view s, std::size_t& subpart) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char lead = byte(0);
    subpart = 1;
    if (lead < 0x80) return 1;
    std::size_t need = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        // E0 and F0 raise the lowest second byte to exclude overlong encodings. ED lowers the
        // highest to exclude surrogates, and F4 does so to stay at or below U+10FFFF.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t i = 1; i <= need; ++i) {
        // A sequence cut off by the end of the input is ill-formed, and its valid prefix counts as
        // one subpart.
        if (i >= s.size()) return 0;
        unsigned char b = byte(i);
        bool ok = i == 1 ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xBF);
        if (!ok) return 0;
        subpart = i + 1;
    }
    return need + 1;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        std::size_t subpart = 0;
        std::size_t n = sequence_length(bytes, subpart);
        if (n == 0) {
            out += REPLACEMENT;
            // Example: for E2 82 41, byte 82 is accepted (subpart 2) and 41 is rejected. So E2 82
            // becomes one U+FFFD, and 41 is copied on the next pass.
            bytes.remove_prefix(subpart);
        } else {
            out += bytes.substr(0, n);
            bytes.remove_prefix(n);
        }
    }
    return out;
}

bool is_valid_utf8(std::string_view bytes) {
    while (!bytes.empty()) {
        std::size_t subpart = 0;
        std::size_t n = sequence_length(bytes, subpart);
        if (n == 0) return false;
        bytes.remove_prefix(n);
    }
    return true;
}
