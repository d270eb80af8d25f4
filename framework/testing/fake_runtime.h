// A runtime for unit tests: windows are records, every operation is logged with the virtual
// time at which it happened, and threads sleep on a virtual clock that the test advances.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "app.h"
#include "runtime.h"

// A window's placement state as the window system would report it, in physical pixels.
struct FakeGeometry {
    PhysicalSize inner{800, 600};
    PhysicalPosition outer;
    bool maximized = false;
    bool minimized = false;
    bool decorated = true;
    bool fullscreen = false;
};

struct FakeWindow {
    std::string label;
    std::string url;
    WindowOptions options;
    bool visible = false;
    FakeGeometry geometry;
};

struct FakeOp {
    std::int64_t at_ms;  // virtual time since the fake's start
    std::string what;    // e.g. "show main", "eval splashscreen <script>"
};

struct FakeRuntime : Runtime {
    std::mutex mutex;
    std::condition_variable changed;
    Instant epoch = Instant{} + std::chrono::hours(1);
    Duration virtual_now{0};
    int running_threads = 0;
    std::multiset<std::pair<Duration, std::uint64_t>> sleepers;  // (deadline, ticket)
    std::set<std::uint64_t> woken;
    std::uint64_t next_ticket = 0;
    std::map<std::string, FakeWindow, std::less<>> windows;
    std::vector<FakeOp> ops;
    // Operations made to fail, e.g. "show main", "maximize main"; queries as "query
    // maximized main", "query monitors".
    std::set<std::string, std::less<>> failing;
    std::vector<MonitorBounds> monitor_list{{{0, 0}, {1920, 1080}}};
    std::weak_ptr<AppShared> app;
    // Called after each change with its log text, like a window system that reports a change
    // while the call that made it still runs.
    std::function<void(const std::string&)> on_change_for_testing;
    bool refuse_threads = false;
    int restarts = 0;

    std::vector<std::string> window_labels() override;
    Result<> build_window(const AppRef& app, std::string label, const Url& content,
                          WindowOptions options) override;
    Result<> eval_script(std::string_view label, std::string script) override;
    Result<> show_window(std::string_view label) override;
    Result<> focus_window(std::string_view label) override;
    Result<> close_window(std::string_view label) override;
    Result<> hide_window(std::string_view label) override;
    Result<> navigate_window(std::string_view label, const Url& url) override;
    void run_on_event_loop(std::function<void()> fn) override;
    Result<> spawn_thread(std::function<void()> body) override;
    void spawn_task(std::function<void()> task) override;
    Instant now() override;
    void sleep_for(Duration duration) override;
    void restart() override;

    Result<PhysicalSize> inner_size(std::string_view label) override;
    Result<PhysicalPosition> outer_position(std::string_view label) override;
    Result<bool> is_maximized(std::string_view label) override;
    Result<bool> is_minimized(std::string_view label) override;
    Result<bool> is_visible(std::string_view label) override;
    Result<bool> is_decorated(std::string_view label) override;
    Result<bool> is_fullscreen(std::string_view label) override;
    Result<std::vector<MonitorBounds>> monitors() override;
    // Each change is logged, e.g. "set_position main 10 -20", "set_size main 800 600",
    // "maximize main", "decorations main off", "fullscreen main on", and applied.
    Result<> set_outer_position(std::string_view label, PhysicalPosition position) override;
    Result<> set_inner_size(std::string_view label, PhysicalSize size) override;
    Result<> maximize(std::string_view label) override;
    Result<> set_decorations(std::string_view label, Decorations decorations) override;
    Result<> set_fullscreen(std::string_view label, Fullscreen fullscreen) override;

    // Test side.
    // The window system's reports: each updates the window's geometry, then is delivered.
    void report_moved(std::string_view label, PhysicalPosition position);
    void report_resized(std::string_view label, PhysicalSize size);
    // The user asks to close the window: CloseRequested, then the window is gone.
    void request_close(std::string_view label);
    // The event loop ends in the ordinary way: the final exit notice.
    void end_event_loop();
    void add_window(std::string label, std::string url, bool visible);
    // Lets every thread run until all are asleep or done, stepping the clock from deadline to
    // deadline up to `until` (virtual time since the start).
    void run_until(Duration until);
    // Runs until no thread is left, however far the clock must go.
    void run_to_end();
    std::vector<FakeOp> ops_snapshot();

  private:
    Result<> record(std::string what, std::string_view label);
    Result<FakeGeometry> query(std::string_view what, std::string_view label);
    Result<> change(std::string what, std::string_view label,
                    const std::function<void(FakeGeometry&)>& apply);
    void deliver(const WindowNotice& notice);
    void wait_quiet(std::unique_lock<std::mutex>& lock);
    void thread_done();
};

struct FakeApp {
    AppRef app;
    FakeRuntime* runtime;
};

FakeApp make_fake_app();
