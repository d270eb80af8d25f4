#include "offline_return.h"

#include "boot.h"
#include "boot_state.h"
#include "local_origin.h"
#include "navigation.h"
#include "settings.h"
#include "url.h"

std::string offline_return_address(std::string_view failed) {
    auto url = parse_url(failed);
    if (!url || url_scheme(*url) != "https" ||
        !navigation_rule_allows(shell_navigation_hosts(), *url)) {
        return std::string(REMOTE_APP_URL);
    }
    return url_href(*url);
}

// Query escaping, with rules of its own beside the JSON and desktop-entry escapers: a serialised
// address holds no spaces or non-ASCII, and of the rest only these would change what the page's
// query parameter reads back.
std::string offline_page_url_to(std::string_view to) {
    std::string url = local_origin() + "/offline.html?to=";
    for (char c : to) {
        switch (c) {
            case '%':
                url += "%25";
                break;
            case '&':
                url += "%26";
                break;
            case '#':
                url += "%23";
                break;
            case '+':
                url += "%2B";
                break;
            default:
                url += c;
        }
    }
    return url;
}

// While the boot runs, its own fallback brings the offline page; a failure then is left to it.
void handle_failed_load(const WindowRef& webview, const LoadFailedNotice& notice) {
    if (webview.label != MAIN_LABEL || !BOOTED.load()) return;
    auto main = find_window(webview.app, MAIN_LABEL);
    if (!main) return;
    auto url = parse_url(offline_page_url_to(offline_return_address(notice.url)));
    if (url) (void)navigate_window(*main, *url);
}
