/*
 * Matches an address's host against a NavigationHosts rule: the domain with its subdomains, the
 * listed hosts, or the suffixes. Only http and https addresses are judged.
 */
#include "navigation_rule.h"

#include <algorithm>

bool host_in_domain(std::string_view host, std::string_view domain) {
    if (host == domain) return true;
    // The character just before the match must be a dot: "a.example" is under "example" (index 1
    // is '.'), but "aexample" is not.
    return host.size() > domain.size() && host.ends_with(domain) &&
           host[host.size() - domain.size() - 1] == '.';
}

bool navigation_rule_allows(const NavigationHosts& rule, const Url& url) {
    auto scheme = url_scheme(url);
    if (scheme != "http" && scheme != "https") return true;
    auto host = url_host(url);
    // An http or https address without a host is refused.
    if (!host) return false;
    return host_in_domain(*host, rule.domain) ||
           std::ranges::find(rule.hosts, *host) != rule.hosts.end() ||
           std::ranges::any_of(rule.suffixes, [&](const auto& s) { return host->ends_with(s); });
}
