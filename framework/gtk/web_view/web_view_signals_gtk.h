// Every toolkit signal a window listens to, connected in one place and in one order.
#pragma once

#include "gtk_runtime.h"

// Event-loop thread, once per window, before its first load. The callbacks only forward to the
// handlers of web_view_handlers_gtk.h; the window's destruction disconnects them.
void connect_window_signals(WindowState& state);
