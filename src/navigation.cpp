#include "navigation.h"

#include "boot.h"
#include "external_opener.h"
#include "settings.h"

bool is_allowed_host(std::string_view host) {
    return is_maker_host(host) || host == "localhost" || host == LOCAL_PAGE_HOST ||
           host.ends_with(IDP_SUFFIX_A) || host.ends_with(IDP_SUFFIX_B) ||
           host == ACCOUNT_SIGNIN_HOST;
}

bool allow_navigation(const Url& url) {
    auto scheme = url_scheme(url);
    if (scheme != "http" && scheme != "https") return true;
    auto host = url_host(url);
    if (host && is_allowed_host(*host)) return true;
    (void)open_externally(url_href(url));
    return false;
}
