// Punycode (RFC 3492), the encoding of IDNA's "xn--" labels.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace url_detail {

// The encoding of a label without the "xn--" prefix; none on overflow.
std::optional<std::string> punycode_encode(std::u32string_view label);
// Decodes the part after "xn--"; none when it is not valid Punycode.
std::optional<std::u32string> punycode_decode(std::string_view encoded);

}  // namespace url_detail
