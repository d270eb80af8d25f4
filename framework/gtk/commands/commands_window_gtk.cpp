/*
 * Registers the commands that read the calling window: positions, sizes, scale, title, theme,
 * monitors, cursor and state flags, plus a maximize toggle. Handlers go through on_calling_window,
 * which looks the window up by the request's receiver label and fails when it has closed, then
 * hands the NativeWindow to a reader. Queries shared with native code go through asking, which
 * turns the variant from answer_window_query into JSON via the answer_json overloads. GDK gives
 * monitor geometry and pointer position in logical pixels, and these are multiplied by a scale
 * factor so pages receive physical pixels.
 */
#include <algorithm>
#include <variant>

#include "command_args.h"
#include "commands_gtk.h"
#include "window_lookup_gtk.h"
#include "window_queries_gtk.h"

namespace {

using json = nlohmann::json;

json position_json(int x, int y) {
    return {{"x", x}, {"y", y}};
}

json size_json(int width, int height) {
    // Negative sizes are clamped to 0, so a page never receives a negative width or height.
    return {{"width", std::max(0, width)}, {"height", std::max(0, height)}};
}

json answer_json(bool flag) {
    return flag;
}
json answer_json(PhysicalPosition p) {
    return position_json(p.x, p.y);
}
json answer_json(PhysicalSize s) {
    return size_json(int(s.width), int(s.height));
}

// A page's query that native code may ask too: the one answer both get.
CommandHandler asking(WindowQuery query) {
    return on_calling_window([query](NativeWindow& w) -> Result<json> {
        auto answer = answer_window_query(w.window, w.known_outer, query);
        // std::visit picks the answer_json overload that matches the alternative the query
        // returned: a bool, a position or a size.
        return std::visit([](auto value) { return answer_json(value); }, answer);
    });
}

json monitor_json(GdkMonitor* monitor) {
    if (!monitor) return nullptr;
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    // A scale below 1 is taken as 1 so coordinates are never zeroed. A monitor at 1920,0 of 1280 x
    // 800 at scale 2 reports position 3840,0 and size 2560 x 1600.
    int scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
    const char* model = gdk_monitor_get_model(monitor);
    // A monitor without a model name answers null rather than an empty string.
    return {{"name", model ? json(model) : json(nullptr)},
            {"position", position_json(area.x * scale, area.y * scale)},
            {"size", size_json(area.width * scale, area.height * scale)},
            {"scaleFactor", scale}};
}

GdkDisplay* display_of(NativeWindow& w) {
    return gtk_widget_get_display(GTK_WIDGET(w.window));
}

// Xvfb and some window systems name no primary monitor; the first one stands in.
GdkMonitor* primary_monitor(GdkDisplay* display) {
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    // When the display has no monitor at all, index 0 gives null as well, and monitor_json answers
    // null.
    return primary ? primary : gdk_display_get_monitor(display, 0);
}

json all_monitors(NativeWindow& w) {
    json list = json::array();
    GdkDisplay* display = display_of(w);
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        list.push_back(monitor_json(gdk_display_get_monitor(display, i)));
    }
    return list;
}

json cursor_position(NativeWindow& w) {
    int x = 0, y = 0;
    GdkSeat* seat = gdk_display_get_default_seat(display_of(w));
    // With no seat or no pointer, the position stays 0,0.
    if (GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr) {
        gdk_device_get_position(pointer, nullptr, &x, &y);
    }
    // The window's scale, not the monitor's, converts the logical pointer position to physical
    // pixels.
    int scale = scale_of(GTK_WIDGET(w.window));
    return position_json(x * scale, y * scale);
}

json theme(NativeWindow& w) {
    gboolean dark = FALSE;
    g_autofree char* name = nullptr;
    g_object_get(gtk_widget_get_settings(GTK_WIDGET(w.window)), "gtk-application-prefer-dark-theme",
                 &dark, "gtk-theme-name", &name, nullptr);
    // A theme whose name ends in "-dark" counts as dark even when prefer-dark is off. g_object_get
    // hands back a copy of the name, which g_autofree releases.
    bool dark_name = name && std::string_view(name).ends_with("-dark");
    return dark || dark_name ? "dark" : "light";
}

Result<json> monitor_from_point(const CommandRequest& request) {
    auto window = calling_window(request);
    if (!window) return std::unexpected(window.error());
    auto x = number_arg(request.args, "x");
    auto y = number_arg(request.args, "y");
    if (!x || !y) return std::unexpected(x ? y.error() : x.error());
    // The point arrives in physical pixels and is divided by the calling window's scale to compare
    // with GDK's logical geometry. For example, x 3000 at scale 2 becomes 1500, which falls inside
    // a monitor spanning 1280 to 2560.
    int scale = scale_of(GTK_WIDGET((*window)->window));
    GdkDisplay* display = display_of(**window);
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        GdkMonitor* monitor = gdk_display_get_monitor(display, i);
        GdkRectangle area{};
        gdk_monitor_get_geometry(monitor, &area);
        double px = *x / scale, py = *y / scale;
        // Left and top edges are inclusive and right and bottom edges exclusive, so a point on a
        // shared border belongs to one monitor. A point on no monitor answers null.
        if (px >= area.x && px < area.x + area.width && py >= area.y && py < area.y + area.height) {
            return monitor_json(monitor);
        }
    }
    return json(nullptr);
}

