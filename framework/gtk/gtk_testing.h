// A seam for tests of the GTK runtime that cannot give the thread to run_app.
#pragma once

#include <functional>

#include "app.h"

// The thread that called build_app only. Runs the event loop until done() holds or the timeout
// has passed, and returns done().
bool run_event_loop_until_for_testing(const std::function<bool()>& done, Duration timeout);
