// The window changes of window_operations.h on GTK 3 (the queries are window_queries_gtk.h's),
// and the display's monitors. GTK speaks logical pixels, so every value is divided or multiplied
// by the window's (or the monitor's) scale factor here.
#pragma once

#include <vector>

#include "app.h"
#include "native_window_gtk.h"

// Event-loop thread: the change, applied to the window now.
void apply_window_change(NativeWindow& w, const WindowChange& change);

// Event-loop thread: every monitor of the default display, or an error without one.
Result<std::vector<MonitorBounds>> list_monitors();