json toggle_maximize(NativeWindow& w) {
    // A maximized window is always unmaximized. A window that is not maximized is maximized only
    // when it is resizable, matching is-maximizable below.
    if (has_state(w.window, GDK_WINDOW_STATE_MAXIMIZED)) {
        gtk_window_unmaximize(w.window);
    } else if (gtk_window_get_resizable(w.window)) {
        gtk_window_maximize(w.window);
    }
    return nullptr;
}

void add_state_queries(CommandTable& c) {
    c["window.is-fullscreen"] = asking(IsFullscreen{});
    c["window.is-minimized"] = asking(IsMinimized{});
    c["window.is-maximized"] = asking(IsMaximized{});
    c["window.is-decorated"] = asking(IsDecorated{});
    c["window.is-visible"] = asking(IsVisible{});
    // Always-on-top is read from the GDK window state, not through a shared query.
    c["window.is-always-on-top"] = on_calling_window([](NativeWindow& w) -> Result<json> {
        return has_state(w.window, GDK_WINDOW_STATE_ABOVE);
    });
    // Wraps a plain bool reader as a handler; the function pointer is captured by value.
    auto read = [](bool (*fn)(NativeWindow&)) {
        return on_calling_window([fn](NativeWindow& w) -> Result<json> { return fn(w); });
    };
    c["window.is-focused"] =
        read([](NativeWindow& w) -> bool { return gtk_window_is_active(w.window); });
    c["window.is-resizable"] =
        read([](NativeWindow& w) -> bool { return gtk_window_get_resizable(w.window); });
    // GTK maximizes only what may be resized, and minimizes every ordinary window.
    c["window.is-maximizable"] =
        read([](NativeWindow& w) -> bool { return gtk_window_get_resizable(w.window); });
    // Always true, per the rule above.
    c["window.is-minimizable"] = read([](NativeWindow&) { return true; });
    c["window.is-closable"] =
        read([](NativeWindow& w) -> bool { return gtk_window_get_deletable(w.window); });
    c["window.is-enabled"] = read(
        [](NativeWindow& w) -> bool { return gtk_widget_get_sensitive(GTK_WIDGET(w.window)); });
}

}  // namespace

Result<NativeWindow*> calling_window(const CommandRequest& request) {
    // Windows are looked up by label on every call, so a window that closed after the page sent
    // its call yields an error here.
    NativeWindow* window = open_window(request.app, request.receiver.window);
    if (!window) return fail("the calling window has closed");
    return window;
}

CommandHandler on_calling_window(std::function<Result<json>(NativeWindow&)> read) {
    // The reader is moved into the handler and runs only when the calling window is still open.
    return [read = std::move(read)](const CommandRequest& request) -> Result<json> {
        auto window = calling_window(request);
        if (!window) return std::unexpected(window.error());
        return read(**window);
    };
}

void add_window_commands(CommandTable& c) {
    c["window.get-all-windows"] = [](const CommandRequest& r) -> Result<json> {
        // Answers the labels themselves, as a JSON array of strings.
        return json(window_labels(r.app));
    };
    auto read = [](json (*fn)(NativeWindow&)) {
        return on_calling_window([fn](NativeWindow& w) -> Result<json> { return fn(w); });
    };
    c["window.scale-factor"] =
        read([](NativeWindow& w) -> json { return scale_of(GTK_WIDGET(w.window)); });
    // Inner position and outer size are read directly, while outer position and inner size go
    // through queries that native code shares.
    c["window.inner-position"] =
        read([](NativeWindow& w) { return answer_json(inner_position_of(w.window)); });
    c["window.outer-position"] = asking(OuterPosition{});
    c["window.inner-size"] = asking(InnerSize{});
    c["window.outer-size"] =
        read([](NativeWindow& w) { return answer_json(outer_size_of(w.window)); });
    c["window.title"] = read([](NativeWindow& w) -> json {
        const char* title = gtk_window_get_title(w.window);
        // A window without a title answers an empty string.
        return title ? title : "";
    });
    c["window.theme"] = read(theme);
    c["window.current-monitor"] = read([](NativeWindow& w) {
        // Before the window is realized it has no GdkWindow, so the primary monitor stands in for
        // the current one.
        GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.window));
        return monitor_json(gdk ? gdk_display_get_monitor_at_window(display_of(w), gdk)
                                : primary_monitor(display_of(w)));
    });
    c["window.primary-monitor"] =
        read([](NativeWindow& w) { return monitor_json(primary_monitor(display_of(w))); });
    c["window.available-monitors"] = read(all_monitors);
    c["window.monitor-from-point"] = monitor_from_point;
    c["window.cursor-position"] = read(cursor_position);
    c["window.internal-toggle-maximize"] = read(toggle_maximize);
    add_state_queries(c);
}
