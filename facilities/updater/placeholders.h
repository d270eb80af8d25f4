// Expansion of the placeholders in an update endpoint's address.
#pragma once

#include <string>
#include <string_view>

struct PlaceholderValues {
    std::string current_version;  // already percent-encoded
    std::string target;
    std::string arch;
    std::string bundle_type;
};

// Each byte 0x00-0x1F, '+', 0x7F and every byte above 0x7F becomes "%XX" (upper-case hex).
std::string percent_encode_version(std::string_view version);

// Replaces the percent-encoded forms ("%7B%7Bcurrent_version%7D%7D", ...) and then the plain
// forms ("{{current_version}}", ...), each placeholder in turn, every occurrence.
std::string expand_placeholders(std::string_view url_text, const PlaceholderValues& values);
