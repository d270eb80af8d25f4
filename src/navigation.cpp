/*
 * Lets a navigation proceed when navigation_rule_allows accepts it against one shared host set;
 * any other address is handed to open_externally and cancelled.
 */
#include "navigation.h"

#include "external_opener.h"
#include "settings.h"

// Built once, on the first call; every caller shares it.
const NavigationHosts& shell_navigation_hosts() {
    static const NavigationHosts hosts{
        .domain = std::string(MAKER_DOMAIN),
        .hosts = {"localhost", std::string(LOCAL_PAGE_HOST), std::string(ACCOUNT_SIGNIN_HOST)},
        .suffixes = {std::string(IDP_SUFFIX_A), std::string(IDP_SUFFIX_B)},
    };
    return hosts;
}

bool allow_navigation(const Url& url) {
    if (navigation_rule_allows(shell_navigation_hosts(), url)) return true;
    (void)open_externally(url_href(url));
    return false;
}
