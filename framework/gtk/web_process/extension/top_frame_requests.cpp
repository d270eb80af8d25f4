#include "top_frame_requests.h"

#include <cstring>

#include "engine_address.h"
#include "navigation_rule.h"
#include "view_messages.h"
#include "web_process_protocol.h"

namespace {

bool same(const char* a, const char* b) {
    return a && b && std::strcmp(a, b) == 0;
}

// The engine marks a top-level document request with "Sec-Fetch-Dest: document" (an iframe's
// says "iframe"). Without the header, the page's address tells: it is the request's own on a
// first request, and the previous hop's on a redirect.
bool is_top_frame_document(WebKitWebPage* page, WebKitURIRequest* request,
                           WebKitURIResponse* redirected) {
    auto* headers = webkit_uri_request_get_http_headers(request);
    const char* dest = headers ? soup_message_headers_get_one(headers, "Sec-Fetch-Dest") : nullptr;
    if (dest) return std::strcmp(dest, "document") == 0;
    const char* page_uri = webkit_web_page_get_uri(page);
    if (redirected) return same(page_uri, webkit_uri_response_get_uri(redirected));
    return same(page_uri, webkit_uri_request_get_uri(request));
}

gboolean on_send_request(WebKitWebPage* page, WebKitURIRequest* request,
                         WebKitURIResponse* redirected, gpointer data) {
    if (!is_top_frame_document(page, request, redirected)) return FALSE;
    const char* uri = webkit_uri_request_get_uri(request);
    const auto& rule = *static_cast<const NavigationHosts*>(data);
    auto allows = [&rule](const Url& url) { return navigation_rule_allows(rule, url); };
    if (engine_address_allowed(uri, allows)) return FALSE;
    send_to_view(page, REFUSED_NAVIGATION_MESSAGE, g_variant_new_string(uri));
    if (redirected) return TRUE;
    webkit_uri_request_set_uri(request, REFUSED_NAVIGATION_URI);
    return FALSE;
}

}  // namespace

void decide_top_frame_requests(WebKitWebPage* page, const NavigationHosts& rule) {
    g_signal_connect(page, "send-request", G_CALLBACK(on_send_request),
                     const_cast<NavigationHosts*>(&rule));
}
