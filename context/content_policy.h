// The content security policy of one local page response.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nonce.h"

// Directive name to its sources, in order. Kept in the order of the configured
// text so a response's header is easy to compare; the order means nothing.
using PolicyMap = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Splits at ";", trims each piece, splits it at single spaces (empty sources
// from doubled spaces are kept); a later directive of a name replaces an
// earlier one. Empty pieces name no directive.
PolicyMap parse_policy(std::string_view text);

// Replaces every placeholder in the page by a fresh nonce and, when there was a
// nonce or a hash, extends the directive (created if missing) with "'self'"
// unless present, the nonce sources and then the hashes.
void add_policy_sources(std::string& page, std::string_view placeholder, PolicyMap& policy,
                        std::string_view directive, std::span<const std::string_view> hashes,
                        const NonceSource& nonce);

// "name source source; name source": the name, one space, the sources joined by spaces.
std::string policy_text(const PolicyMap& policy);
