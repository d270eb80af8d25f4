// The web-process half of the runtime: WebKit loads this module into every web process of the
// program and calls the initializer below once, before the process's first page.
#include <webkit2/webkit-web-extension.h>

#include <algorithm>
#include <string>
#include <vector>

#include "command_channel.h"
#include "top_frame_requests.h"
#include "web_process_protocol.h"

namespace {

// What the UI told this process at its start; it lives as long as the process.
struct WebProcessStart {
    std::vector<guint64> policed_pages;
    NavigationHosts rule;
};

std::vector<std::string> strings(GVariant* array) {
    std::vector<std::string> items;
    gsize count = 0;
    const gchar** texts = g_variant_get_strv(array, &count);
    items.assign(texts, texts + count);
    g_free(texts);
    return items;
}

// No data, or data of another shape, polices no page.
WebProcessStart start_of(GVariant* data) {
    WebProcessStart start;
    if (!data || !g_variant_is_of_type(data, G_VARIANT_TYPE(WEB_PROCESS_START_TYPE))) return start;
    GVariant* pages = g_variant_get_child_value(data, 0);
    gsize count = 0;
    const auto* ids =
        static_cast<const guint64*>(g_variant_get_fixed_array(pages, &count, sizeof(guint64)));
    start.policed_pages.assign(ids, ids + count);
    g_variant_unref(pages);
    GVariant* parts[3] = {g_variant_get_child_value(data, 1), g_variant_get_child_value(data, 2),
                          g_variant_get_child_value(data, 3)};
    start.rule.domain = g_variant_get_string(parts[0], nullptr);
    start.rule.hosts = strings(parts[1]);
    start.rule.suffixes = strings(parts[2]);
    for (auto* part : parts) g_variant_unref(part);
    return start;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer data) {
    const auto& start = *static_cast<const WebProcessStart*>(data);
    if (std::ranges::find(start.policed_pages, webkit_web_page_get_id(page)) !=
        start.policed_pages.end()) {
        decide_top_frame_requests(page, start.rule);
    }
}

void drop_start(gpointer data, GClosure*) {
    delete static_cast<WebProcessStart*>(data);
}

}  // namespace

// Called by WebKit on the web process's main thread. The user data is the UI's, described in
// web_process_protocol.h; the extension object lives as long as the process.
extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant* data) {
    auto* start = new WebProcessStart(start_of(const_cast<GVariant*>(data)));
    g_signal_connect_data(extension, "page-created", G_CALLBACK(on_page_created), start, drop_start,
                          GConnectFlags(0));
    install_command_channel(extension);
}
