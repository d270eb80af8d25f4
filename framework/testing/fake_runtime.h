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
    // Operations made to fail by their log text, e.g. "show main", "maximize main"; queries as
    // "query maximized main", "query monitors".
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
    // Each change is logged as its name, the label and its field, e.g. "show main",
    // "eval splashscreen <script>", "set_position main 10 -20", "set_size main 800 600",
    // "decorations main off", and applied to the window where the fake keeps that state.
    Result<> change_window(std::string_view label, WindowChange change) override;
    // Answered from the window's record; a query the fake keeps no state for fails.
    Result<WindowAnswer> query_window(std::string_view label, WindowQuery query) override;
    Result<std::vector<MonitorBounds>> monitors() override;
    void run_on_event_loop(std::function<void()> fn) override;
    Result<> spawn_thread(std::function<void()> body) override;
    void spawn_task(std::function<void()> task) override;
    Instant now() override;
    void sleep_for(Duration duration) override;
    void restart() override;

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
    Result<> record_close(std::string what, std::string_view label);
    void deliver(const WindowNotice& notice);
    void wait_quiet(std::unique_lock<std::mutex>& lock);
    void thread_done();
};

struct FakeApp {
    AppRef app;
    FakeRuntime* runtime;
};

FakeApp make_fake_app();
