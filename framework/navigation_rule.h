// The rule of the windows that have a navigation handler, without the handler's hand-off: which
// web addresses may load in the window. The shell fills in the hosts and hands them to the
// runtime; the UI process and the web-process extension both decide with navigation_rule_allows,
// so both processes decide every address alike.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "url.h"

struct NavigationHosts {
    std::string domain;                 // this host and its subdomains
    std::vector<std::string> hosts;     // exactly these hosts
    std::vector<std::string> suffixes;  // any host that ends with one of these
};

// True for the domain itself and for a host under it ("a.b.example" under "example").
bool host_in_domain(std::string_view host, std::string_view domain);

// Addresses other than http and https are not the rule's to judge: they pass.
bool navigation_rule_allows(const NavigationHosts& rule, const Url& url);
