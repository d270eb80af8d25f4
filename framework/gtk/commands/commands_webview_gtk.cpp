/*
 * Registers the web-view commands. The web-view list is derived from the window labels, since each
 * window holds one web view of the same label. The calling web view's position and size come from
 * its widget allocation, scaled to physical pixels.
 */
#include <algorithm>

#include "app_shared.h"
#include "commands_gtk.h"
#include "window_queries_gtk.h"

namespace {

using json = nlohmann::json;

// Each window holds one web view, labelled like its window, filling its client area.
GtkAllocation allocation_of(NativeWindow& w) {
    GtkAllocation area{};
    // The allocation is in logical pixels, relative to the window.
    gtk_widget_get_allocation(GTK_WIDGET(w.web_view), &area);
    return area;
}

}  // namespace

void add_webview_commands(CommandTable& c) {
    c["webview.get-all-webviews"] = [](const CommandRequest& r) -> Result<json> {
        json list = json::array();
        for (const auto& label : window_labels(r.app)) {
            list.push_back({{"label", label}, {"windowLabel", label}});
        }
        return list;
    };
    c["webview.webview-position"] = on_calling_window([](NativeWindow& w) -> Result<json> {
        auto area = allocation_of(w);
        int scale = scale_of(GTK_WIDGET(w.web_view));
        return json{{"x", area.x * scale}, {"y", area.y * scale}};
    });
    c["webview.webview-size"] = on_calling_window([](NativeWindow& w) -> Result<json> {
        auto area = allocation_of(w);
        // A negative width or height is clamped to 0 before scaling; at scale 2, an allocation of
        // 800 x 600 answers 1600 x 1200.
        int scale = scale_of(GTK_WIDGET(w.web_view));
        return json{{"width", std::max(0, area.width) * scale},
                    {"height", std::max(0, area.height) * scale}};
    });
}
