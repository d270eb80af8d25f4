// The UTS #46 mappings that newer Unicode versions changed for code points that ICU 72
// (Unicode 15.0) already knows: capitals that gained a lower-case mapping, the capital
// sharp s, default ignorables that became ignored, and five compatibility ideographs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace url_detail {

// The domain (well-formed UTF-8) with those code points mapped as today's UTS #46 maps
// them; none when it holds none of them. Mapping a code point ahead of ToASCII is the
// same as ToASCII mapping it, since every target maps to itself.
std::optional<std::string> with_newer_uts46_mappings(std::string_view utf8_domain);

}  // namespace url_detail
