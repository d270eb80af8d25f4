#include "local_pages_gtk.h"

#include <libsoup/soup.h>

#include <string>

#include "app_context.h"
#include "app_shared.h"
#include "local_origin.h"
#include "local_page_protocol.h"
#include "url.h"

namespace {

void refuse(WebKitURISchemeRequest* request, const char* reason) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, reason);
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

void respond(WebKitURISchemeRequest* request, const LocalPageResponse& page) {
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

void answer(GtkRuntime& runtime, WebKitURISchemeRequest* request) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    auto url = parse_url(uri);
    if (!url || url->host != local_page_host()) return refuse(request, "not a local page address");
    auto* window = runtime.window_for_web_view(webkit_uri_scheme_request_get_web_view(request));
    auto shared = runtime.app.lock();
    if (!window || !shared) return refuse(request, "no window for this request");
    respond(request, serve_local_page(window->origin, uri, *shared->context));
}

void on_local_page_request(WebKitURISchemeRequest* request, gpointer data) {
    answer(*static_cast<GtkRuntime*>(data), request);
}

}  // namespace

void register_local_pages(GtkRuntime& runtime) {
    std::string scheme(LOCAL_PAGE_SCHEME);
    auto* context = runtime.web_context.get();
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_local_page_request, &runtime,
                                           nullptr);
    auto* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}
