/*
 * Serves the local page scheme inside WebKit. Each request is checked for the local host and
 * matched to the window whose web view sent it. It is answered from serve_local_page with that
 * page's status, type, headers and body, or refused. register_local_pages ties the handler to the
 * web context with a heap-held weak reference to the application, which drop_app deletes when the
 * context releases the scheme.
 */
#include "local_pages_gtk.h"

#include <libsoup/soup.h>

#include <string>

#include "app_context.h"
#include "app_shared.h"
#include "gobject_ptr.h"
#include "local_origin.h"
#include "local_page_protocol.h"
#include "url.h"
#include "window_lookup_gtk.h"

namespace {

// Every refusal is reported as not-found, whatever the reason; the text is only the error's
// message.
void refuse(WebKitURISchemeRequest* request, const char* reason) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, reason);
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

void respond(WebKitURISchemeRequest* request, const LocalPageResponse& page) {
    // g_bytes_new copies the body, so the page may go away once this returns; the stream keeps its
    // own reference, which is why the bytes are released at once.
    GBytes* body = g_bytes_new(page.body.data(), page.body.size());
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(body));
    g_bytes_unref(body);
    GObjectPtr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), gint64(page.body.size())));
    webkit_uri_scheme_response_set_status(response.get(), guint(page.status), nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), page.mime.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : page.headers) {
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void answer(const std::weak_ptr<AppShared>& app, WebKitURISchemeRequest* request) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    auto url = parse_url(uri);
    // An unparsable address or another host is refused before the application is touched.
    if (!url || url->host != local_page_host()) return refuse(request, "not a local page address");
    // The application may be gone while the context still serves; then no window is found and the
    // request is refused.
    auto shared = app.lock();
    auto* window =
        shared ? window_of_web_view(AppRef{shared}, webkit_uri_scheme_request_get_web_view(request))
               : nullptr;
    if (!window) return refuse(request, "no window for this request");
    respond(request, serve_local_page(window->origin, uri, *shared->context));
}

// The scheme's data is the application, held weakly and dropped with the web context.
void on_local_page_request(WebKitURISchemeRequest* request, gpointer data) {
    answer(*static_cast<const std::weak_ptr<AppShared>*>(data), request);
}

void drop_app(gpointer data) {
    delete static_cast<std::weak_ptr<AppShared>*>(data);
}

}  // namespace

void register_local_pages(WebKitWebContext* context, const AppRef& app) {
    std::string scheme(LOCAL_PAGE_SCHEME);
    // WebKit owns the weak reference from here and hands it back to drop_app when it drops the
    // scheme.
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_local_page_request,
                                           new std::weak_ptr<AppShared>(app.shared), drop_app);
    auto* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}
