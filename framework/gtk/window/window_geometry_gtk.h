// The window-system signals that report a window's geometry, and its other notices.
#pragma once

#include "gtk_runtime.h"

// Event-loop thread, once per window. Reports moves, resizes and close requests as window
// notices to the application; the window's destruction disconnects them.
void connect_placement_signals(WindowState& state);

// Event-loop thread: the notice that a window was created, or that closing it was requested.
void report_window(WindowState& state, WindowNoticeKind kind);
