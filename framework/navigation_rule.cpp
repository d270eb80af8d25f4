// The navigation policy's host test, shared with the web-process extension: no state, no
// hand-off, nothing but the build settings.
#include "navigation_rule.h"

#include "boot.h"
#include "settings.h"

namespace {

bool is_allowed_host(std::string_view host) {
    return is_maker_host(host) || host == "localhost" || host == LOCAL_PAGE_HOST ||
           host.ends_with(IDP_SUFFIX_A) || host.ends_with(IDP_SUFFIX_B) ||
           host == ACCOUNT_SIGNIN_HOST;
}

}  // namespace

bool is_maker_host(std::string_view host) {
    if (host == MAKER_DOMAIN) return true;
    return host.size() > MAKER_DOMAIN.size() && host.ends_with(MAKER_DOMAIN) &&
           host[host.size() - MAKER_DOMAIN.size() - 1] == '.';
}

bool navigation_rule_allows(const Url& url) {
    auto scheme = url_scheme(url);
    if (scheme != "http" && scheme != "https") return true;
    auto host = url_host(url);
    return host && is_allowed_host(*host);
}
