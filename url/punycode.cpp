/*
 * Converts a label's code points to and from Punycode text with the RFC 3492 parameters below.
 * Both directions visit non-ASCII code points in rising order from n = 128. The gap between
 * insertions is written as variable-length base-36 digits, whose thresholds depend on a bias that
 * adapt recomputes after each code point. ASCII code points come first, followed by '-' when there
 * are any. Any step that would pass 32 bits or the Unicode range gives nullopt.
 */
#include "punycode.h"

#include <cstdint>

namespace url_detail {

namespace {

constexpr uint32_t kBase = 36, kTMin = 1, kTMax = 26, kSkew = 38, kDamp = 700;
constexpr uint32_t kInitialBias = 72, kInitialN = 128;
constexpr uint32_t kMaxCodePoint = 0x10FFFF;

// Divides delta by 700 after the first insertion and by 2 after later ones, then adds delta /
// points. It then adds 36 for each division by 35 until delta is at most 455.
uint32_t adapt(uint32_t delta, uint32_t points, bool first) {
    delta = first ? delta / kDamp : delta / 2;
    delta += delta / points;
    uint32_t k = 0;
    while (delta > ((kBase - kTMin) * kTMax) / 2) {
        delta /= kBase - kTMin;
        k += kBase;
    }
    return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

// Digits 0..25 are 'a'..'z' and 26..35 are '0'..'9'; decode_digit also accepts upper case.
char encode_digit(uint32_t d) {
    return static_cast<char>(d < 26 ? 'a' + d : '0' + d - 26);
}

std::optional<uint32_t> decode_digit(char c) {
    if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0' + 26);
    if (c >= 'a' && c <= 'z') return static_cast<uint32_t>(c - 'a');
    if (c >= 'A' && c <= 'Z') return static_cast<uint32_t>(c - 'A');
    return std::nullopt;
}

// Clamps k - bias to 1..26; for example, k = 36 with bias 20 gives 16.
uint32_t threshold(uint32_t k, uint32_t bias) {
    return k <= bias ? kTMin : k >= bias + kTMax ? kTMax : k - bias;
}

}  // namespace

std::optional<std::string> punycode_encode(std::u32string_view label) {
    std::string out;
    for (char32_t c : label) {
        if (c < 0x80) out += static_cast<char>(c);
    }
    uint32_t basic = static_cast<uint32_t>(out.size()), handled = basic;
    if (basic > 0) out += '-';
    uint32_t n = kInitialN, delta = 0, bias = kInitialBias;
    while (handled < label.size()) {
        uint32_t m = kMaxCodePoint + 1;
        for (char32_t c : label) {
            if (c >= n && c < m) m = c;
        }
        // Moving n up to m costs m - n steps in each of the handled + 1 slots; the sum is computed
        // in 64 bits so that delta cannot wrap.
        if (uint64_t{m - n} * (handled + 1) + delta > UINT32_MAX) return std::nullopt;
        delta += (m - n) * (handled + 1);
        n = m;
        for (char32_t c : label) {
            if (c < n && ++delta == 0) return std::nullopt;
            if (c != n) continue;
            uint32_t q = delta;
            // For the label "ü" (0xFC) alone, q = 124 gives the digits 19, 3 and 0, so the output
            // is "tda".
            for (uint32_t k = kBase;; k += kBase) {
                uint32_t t = threshold(k, bias);
                if (q < t) break;
                out += encode_digit(t + (q - t) % (kBase - t));
                q = (q - t) / (kBase - t);
            }
            out += encode_digit(q);
            bias = adapt(delta, handled + 1, handled == basic);
            delta = 0;
            ++handled;
        }
        ++delta;
        ++n;
    }
    return out;
}

std::optional<std::u32string> punycode_decode(std::string_view encoded) {
    std::u32string out;
    // Only the last '-' delimits, since the ASCII code points may themselves include '-'; with no
    // '-', the whole input is digits.
    size_t delimiter = encoded.rfind('-');
    size_t start = 0;
    if (delimiter != std::string_view::npos) {
        for (size_t i = 0; i < delimiter; ++i) {
            if (static_cast<unsigned char>(encoded[i]) >= 0x80) return std::nullopt;
            out.push_back(static_cast<unsigned char>(encoded[i]));
        }
        start = delimiter + 1;
    }
    uint32_t n = kInitialN, i = 0, bias = kInitialBias;
    for (size_t pos = start; pos < encoded.size();) {
        uint32_t old_i = i, w = 1;
        for (uint32_t k = kBase;; k += kBase) {
            if (pos >= encoded.size()) return std::nullopt;
            std::optional<uint32_t> digit = decode_digit(encoded[pos++]);
            if (!digit || *digit > (UINT32_MAX - i) / w) return std::nullopt;
            i += *digit * w;
            uint32_t t = threshold(k, bias);
            if (*digit < t) break;
            if (w > UINT32_MAX / (kBase - t)) return std::nullopt;
            w *= kBase - t;
        }
        uint32_t length = static_cast<uint32_t>(out.size()) + 1;
        bias = adapt(i - old_i, length, old_i == 0);
        // i / length counts how often the index wrapped around the current output, which is the
        // step to the next n; i % length is the insertion slot.
        if (i / length > kMaxCodePoint - n) return std::nullopt;
        n += i / length;
        i %= length;
        if (n < 0x80 || (n >= 0xD800 && n <= 0xDFFF)) return std::nullopt;
        out.insert(out.begin() + i, static_cast<char32_t>(n));
        ++i;
    }
    return out;
}

}  // namespace url_detail
