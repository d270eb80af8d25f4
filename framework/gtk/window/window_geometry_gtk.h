// A window's geometry in physical pixels, and the window-system signals that report it.
#pragma once

#include "gtk_runtime.h"

// Event-loop thread. The inner (client-area) size: GTK's size times the scale factor.
PhysicalSize inner_size_of(const WindowState& w);
// Event-loop thread, mapped windows only. The outer position: the window manager's frame,
// not the client area that configure events give.
PhysicalPosition frame_position_of(const WindowState& w);

// Event-loop thread, once per window. Reports moves, resizes and close requests as window
// notices to the application; the window's destruction disconnects them.
void connect_placement_signals(WindowState& state);

// Event-loop thread: the notice that a window was created, or that closing it was requested.
void report_window(WindowState& state, WindowNoticeKind kind);
