// Window queries and changes on GTK 3, in physical pixels: GTK speaks logical pixels, so every
// value is multiplied or divided by the window's (or the monitor's) scale factor here.
#include <algorithm>
#include <future>

#include "gtk_runtime.h"
#include "window_geometry_gtk.h"

namespace {

// X11 carries window sizes as 16-bit values; GTK and WebKit misbehave beyond that.
constexpr std::int64_t MAX_DEVICE_EXTENT = 32767;

// The label is quoted inside the message.
Error no_window(std::string_view label) {
    return Error{"no window labelled \"" + std::string(label) + "\""};
}

int scale_of(const WindowState& w) {
    // The floor of 1 keeps a zero from GTK out of every division by the scale.
    return std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(w.window)));
}

GdkWindowState gdk_state_of(const WindowState& w) {
    // An unrealized window has no GdkWindow, so its state reads as no flags set and every state
    // query on it answers false.
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.window));
    return gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);
}

// Logical pixels for a physical extent: at least 1, at most what X11 can carry.
int logical_extent(std::uint32_t physical, int scale) {
    // One physical pixel at scale 2 gives 0 and is raised to 1. At scale 2 the upper bound is
    // 32767 / 2 = 16383.
    auto logical = std::int64_t(physical) / scale;
    return int(std::clamp<std::int64_t>(logical, 1, MAX_DEVICE_EXTENT / scale));
}

Result<std::vector<MonitorBounds>> list_monitors() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return fail("no display");
    std::vector<MonitorBounds> found;
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        GdkMonitor* monitor = gdk_display_get_monitor(display, i);
        GdkRectangle area;
        gdk_monitor_get_geometry(monitor, &area);
        // Each monitor uses its own scale, so monitors with different scale factors are each
        // converted correctly.
        int scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
        found.push_back({{area.x * scale, area.y * scale},
                         {std::uint32_t(area.width * scale), std::uint32_t(area.height * scale)}});
    }
    return found;
}

// On the event-loop thread at once; from any other thread queued there and waited for.
template <class T>
Result<T> answer_on_loop(std::thread::id loop_thread, std::function<Result<T>()> run) {
    // On the loop thread the job runs directly. Queuing it and then waiting here would block the
    // very loop that has to run it.
    if (std::this_thread::get_id() == loop_thread) return run();
    // The promise is shared so the queued job keeps it alive. The caller blocks on the future
    // until the job calls set_value.
    auto done = std::make_shared<std::promise<Result<T>>>();
    auto answer = done->get_future();
    queue_on_loop([run = std::move(run), done] { done->set_value(run()); });
    return answer.get();
}

}  // namespace

template <class T>
Result<T> GtkRuntime::query_window(std::string_view label,
                                   std::function<Result<T>(WindowState&)> query) {
    // The query runs on the loop thread against the window found there. A label with no open
    // window gives the no_window error.
    return answer_on_loop<T>(loop_thread, [this, label = std::string(label), query]() -> Result<T> {
        if (auto* state = find_on_loop(label)) return query(*state);
        return std::unexpected(no_window(label));
    });
}

Result<PhysicalSize> GtkRuntime::inner_size(std::string_view label) {
    return query_window<PhysicalSize>(
        label, [](WindowState& w) -> Result<PhysicalSize> { return inner_size_of(w); });
}

Result<PhysicalPosition> GtkRuntime::outer_position(std::string_view label) {
    return query_window<PhysicalPosition>(label, [](WindowState& w) -> Result<PhysicalPosition> {
        // A mapped window answers with its frame's position. An unmapped one falls back to the
        // last recorded position, then to GTK's own position multiplied by the scale.
        if (gtk_widget_get_mapped(GTK_WIDGET(w.window))) return frame_position_of(w);
        if (w.known_outer) return *w.known_outer;
        int x = 0, y = 0;
        gtk_window_get_position(w.window, &x, &y);
        return PhysicalPosition{x * scale_of(w), y * scale_of(w)};
    });
}

Result<bool> GtkRuntime::is_maximized(std::string_view label) {
    return query_window<bool>(label, [](WindowState& w) -> Result<bool> {
        // Maximized is read from GTK's own flag here, while minimized and fullscreen are read from
        // the GDK window state.
        return gtk_window_is_maximized(w.window) != FALSE;
    });
}

Result<bool> GtkRuntime::is_minimized(std::string_view label) {
    return query_window<bool>(label, [](WindowState& w) -> Result<bool> {
        return (gdk_state_of(w) & GDK_WINDOW_STATE_ICONIFIED) != 0;
    });
}

Result<bool> GtkRuntime::is_visible(std::string_view label) {
    return query_window<bool>(label, [](WindowState& w) -> Result<bool> {
        return gtk_widget_get_visible(GTK_WIDGET(w.window)) != FALSE;
    });
}

Result<bool> GtkRuntime::is_decorated(std::string_view label) {
    return query_window<bool>(label, [](WindowState& w) -> Result<bool> {
        return gtk_window_get_decorated(w.window) != FALSE;
    });
}

Result<bool> GtkRuntime::is_fullscreen(std::string_view label) {
    return query_window<bool>(label, [](WindowState& w) -> Result<bool> {
        return (gdk_state_of(w) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    });
}

Result<std::vector<MonitorBounds>> GtkRuntime::monitors() {
    // Monitors are also listed on the loop thread, so GDK is called only there.
    return answer_on_loop<std::vector<MonitorBounds>>(loop_thread, list_monitors);
}

Result<> GtkRuntime::set_outer_position(std::string_view label, PhysicalPosition position) {
    return on_window(label, [position](WindowState& w) {
        int scale = scale_of(w);
        // Division truncates: (3001, 801) at scale 2 moves the window to logical (1500, 400).
        // known_outer keeps the physical value exactly as given.
        gtk_window_move(w.window, position.x / scale, position.y / scale);
        w.known_outer = position;
    });
}

Result<> GtkRuntime::set_inner_size(std::string_view label, PhysicalSize size) {
    return on_window(label, [size](WindowState& w) {
        int scale = scale_of(w);
        // Each extent is clamped to between 1 and 32767 / scale logical pixels before the resize.
        gtk_window_resize(w.window, logical_extent(size.width, scale),
                          logical_extent(size.height, scale));
    });
}

Result<> GtkRuntime::maximize(std::string_view label) {
    return on_window(label, [](WindowState& w) { gtk_window_maximize(w.window); });
}

Result<> GtkRuntime::set_decorations(std::string_view label, Decorations decorations) {
    return on_window(label, [decorations](WindowState& w) {
        gtk_window_set_decorated(w.window, decorations == Decorations::Yes);
    });
}

Result<> GtkRuntime::set_fullscreen(std::string_view label, Fullscreen fullscreen) {
    return on_window(label, [fullscreen](WindowState& w) {
        // Fullscreen::Yes enters fullscreen, and any other value leaves it; the window manager
        // carries out either request in its own time.
        if (fullscreen == Fullscreen::Yes) {
            gtk_window_fullscreen(w.window);
        } else {
            gtk_window_unfullscreen(w.window);
        }
    });
}
