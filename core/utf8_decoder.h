// UTF-8 read from untrusted bytes, one sequence at a time, the way the web reads it: overlong
// forms, surrogates and values above U+10FFFF are ill-formed, and an ill-formed sequence ends
// where its maximal subpart ends. Every reading of UTF-8 builds on decode_utf8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::string_view REPLACEMENT_CHARACTER = "\xEF\xBF\xBD";

struct Utf8Sequence {
    char32_t code_point = 0;  // the scalar value; 0 when ill-formed
    std::size_t length = 0;   // the bytes of the sequence, or of its maximal subpart (at least 1)
    bool well_formed = false;
};

namespace utf8_detail {
// decode_utf8 past an ASCII byte.
Utf8Sequence decode_multibyte(std::string_view bytes);
}  // namespace utf8_detail

// The sequence at the start of `bytes`, which must not be empty. ASCII is read inline: most text
// is mostly ASCII, and every reader calls this once a character.
inline Utf8Sequence decode_utf8(std::string_view bytes) {
    const auto first = static_cast<unsigned char>(bytes[0]);
    if (first < 0x80) return {first, 1, true};
    return utf8_detail::decode_multibyte(bytes);
}

// The bytes with each ill-formed sequence (each maximal subpart) replaced by U+FFFD.
std::string repair_utf8(std::string_view bytes);

bool is_valid_utf8(std::string_view bytes);
