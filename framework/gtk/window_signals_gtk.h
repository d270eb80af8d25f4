// Every toolkit signal a window listens to, connected in one place and in one order.
#pragma once

#include "window_state_gtk.h"

// Event-loop thread, once per window, before its first load. The callbacks only forward to the
// parts' handlers; the window's destruction disconnects them and ends with state.forget.
void connect_window_signals(WindowState& state);
