// Domain to ASCII: UTS #46 ToASCII with the URL standard's flags (CheckHyphens off,
// CheckBidi and CheckJoiners on, UseSTD3ASCIIRules off, nontransitional, no DNS length
// limits).
#pragma once

#include <string>
#include <string_view>

#include "error.h"

namespace url_detail {

// The ASCII form of a domain given as well-formed UTF-8, lower case, with "xn--" labels;
// fails on invalid labels, an empty result and forbidden domain code points. Labels that
// need IDNA fail beyond 4096 code points (UTS #46 sets no limit).
Result<std::string> domain_to_ascii(std::string_view domain);

enum class IdnaStatus { ok, too_long, invalid };

struct IdnaLookup {
    IdnaStatus status;
    std::string ascii;
};

// The platform's IDNA lookup of one label that holds no hyphen, no symbol of
// is_uts46_only_symbol and at least one non-ASCII code point: UTS #46 mapping and validation, then
// Punycode. Implemented per platform.
IdnaLookup idna_lookup_label(std::string_view utf8_label);

}  // namespace url_detail
