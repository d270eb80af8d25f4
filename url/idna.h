// Domain to ASCII: UTS #46 ToASCII with the URL standard's flags (CheckHyphens off,
// CheckBidi and CheckJoiners on, UseSTD3ASCIIRules off, nontransitional, no DNS length
// limits), and the standard's handling of ASCII domains around it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "error.h"

namespace url_detail {

// The ASCII form of a domain given as well-formed UTF-8: lower case, with "xn--" labels.
// An ASCII domain is only lower-cased. Fails on an invalid international domain, an empty
// result and forbidden domain code points. International labels fail beyond 4096 code
// points (UTS #46 sets no limit).
Result<std::string> domain_to_ascii(std::string_view domain);

// UTS #46 ToASCII of a non-ASCII domain (well-formed UTF-8) with the flags above, through
// the platform's IDNA library; none when it finds the domain invalid. Implemented per
// platform.
std::optional<std::string> unicode_to_ascii(std::string_view utf8_domain);

}  // namespace url_detail
