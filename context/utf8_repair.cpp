/*
 * Copies text through unchanged except that each ill-formed UTF-8 stretch becomes one U+FFFD;
 * lead_of supplies each lead byte's length and first-continuation range, and repair_utf8 walks the
 * bytes once.
 */
#include "utf8_repair.h"

namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

// Number of continuation bytes a lead byte announces and the range allowed
// for the first of them; 0 for a byte that cannot start a sequence.
struct Lead {
    int continuations;
    unsigned char low;
    unsigned char high;
};

Lead lead_of(unsigned char c) {
    if (c >= 0xC2 && c <= 0xDF) return {1, 0x80, 0xBF};
    if (c == 0xE0) return {2, 0xA0, 0xBF};
    if (c == 0xED) return {2, 0x80, 0x9F};
    if (c >= 0xE1 && c <= 0xEF) return {2, 0x80, 0xBF};
    if (c == 0xF0) return {3, 0x90, 0xBF};
    if (c >= 0xF1 && c <= 0xF3) return {3, 0x80, 0xBF};
    if (c == 0xF4) return {3, 0x80, 0x8F};
    return {0, 0, 0};
}

}  // namespace

std::string repair_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            out += bytes[i++];
            continue;
        }
        auto [continuations, low, high] = lead_of(c);
        std::size_t end = i + 1;
        int seen = 0;
        while (seen < continuations && end < bytes.size()) {
            const auto next = static_cast<unsigned char>(bytes[end]);
            if (next < low || next > high) break;
            ++end;
            ++seen;
            // Only the first continuation has a narrowed range; later ones may be any of 80..BF.
            low = 0x80;
            high = 0xBF;
        }
        if (continuations > 0 && seen == continuations) {
            out += bytes.substr(i, end - i);
        } else {
            out += REPLACEMENT;
        }
        // Resuming at end re-reads the byte that broke the sequence: for E0 80, E0 wants A0..BF,
        // so E0 yields one U+FFFD and 80, a lone continuation, yields another.
        i = end;
    }
    return out;
}
