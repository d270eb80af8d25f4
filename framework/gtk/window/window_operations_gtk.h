// The window operations of window_operations.h on GTK 3. GTK speaks logical pixels, so every
// value is multiplied or divided by the window's (or the monitor's) scale factor here.
#pragma once

#include <vector>

#include "gtk_runtime.h"

// Event-loop thread: the change, applied to the window now.
void apply_window_change(WindowState& w, const WindowChange& change);

// Event-loop thread: the window's state now.
WindowAnswer answer_window_query(WindowState& w, const WindowQuery& query);

// Event-loop thread: every monitor of the default display, or an error without one.
Result<std::vector<MonitorBounds>> list_monitors();
