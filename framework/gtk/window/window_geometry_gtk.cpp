#include "window_geometry_gtk.h"

#include <utility>

#include "app_shared.h"
#include "window_queries_gtk.h"

namespace {

void deliver(NativeWindow& w, WindowNotice notice) {
    if (auto shared = w.app.lock()) deliver_window_notice(AppRef{shared}, notice);
}

// A move or resize comes as a burst of configure events (a window manager that maximizes
// may pass through several positions), and the frame's place is known only after it. So the
// geometry is read once the window system has been quiet for a moment; only changes become
// notices.
constexpr guint SETTLE_MS = 100;

gboolean report_settled_geometry(gpointer data) {
    auto& w = *static_cast<NativeWindow*>(data);
    w.pending_report = 0;
    PhysicalSize inner = inner_size_of(w.window);
    PhysicalPosition outer = frame_position_of(w.window);
    w.known_outer = outer;
    if (w.reported_outer != outer) {
        w.reported_outer = outer;
        deliver(w, WindowNotice{WindowNoticeKind::Moved, w.label, outer, {}});
    }
    if (w.reported_inner != inner) {
        w.reported_inner = inner;
        deliver(w, WindowNotice{WindowNoticeKind::Resized, w.label, {}, inner});
    }
    return G_SOURCE_REMOVE;
}

}  // namespace

void handle_configure(NativeWindow& w) {
    if (w.pending_report) g_source_remove(w.pending_report);
    w.pending_report = g_timeout_add(SETTLE_MS, report_settled_geometry, &w);
}

void handle_delete(NativeWindow& w) {
    report_window(w, WindowNoticeKind::CloseRequested);
}

void handle_window_destroyed(NativeWindow& w) {
    if (w.pending_report) g_source_remove(std::exchange(w.pending_report, 0));
}

void report_window(NativeWindow& w, WindowNoticeKind kind) {
    deliver(w, WindowNotice{kind, w.label, {}, {}});
}
