#include "utf8_decoder.h"

namespace {

// How many continuation bytes a lead byte announces, and the range allowed for the first of
// them (the others are 80..BF). The narrow ranges keep out overlong forms (E0, F0), surrogates
// (ED) and values above U+10FFFF (F4); C0, C1 and F5..FF start nothing.
struct Lead {
    std::size_t continuations;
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

Utf8Sequence utf8_detail::decode_multibyte(std::string_view bytes) {
    const auto first = static_cast<unsigned char>(bytes[0]);
    auto [continuations, low, high] = lead_of(first);
    if (continuations == 0) return {0, 1, false};
    char32_t code_point = first & (0x3Fu >> continuations);
    for (std::size_t i = 1; i <= continuations; ++i) {
        if (i == bytes.size()) return {0, i, false};
        const auto next = static_cast<unsigned char>(bytes[i]);
        if (next < low || next > high) return {0, i, false};
        code_point = code_point << 6 | (next & 0x3Fu);
        low = 0x80;
        high = 0xBF;
    }
    return {code_point, continuations + 1, true};
}

std::string repair_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t copied = 0;  // well-formed bytes are copied a run at a time
    for (std::size_t at = 0; at < bytes.size();) {
        Utf8Sequence sequence = decode_utf8(bytes.substr(at));
        if (!sequence.well_formed) {
            out += bytes.substr(copied, at - copied);
            out += REPLACEMENT_CHARACTER;
            copied = at + sequence.length;
        }
        at += sequence.length;
    }
    out += bytes.substr(copied);
    return out;
}

bool is_valid_utf8(std::string_view bytes) {
    while (!bytes.empty()) {
        Utf8Sequence sequence = decode_utf8(bytes);
        if (!sequence.well_formed) return false;
        bytes.remove_prefix(sequence.length);
    }
    return true;
}
