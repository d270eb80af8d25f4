/*
 * Fills in an endpoint address's placeholders with the running program's values. replace_all swaps
 * every occurrence of one placeholder text, and expand_placeholders runs it over the eight texts
 * in order. The version must already have passed through percent_encode_version.
 */
#include "placeholders.h"

#include <array>
#include <utility>

namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t pos = text.find(from); pos != std::string::npos;
         pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
    }
}

}  // namespace

std::string percent_encode_version(std::string_view version) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : version) {
        // Example: "1.0.0+build" becomes "1.0.0%2Bbuild", because '+' is 0x2B, giving HEX[2] and
        // HEX[0xB].
        if (c <= 0x1F || c == '+' || c >= 0x7F) {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string expand_placeholders(std::string_view url_text, const PlaceholderValues& values) {
    const std::array<std::pair<std::string_view, const std::string*>, 8> replacements{{
        {"%7B%7Bcurrent_version%7D%7D", &values.current_version},
        {"%7B%7Btarget%7D%7D", &values.target},
        {"%7B%7Barch%7D%7D", &values.arch},
        {"%7B%7Bbundle_type%7D%7D", &values.bundle_type},
        {"{{current_version}}", &values.current_version},
        {"{{target}}", &values.target},
        {"{{arch}}", &values.arch},
        {"{{bundle_type}}", &values.bundle_type},
    }};
    std::string text(url_text);
    // The encoded forms run first, and each placeholder is replaced everywhere before the next one
    // is tried.
    for (const auto& [from, to] : replacements) replace_all(text, from, *to);
    return text;
}
