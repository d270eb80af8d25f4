// The host parser: IPv6 in brackets, opaque hosts of non-special URLs, and domains
// (through domain to ASCII) or IPv4 addresses of special URLs.
#pragma once

#include <string>
#include <string_view>

#include "error.h"

namespace url_detail {

enum class HostKind { domain, opaque };

// The serialized host: lower-case domain, dotted IPv4, bracketed IPv6, or the
// percent-encoded opaque host. `input` is well-formed UTF-8 and not empty.
Result<std::string> parse_host(std::string_view input, HostKind kind);

}  // namespace url_detail
