/*
 * Iterates the default main context without blocking until done() holds or the deadline passes,
 * sleeping 2 ms whenever nothing was dispatched.
 */
#include "gtk_testing.h"

#include <glib.h>

#include <thread>

bool run_event_loop_until_for_testing(const std::function<bool()>& done, Duration timeout) {
    auto deadline = Clock::now() + timeout;
    while (!done() && Clock::now() < deadline) {
        if (!g_main_context_iteration(nullptr, FALSE)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    return done();
}
