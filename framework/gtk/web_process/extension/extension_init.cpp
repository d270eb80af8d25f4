// The web-process half of the runtime: WebKit loads this module into every web process of the
// program and calls the initializer below once, before the process's first page.
#include <webkit2/webkit-web-extension.h>

#include <algorithm>
#include <vector>

#include "command_channel.h"
#include "top_frame_requests.h"
#include "web_process_contract.h"

namespace {

using PolicedPages = std::vector<guint64>;

PolicedPages policed_pages(GVariant* data) {
    PolicedPages pages;
    if (!data || !g_variant_is_of_type(data, G_VARIANT_TYPE(POLICED_PAGES_TYPE))) return pages;
    gsize count = 0;
    const auto* ids =
        static_cast<const guint64*>(g_variant_get_fixed_array(data, &count, sizeof(guint64)));
    pages.assign(ids, ids + count);
    return pages;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer data) {
    const auto& pages = *static_cast<const PolicedPages*>(data);
    if (std::ranges::find(pages, webkit_web_page_get_id(page)) != pages.end()) {
        decide_top_frame_requests(page);
    }
}

void drop_pages(gpointer data, GClosure*) {
    delete static_cast<PolicedPages*>(data);
}

}  // namespace

// Called by WebKit on the web process's main thread. The user data is the UI's, described in
// web_process_contract.h; the extension object lives as long as the process.
extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant* data) {
    auto* pages = new PolicedPages(policed_pages(const_cast<GVariant*>(data)));
    g_signal_connect_data(extension, "page-created", G_CALLBACK(on_page_created), pages, drop_pages,
                          GConnectFlags(0));
    install_command_channel(extension);
}
