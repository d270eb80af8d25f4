// The common kind of absolute URL, read in one pass without the state machine.
#pragma once

#include <string_view>

#include "url.h"

namespace url_detail {

// ASCII input with a scheme other than "file", "//" and a host of letters, digits, "-", "."
// and "_" (or, for other schemes, "scheme:/path" without host), an optional port, and a path,
// query and fragment that need no percent-encoding and hold no segment starting with "." or
// "%". The state machine reads everything else; the result is always the
// one the state machine would give. False for anything else, and `url` is then unspecified.
bool parse_common_url(std::string_view input, Url& url);

}  // namespace url_detail
