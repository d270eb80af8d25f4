// The one platform interface: what a toolkit runtime provides to the application. The free
// functions of app.h and window_operations.h forward here; framework/gtk and framework/testing
// implement it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app.h"

struct Runtime {
    virtual ~Runtime() = default;

    // The window registry.
    virtual std::vector<std::string> window_labels() = 0;
    virtual Result<> build_window(const AppRef& app, std::string label, const Url& content,
                                  WindowOptions options) = 0;

    // The window operations of window_operations.h, by label. An unknown label yields an error.
    virtual Result<> change_window(std::string_view label, WindowChange change) = 0;
    virtual Result<WindowAnswer> query_window(std::string_view label, WindowQuery query) = 0;
    virtual Result<std::vector<MonitorBounds>> monitors() = 0;

    virtual void run_on_event_loop(std::function<void()> fn) = 0;
    virtual Result<> spawn_thread(std::function<void()> body) = 0;
    virtual void spawn_task(std::function<void()> task) = 0;
    virtual Instant now() = 0;
    virtual void sleep_for(Duration duration) = 0;
    virtual void restart() = 0;
};
