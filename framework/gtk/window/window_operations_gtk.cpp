/*
 * Applies a WindowChange to one window. apply_window_change visits the change's operation variant
 * and calls the apply overload for its type. Each overload turns physical values into GTK calls on
 * the window or its web view. list_monitors reports the default display's monitors in physical
 * pixels.
 */
#include "window_operations_gtk.h"

#include <algorithm>

#include "window_content_gtk.h"
#include "window_geometry_gtk.h"
#include "window_queries_gtk.h"

namespace {

// X11 carries window sizes as 16-bit values; GTK and WebKit misbehave beyond that.
constexpr std::int64_t MAX_DEVICE_EXTENT = 32767;

// Logical pixels for a physical extent: at least 1, at most what X11 can carry.
int logical_extent(std::uint32_t physical, int scale) {
    // Integer division truncates: 3001 physical pixels at scale 2 give 1500. The upper bound is
    // divided too, so no extent passes 16383 at scale 2. A 1-pixel extent at scale 2 gives 0 and
    // is raised to 1.
    auto logical = std::int64_t(physical) / scale;
    return int(std::clamp<std::int64_t>(logical, 1, MAX_DEVICE_EXTENT / scale));
}

void apply(NativeWindow& w, const EvalScript& c) {
    // No callback is passed, so neither the script's result nor its errors are collected. The
    // length is given explicitly rather than left to a terminator.
    webkit_web_view_evaluate_javascript(w.web_view, c.script.c_str(), gssize(c.script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
}
void apply(NativeWindow& w, const ShowWindow&) {
    gtk_widget_show(GTK_WIDGET(w.window));
}
void apply(NativeWindow& w, const FocusWindow&) {
    gtk_window_present(w.window);
}
void apply(NativeWindow& w, const CloseWindow&) {
    // Destroying a window emits no delete-event, so the close notice is sent here first. The
    // destroy then runs on_destroy, which ends by freeing the state that w belongs to, so w must
    // not be touched after it.
    report_window(w, WindowNoticeKind::CloseRequested);
    gtk_widget_destroy(GTK_WIDGET(w.window));
}
void apply(NativeWindow& w, const HideWindow&) {
    gtk_widget_hide(GTK_WIDGET(w.window));
}
void apply(NativeWindow& w, const NavigateWindow& c) {
    webkit_web_view_load_uri(w.web_view, url_href(c.url).c_str());
}
void apply(NativeWindow& w, const SetOuterPosition& c) {
    int scale = scale_of(GTK_WIDGET(w.window));
    gtk_window_move(w.window, c.position.x / scale, c.position.y / scale);
    // The physical position is recorded because GTK's position for a hidden window is stale;
    // queries on an unmapped window answer with this value.
    w.known_outer = c.position;
}
void apply(NativeWindow& w, const SetInnerSize& c) {
    int scale = scale_of(GTK_WIDGET(w.window));
    gtk_window_resize(w.window, logical_extent(c.size.width, scale),
                      logical_extent(c.size.height, scale) + menu_bar_height(w.window));
}
void apply(NativeWindow& w, const MaximizeWindow&) {
    gtk_window_maximize(w.window);
}
void apply(NativeWindow& w, const SetDecorations& c) {
    gtk_window_set_decorated(w.window, c.decorations == Decorations::Yes);
}
void apply(NativeWindow& w, const SetFullscreen& c) {
    if (c.fullscreen == Fullscreen::Yes) {
        gtk_window_fullscreen(w.window);
    } else {
        gtk_window_unfullscreen(w.window);
    }
}

}  // namespace

void apply_window_change(NativeWindow& w, const WindowChange& change) {
    // A new operation type without a matching apply overload fails to compile here.
    std::visit([&w](const auto& c) { apply(w, c); }, change.operation);
}

Result<std::vector<MonitorBounds>> list_monitors() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return fail("no display");
    std::vector<MonitorBounds> found;
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        GdkMonitor* monitor = gdk_display_get_monitor(display, i);
        GdkRectangle area;
        gdk_monitor_get_geometry(monitor, &area);
        // Monitor geometry comes in logical pixels. At scale 2, a monitor at x 1920 with width
        // 1280 is reported at x 3840 with width 2560.
        int scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
        found.push_back({{area.x * scale, area.y * scale},
                         {std::uint32_t(area.width * scale), std::uint32_t(area.height * scale)}});
    }
    return found;
}
