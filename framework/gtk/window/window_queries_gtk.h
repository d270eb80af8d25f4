// A window's state now, asked of GTK and given in physical pixels: the one set of window
// queries, for native code (the queries of window_operations.h) and for pages (the window
// commands) alike. GTK speaks logical pixels, so each value is multiplied by the scale factor.
#pragma once

#include <gtk/gtk.h>

#include <optional>

#include "window_operations.h"

// The scale factor of the widget's window, at least 1.
int scale_of(GtkWidget* widget);

// The inner (client-area) size: the web view's part of the window, without its menu bar.
PhysicalSize inner_size_of(GtkWindow* window);
// Mapped windows only. The outer position: the window manager's frame, not the client area
// that configure events give.
PhysicalPosition frame_position_of(GtkWindow* window);
// The client area's position on the screen.
PhysicalPosition inner_position_of(GtkWindow* window);
// The frame's size, or the window's own size while it has no frame.
PhysicalSize outer_size_of(GtkWindow* window);
// Whether the window system has put the window in the state (one GDK_WINDOW_STATE_ flag).
bool has_state(GtkWindow* window, GdkWindowState state);

// Event-loop thread: the answer to the query. A hidden window's position from GTK is stale, so
// the outer position of one is known_outer, the last one it was moved to or reported at, when
// there is one.
WindowAnswer answer_window_query(GtkWindow* window, std::optional<PhysicalPosition> known_outer,
                                 const WindowQuery& query);
