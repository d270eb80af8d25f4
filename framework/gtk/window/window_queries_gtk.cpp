/*
 * Answers window queries in physical pixels. answer_window_query wraps the window and its last
 * known outer position in Asked, then visits the query variant to reach the matching answer
 * overload. The exported helpers read GTK's logical sizes and positions and multiply them by the
 * window's scale. has_state reads the GdkWindow's flags and treats an unrealized window as having
 * none.
 */
#include "window_queries_gtk.h"

#include <algorithm>

#include "window_content_gtk.h"

namespace {

// Bundles what any answer overload may need, so all overloads share one signature and std::visit
// can choose by query type alone.
struct Asked {
    GtkWindow* window;
    std::optional<PhysicalPosition> known_outer;
};

WindowAnswer answer(const Asked& a, const InnerSize&) {
    return inner_size_of(a.window);
}
WindowAnswer answer(const Asked& a, const OuterPosition&) {
    // A mapped window uses its frame. Otherwise the last known outer position wins, and GTK's own
    // position is the last resort.
    if (gtk_widget_get_mapped(GTK_WIDGET(a.window))) return frame_position_of(a.window);
    if (a.known_outer) return *a.known_outer;
    int x = 0, y = 0;
    gtk_window_get_position(a.window, &x, &y);
    int scale = scale_of(GTK_WIDGET(a.window));
    return PhysicalPosition{x * scale, y * scale};
}
WindowAnswer answer(const Asked& a, const IsMaximized&) {
    return has_state(a.window, GDK_WINDOW_STATE_MAXIMIZED);
}
WindowAnswer answer(const Asked& a, const IsMinimized&) {
    return has_state(a.window, GDK_WINDOW_STATE_ICONIFIED);
}
WindowAnswer answer(const Asked& a, const IsVisible&) {
    return gtk_widget_get_visible(GTK_WIDGET(a.window)) != FALSE;
}
WindowAnswer answer(const Asked& a, const IsDecorated&) {
    return gtk_window_get_decorated(a.window) != FALSE;
}
WindowAnswer answer(const Asked& a, const IsFullscreen&) {
    return has_state(a.window, GDK_WINDOW_STATE_FULLSCREEN);
}

PhysicalSize physical_size(int width, int height, int scale) {
    // Negative values become 0 before scaling; 400 by 300 at scale 2 gives 800 by 600.
    return {std::uint32_t(std::max(0, width) * scale), std::uint32_t(std::max(0, height) * scale)};
}

}  // namespace

int scale_of(GtkWidget* widget) {
    return std::max(1, gtk_widget_get_scale_factor(widget));
}

PhysicalSize inner_size_of(GtkWindow* window) {
    int width = 0, height = 0;
    gtk_window_get_size(window, &width, &height);
    // The menu bar is taken off the height first. An 800 by 624 window with a 24-pixel menu bar at
    // scale 2 gives 1600 by 1200.
    return physical_size(width, height - menu_bar_height(window), scale_of(GTK_WIDGET(window)));
}

PhysicalPosition frame_position_of(GtkWindow* window) {
    GdkRectangle frame{};
    // Without a GdkWindow the frame stays zeroed, so the position is (0, 0).
    if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window))) {
        gdk_window_get_frame_extents(gdk, &frame);
    }
    int scale = scale_of(GTK_WIDGET(window));
    return {frame.x * scale, frame.y * scale};
}

PhysicalPosition inner_position_of(GtkWindow* window) {
    int x = 0, y = 0;
    if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window))) {
        // The origin is the client area's top-left corner on the screen, which excludes the frame
        // that frame_position_of measures.
        gdk_window_get_origin(gdk, &x, &y);
    }
    int scale = scale_of(GTK_WIDGET(window));
    return {x * scale, y * scale};
}

PhysicalSize outer_size_of(GtkWindow* window) {
    GdkRectangle frame{};
    if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window))) {
        // Frame extents include the window manager's decorations. Before realization only GTK's
        // own window size is available.
        gdk_window_get_frame_extents(gdk, &frame);
    } else {
        gtk_window_get_size(window, &frame.width, &frame.height);
    }
    return physical_size(frame.width, frame.height, scale_of(GTK_WIDGET(window)));
}

bool has_state(GtkWindow* window, GdkWindowState state) {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    // Without a GdkWindow the answer is false for every state.
    return gdk && (gdk_window_get_state(gdk) & state) != 0;
}

WindowAnswer answer_window_query(GtkWindow* window, std::optional<PhysicalPosition> known_outer,
                                 const WindowQuery& query) {
    Asked asked{window, known_outer};
    return std::visit([&asked](const auto& q) { return answer(asked, q); }, query);
}
