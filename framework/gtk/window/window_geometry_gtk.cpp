#include "window_geometry_gtk.h"

#include <utility>

#include "app_shared.h"
#include "window_queries_gtk.h"

namespace {

void deliver(WindowState& state, WindowNotice notice) {
    if (auto shared = state.runtime->app.lock()) deliver_window_notice(AppRef{shared}, notice);
}

// A move or resize comes as a burst of configure events (a window manager that maximizes
// may pass through several positions), and the frame's place is known only after it. So the
// geometry is read once the window system has been quiet for a moment; only changes become
// notices.
constexpr guint SETTLE_MS = 100;

gboolean report_settled_geometry(gpointer data) {
    auto& state = *static_cast<WindowState*>(data);
    state.pending_report = 0;
    PhysicalSize inner = inner_size_of(state.window);
    PhysicalPosition outer = frame_position_of(state.window);
    state.known_outer = outer;
    if (state.reported_outer != outer) {
        state.reported_outer = outer;
        deliver(state, WindowNotice{WindowNoticeKind::Moved, state.label, outer, {}});
    }
    if (state.reported_inner != inner) {
        state.reported_inner = inner;
        deliver(state, WindowNotice{WindowNoticeKind::Resized, state.label, {}, inner});
    }
    return G_SOURCE_REMOVE;
}

gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer data) {
    auto& state = *static_cast<WindowState*>(data);
    if (state.pending_report) g_source_remove(state.pending_report);
    state.pending_report = g_timeout_add(SETTLE_MS, report_settled_geometry, data);
    return FALSE;
}

// The user closes the window: report it, then let GTK destroy it.
gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    report_window(*static_cast<WindowState*>(data), WindowNoticeKind::CloseRequested);
    return FALSE;
}

// Only this file's handlers: the registry's own destroy handler shares the data pointer, and
// runs after this one (connect_window_signals) because it frees the state.
void on_destroy(GtkWidget* widget, gpointer data) {
    auto& state = *static_cast<WindowState*>(data);
    if (state.pending_report) g_source_remove(std::exchange(state.pending_report, 0));
    g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(on_configure), data);
    g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(on_delete), data);
}

}  // namespace

void connect_placement_signals(WindowState& state) {
    gpointer data = &state;
    g_signal_connect(state.window, "configure-event", G_CALLBACK(on_configure), data);
    g_signal_connect(state.window, "delete-event", G_CALLBACK(on_delete), data);
    g_signal_connect(state.window, "destroy", G_CALLBACK(on_destroy), data);
}

void report_window(WindowState& state, WindowNoticeKind kind) {
    deliver(state, WindowNotice{kind, state.label, {}, {}});
}
