// The one platform interface: what a toolkit runtime provides to the application. The free
// functions of app.h forward here; framework/gtk and framework/testing implement it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app.h"

struct Runtime {
    virtual ~Runtime() = default;

    // Window registry and operations by label. An unknown label yields an error.
    virtual std::vector<std::string> window_labels() = 0;
    virtual Result<> build_window(const AppRef& app, std::string label, const Url& content,
                                  WindowOptions options) = 0;
    virtual Result<> eval_script(std::string_view label, std::string script) = 0;
    virtual Result<> show_window(std::string_view label) = 0;
    virtual Result<> focus_window(std::string_view label) = 0;
    virtual Result<> close_window(std::string_view label) = 0;
    virtual Result<> hide_window(std::string_view label) = 0;
    virtual Result<> navigate_window(std::string_view label, const Url& url) = 0;

    // ---- Window queries and changes (see app.h for the contracts) ----
    virtual Result<PhysicalSize> inner_size(std::string_view label) = 0;
    virtual Result<PhysicalPosition> outer_position(std::string_view label) = 0;
    virtual Result<bool> is_maximized(std::string_view label) = 0;
    virtual Result<bool> is_minimized(std::string_view label) = 0;
    virtual Result<bool> is_visible(std::string_view label) = 0;
    virtual Result<bool> is_decorated(std::string_view label) = 0;
    virtual Result<bool> is_fullscreen(std::string_view label) = 0;
    virtual Result<std::vector<MonitorBounds>> monitors() = 0;
    virtual Result<> set_outer_position(std::string_view label, PhysicalPosition position) = 0;
    virtual Result<> set_inner_size(std::string_view label, PhysicalSize size) = 0;
    virtual Result<> maximize(std::string_view label) = 0;
    virtual Result<> set_decorations(std::string_view label, Decorations decorations) = 0;
    virtual Result<> set_fullscreen(std::string_view label, Fullscreen fullscreen) = 0;
    // ---- end of window queries and changes ----

    virtual void run_on_event_loop(std::function<void()> fn) = 0;
    virtual Result<> spawn_thread(std::function<void()> body) = 0;
    virtual void spawn_task(std::function<void()> task) = 0;
    virtual Instant now() = 0;
    virtual void sleep_for(Duration duration) = 0;
    virtual void restart() = 0;
};
