/*
 * Converts between UTF-8 bytes and code points: decoding walks the input one sequence at a time
 * through decode_utf8, and encoding writes each code point in the shortest byte form for its
 * range.
 */
#include "code_points.h"

namespace url_detail {

// The cursor moves by the decoded sequence's length, which is how utf8_to_utf32 steps through the
// whole string.
char32_t decode_utf8_at(std::string_view utf8, size_t& i) {
    Utf8Sequence sequence = decode_utf8(utf8.substr(i));
    i += sequence.length;
    return sequence.code_point;
}

std::u32string utf8_to_utf32(std::string_view utf8) {
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) out.push_back(decode_utf8_at(utf8, i));
    return out;
}

// The byte count follows the code point's range; for example U+00E9 is below 0x800, so it becomes
// 0xC3 (0xC0 | 0xE9 >> 6) and 0xA9 (0x80 | 0x29).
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
