// UTS #46 ToASCII around the system's IDNA lookup. IdnToAscii applies IDNA2008's hyphen
// and length rules, which the URL standard turns off, processes transitionally and
// disallows the symbols that UTS #46 keeps, so labels are handed to it in pieces without
// either and the result is put together and Punycode-encoded here. ASCII, full-width
// ASCII and Latin-1 letters are mapped here without the lookup.
#include <optional>

#include "code_points.h"
#include "idna.h"
#include "idna_lookup_win32.h"
#include "idna_tables.h"
#include "punycode.h"

namespace url_detail {

namespace {

constexpr std::u32string_view kAcePrefix = U"xn--";

bool has_ace_prefix(std::u32string_view label) {
    return label.starts_with(kAcePrefix);
}

bool is_ascii_letter(char32_t c) {
    return c < 0x80 && is_ascii_alpha(static_cast<char>(c));
}

// Lower-case Latin-1 letters map to themselves, are valid and need no normalisation, so
// pieces of them and ASCII skip the lookup.
bool is_latin1_lower_case(std::u32string_view piece) {
    for (char32_t c : piece) {
        if (c >= 0x80 && (c < 0xDF || c > 0xFF || c == 0xF7)) return false;
    }
    return true;
}

std::optional<std::u32string> map_piece(std::u32string_view piece);

// A piece the lookup finds too long is mapped in two parts, split between two ASCII
// letters near its middle, where no UTS #46 rule looks across.
std::optional<std::u32string> map_long_piece(std::u32string_view piece) {
    size_t middle = piece.size() / 2;
    for (size_t d = 0; d < middle; ++d) {
        for (size_t cut : {middle - d, middle + d}) {
            if (cut == 0 || cut >= piece.size()) continue;
            if (!is_ascii_letter(piece[cut - 1]) || !is_ascii_letter(piece[cut])) continue;
            std::optional<std::u32string> head = map_piece(piece.substr(0, cut));
            std::optional<std::u32string> tail = map_piece(piece.substr(cut));
            if (!head || !tail) return std::nullopt;
            return *head + *tail;
        }
    }
    return std::nullopt;
}

// The mapped form of a piece: no hyphens, no pass-through symbols, some non-ASCII.
std::optional<std::u32string> map_piece(std::u32string_view piece) {
    if (is_latin1_lower_case(piece)) return std::u32string(piece);
    std::string utf8;
    for (char32_t c : piece) append_utf8(utf8, c);
    IdnaLookup lookup = idna_lookup_label(utf8);
    if (lookup.status == IdnaStatus::too_long) return map_long_piece(piece);
    if (lookup.status != IdnaStatus::ok) return std::nullopt;
    std::string_view ascii = lookup.ascii;
    if (!ascii.starts_with("xn--")) return utf8_to_utf32(ascii);
    return punycode_decode(ascii.substr(4));
}

// Hyphens, and the symbols that UTS #46 allows but IDNA2008 does not, pass through as
// they are; the lookup sees only the pieces between them.
bool passes_through(char32_t c) {
    return c == U'-' || (c >= 0x80 && is_uts46_only_symbol(c));
}

// A right-to-left label must begin and end with a letter or digit, not with a hyphen or
// symbol that the lookup never saw.
bool pass_through_fits_bidi(std::u32string_view label) {
    bool rtl = false;
    for (char32_t c : label) rtl = rtl || is_right_to_left(c);
    if (!rtl || label.empty()) return true;
    return !passes_through(label.front()) && !passes_through(label.back());
}

// Mapping and validation of a label that does not start with "xn--".
std::optional<std::u32string> map_label(std::u32string_view label) {
    std::u32string mapped;
    size_t start = 0;
    for (size_t i = 0; i <= label.size(); ++i) {
        if (i < label.size() && !passes_through(label[i])) continue;
        std::u32string_view piece = label.substr(start, i - start);
        bool ascii = true;
        for (char32_t c : piece) ascii = ascii && c < 0x80;
        if (ascii) {
            mapped += piece;
        } else {
            std::optional<std::u32string> m = map_piece(piece);
            if (!m) return std::nullopt;
            mapped += *m;
        }
        if (i < label.size()) mapped += label[i];
        start = i + 1;
    }
    if (!pass_through_fits_bidi(mapped)) return std::nullopt;
    return mapped;
}

// An "xn--" label must decode to a non-ASCII label that is already mapped and valid.
std::optional<std::string> check_ace_label(std::u32string_view label) {
    std::string ascii;
    for (char32_t c : label) {
        if (c >= 0x80) return std::nullopt;
        ascii += static_cast<char>(c);
    }
    std::optional<std::u32string> decoded = punycode_decode(std::string_view(ascii).substr(4));
    if (!decoded || decoded->empty() || has_ace_prefix(*decoded)) return std::nullopt;
    bool all_ascii = true;
    for (char32_t c : *decoded) all_ascii = all_ascii && c < 0x80;
    if (all_ascii) return std::nullopt;
    std::optional<std::u32string> remapped = map_label(*decoded);
    if (!remapped || *remapped != *decoded) return std::nullopt;
    return ascii;
}

std::optional<std::string> label_to_ascii(std::u32string_view label) {
    if (has_ace_prefix(label)) return check_ace_label(label);
    std::optional<std::u32string> mapped = map_label(label);
    if (!mapped) return std::nullopt;
    bool all_ascii = true;
    for (char32_t c : *mapped) all_ascii = all_ascii && c < 0x80;
    std::string out;
    if (all_ascii) {
        for (char32_t c : *mapped) out += static_cast<char>(c);
        return out;
    }
    std::optional<std::string> encoded = punycode_encode(*mapped);
    if (!encoded) return std::nullopt;
    encoded->insert(0, "xn--");
    return encoded;
}

// Code points that UTS #46 maps to ASCII, applied before labels are split: label
// separators, the full-width forms of ASCII (mapped, with UseSTD3ASCIIRules off), and
// ASCII and Latin-1 upper case.
char32_t premap(char32_t c) {
    if (c == 0x3002 || c == 0xFF61) return U'.';
    if (c == 0xFE63) return U'-';
    if (c >= 0xFF01 && c <= 0xFF5E) c -= 0xFEE0;
    if (c >= U'A' && c <= U'Z') return c + 0x20;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
    return c;
}

}  // namespace

std::optional<std::string> unicode_to_ascii(std::string_view domain) {
    std::u32string cps = utf8_to_utf32(domain);
    for (char32_t& c : cps) c = premap(c);
    std::string out;
    std::u32string_view rest = cps;
    for (;;) {
        size_t dot = rest.find(U'.');
        std::optional<std::string> label = label_to_ascii(rest.substr(0, dot));
        if (!label) return std::nullopt;
        out += *label;
        if (dot == rest.npos) break;
        out += '.';
        rest.remove_prefix(dot + 1);
    }
    return out;
}

}  // namespace url_detail
