/*
 * Applies a small table of code point replacements and removals to a UTF-8 domain. update_of
 * binary-searches kUpdates, so the table must stay sorted with no overlapping ranges. first_update
 * finds the first affected code point, so that a domain holding none is never copied.
 */
#include "uts46_updates.h"

#include <algorithm>
#include <array>

#include "code_points.h"

namespace url_detail {

namespace {

// first..last map to to..to+(last-first); a `to` of 0 means ignored (removed).
struct Update {
    char32_t first;
    char32_t last;
    char32_t to;
};

constexpr std::array<Update, 18> kUpdates = {{
    {0x04C0, 0x04C0, 0x04CF},
    {0x10A0, 0x10C5, 0x2D00},
    {0x115F, 0x1160, 0},
    {0x17B4, 0x17B5, 0},
    {0x180E, 0x180E, 0},
    {0x1E9E, 0x1E9E, 0x00DF},
    {0x2061, 0x2063, 0},
    {0x206A, 0x206F, 0},
    {0x2132, 0x2132, 0x214E},
    {0x2183, 0x2183, 0x2184},
    {0x3164, 0x3164, 0},
    {0xFFA0, 0xFFA0, 0},
    {0x1D173, 0x1D17A, 0},
    {0x2F868, 0x2F868, 0x36FC},
    {0x2F874, 0x2F874, 0x5F53},
    {0x2F91F, 0x2F91F, 0x243AB},
    {0x2F95F, 0x2F95F, 0x7AEE},
    {0x2F9BF, 0x2F9BF, 0x45D7},
}};

// Finds the first range whose last is at least cp, then checks first <= cp. For example, 0x10B0
// falls in 0x10A0..0x10C5 and maps to 0x2D10.
const Update* update_of(char32_t cp) {
    if (cp < kUpdates.front().first) return nullptr;
    auto it = std::lower_bound(kUpdates.begin(), kUpdates.end(), cp,
                               [](const Update& u, char32_t c) { return u.last < c; });
    return it != kUpdates.end() && it->first <= cp ? &*it : nullptr;
}

// The byte offset of the first code point to update; the size when there is none.
size_t first_update(std::string_view utf8) {
    for (size_t i = 0; i < utf8.size();) {
        size_t at = i;
        if (update_of(decode_utf8_at(utf8, i))) return at;
    }
    return utf8.size();
}

}  // namespace

std::optional<std::string> with_newer_uts46_mappings(std::string_view utf8_domain) {
    size_t first = first_update(utf8_domain);
    if (first == utf8_domain.size()) return std::nullopt;
    // Bytes before the first update are copied as they are; only the rest is decoded and
    // re-encoded, and a `to` of 0 drops the code point.
    std::string out(utf8_domain.substr(0, first));
    for (size_t i = first; i < utf8_domain.size();) {
        char32_t c = decode_utf8_at(utf8_domain, i);
        const Update* u = update_of(c);
        if (!u) {
            append_utf8(out, c);
        } else if (u->to != 0) {
            append_utf8(out, u->to + (c - u->first));
        }
    }
    return out;
}

}  // namespace url_detail
