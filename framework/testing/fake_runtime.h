// A runtime for unit tests: windows are records, every operation is logged with the virtual
// time at which it happened, and threads sleep on a virtual clock that the test advances.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "app.h"
#include "runtime.h"

struct FakeWindow {
    std::string label;
    std::string url;
    WindowOptions options;
    bool visible = false;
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
    std::set<std::string, std::less<>> failing;  // operations made to fail, e.g. "show main"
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

    // Test side.
    void add_window(std::string label, std::string url, bool visible);
    // Lets every thread run until all are asleep or done, stepping the clock from deadline to
    // deadline up to `until` (virtual time since the start).
    void run_until(Duration until);
    // Runs until no thread is left, however far the clock must go.
    void run_to_end();
    std::vector<FakeOp> ops_snapshot();

  private:
    Result<> record(std::string what, std::string_view label);
    void wait_quiet(std::unique_lock<std::mutex>& lock);
    void thread_done();
};

struct FakeApp {
    AppRef app;
    FakeRuntime* runtime;
};

FakeApp make_fake_app();
