/*
 * Prepares a page for serving. Values are escaped for JavaScript strings and put in place of
 * "@NAME@" tokens, and leftover tokens are rejected. The single inline script is located, and
 * libsodium turns its SHA-256 into a policy source.
 */
#include "page_transform.h"

#include <sodium.h>

#include <array>
#include <cstdio>

namespace {

bool is_token_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Finds "@NAME@" with NAME made of upper-case letters, digits and "_".
std::size_t find_token(std::string_view text, std::size_t from) {
    for (auto at = text.find('@', from); at != std::string_view::npos;
         at = text.find('@', at + 1)) {
        std::size_t end = at + 1;
        while (end < text.size() && is_token_char(text[end])) ++end;
        // A candidate needs at least one name character and a closing "@"; otherwise the search
        // moves to the next "@". So in "x@a@B@" the token found starts at the second "@".
        if (end > at + 1 && end < text.size() && text[end] == '@') return at;
    }
    return std::string_view::npos;
}

void append_unicode_escape(std::string& out, unsigned code) {
    std::array<char, 8> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "\\u%04x", code);
    out += buffer.data();
}

}  // namespace

std::string js_string_escape(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const auto c = static_cast<unsigned char>(value[i]);
        // U+2028 and U+2029 arrive as three UTF-8 bytes and are line terminators to JavaScript.
        // They are escaped whole, and their two trailing bytes are skipped.
        const bool line_separator = c == 0xE2 && value.substr(i + 1, 2) == "\x80\xA8";
        const bool paragraph_separator = c == 0xE2 && value.substr(i + 1, 2) == "\x80\xA9";
        if (line_separator || paragraph_separator) {
            append_unicode_escape(out, line_separator ? 0x2028 : 0x2029);
            i += 2;
        } else if (c < 0x20 || c == '"' || c == '\'' || c == '\\' || c == '<' || c == '>' ||
                   c == '&' || c == 0x7F) {
            append_unicode_escape(out, c);
        } else {
            // Bytes of 0x80 and above, other than the two separators, pass through, so other UTF-8
            // text stays intact.
            out += static_cast<char>(c);
        }
    }
    return out;
}

Result<std::string> substitute_defines(std::string_view page,
                                       const std::vector<PageDefine>& defines) {
    std::string text(page);
    for (const auto& define : defines) {
        const std::string token = "@" + define.name + "@";
        const std::string value = js_string_escape(define.value);
        for (auto at = text.find(token); at != std::string::npos;
             at = text.find(token, at + value.size())) {
            text.replace(at, token.size(), value);
        }
    }
    // Runs once after all defines. The error quotes the leftover token up to its closing "@".
    if (const auto at = find_token(text, 0); at != std::string::npos) {
        return fail("page token without a value: " +
                    text.substr(at, text.find('@', at + 1) - at + 1));
    }
    return text;
}

Result<std::string_view> inline_script_text(std::string_view page) {
    constexpr std::string_view open = "<script>";
    constexpr std::string_view close = "</script>";
    const auto start = page.find("<script");
    if (start == std::string_view::npos) return fail("page has no inline script");
    if (page.substr(start, open.size()) != open) return fail("page script tag has attributes");
    if (page.find("<script", start + 1) != std::string_view::npos) {
        return fail("page has more than one script");
    }
    const auto body = start + open.size();
    const auto end = page.find(close, body);
    if (end == std::string_view::npos) return fail("page script is not closed");
    // The view points into the caller's page and is valid only as long as that page.
    return page.substr(body, end - body);
}

std::string sha256_source(std::string_view text) {
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(text.data()),
                       text.size());
    std::array<char,
               sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)>
        base64{};
    // The buffer length from the libsodium macro includes the terminator; the original alphabet
    // with padding is used.
    sodium_bin2base64(base64.data(), base64.size(), digest.data(), digest.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    return "'sha256-" + std::string(base64.data()) + "'";
}
