#include "navigation.h"

#include "external_opener.h"
#include "navigation_rule.h"

bool allow_navigation(const Url& url) {
    if (navigation_rule_allows(url)) return true;
    (void)open_externally(url_href(url));
    return false;
}
