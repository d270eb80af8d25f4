/*
 * Implements the test runtime declared in fake_runtime.h. A window change is turned into log text
 * by per-type overloads, checked against the window map and the failing set, logged with the
 * virtual time, and then applied to the window's record; queries read the same record. Threads
 * started through the runtime are counted in running_threads. sleep_for parks a thread on a ticket
 * until run_until moves virtual_now to its deadline and wakes it. One mutex guards the shared
 * state, and notices to the app and the change hook are called after that lock is released.
 */
#include "fake_runtime.h"

#include <thread>
#include <type_traits>
#include <variant>

#include "app_shared.h"

namespace {

std::string text_of(const std::string& text) {
    return text;
}
std::string text_of(const Url& url) {
    return url_href(url);
}
// Coordinates are written as decimals separated by a space, so a position of (10, -20) logs as "10
// -20".
std::string text_of(PhysicalPosition p) {
    return std::to_string(p.x) + " " + std::to_string(p.y);
}
std::string text_of(PhysicalSize s) {
    return std::to_string(s.width) + " " + std::to_string(s.height);
}
// Both flag types log as "on" or "off", as in "decorations main off".
std::string text_of(Decorations d) {
    return d == Decorations::Yes ? "on" : "off";
}
std::string text_of(Fullscreen f) {
    return f == Fullscreen::Yes ? "on" : "off";
}

// "<name> <label>", then the change's one field when it has one.
template <class Change>
std::string log_text(const Change& change, std::string_view label) {
    std::string text = std::string(Change::name) + " " + std::string(label);
    // A change type with no members logs only its name and the label. Otherwise the structured
    // binding below requires the change to have exactly one member, and a text_of overload must
    // exist for that member's type.
    if constexpr (!std::is_empty_v<Change>) {
        const auto& [field] = change;
        text += " " + text_of(field);
    }
    return text;
}

// What a change does to the window's record; the others (focus, eval) are only logged.
template <class Change>
void apply(FakeWindow&, const Change&) {}
// For an exact match, these plain overloads win over the empty template, so only the change types
// listed here alter the record.
void apply(FakeWindow& w, const ShowWindow&) {
    w.visible = true;
}
void apply(FakeWindow& w, const HideWindow&) {
    w.visible = false;
}
// The URL is stored in the same href form that build_window stores.
void apply(FakeWindow& w, const NavigateWindow& c) {
    w.url = url_href(c.url);
}
void apply(FakeWindow& w, const SetOuterPosition& c) {
    w.geometry.outer = c.position;
}
void apply(FakeWindow& w, const SetInnerSize& c) {
    w.geometry.inner = c.size;
}
void apply(FakeWindow& w, const MaximizeWindow&) {
    w.geometry.maximized = true;
}
void apply(FakeWindow& w, const SetDecorations& c) {
    w.geometry.decorated = c.decorations == Decorations::Yes;
}
void apply(FakeWindow& w, const SetFullscreen& c) {
    w.geometry.fullscreen = c.fullscreen == Fullscreen::Yes;
}

// The window's record as a query's answer; a query without a case here has none.
template <class Query>
Result<WindowAnswer> answer(const FakeWindow&, const Query&) {
    // Reached for any query type that has no exact overload below; the failure text names the
    // query.
    return fail("the fake runtime keeps no " + std::string(Query::name));
}
Result<WindowAnswer> answer(const FakeWindow& w, const InnerSize&) {
    return w.geometry.inner;
}
Result<WindowAnswer> answer(const FakeWindow& w, const OuterPosition&) {
    return w.geometry.outer;
}
Result<WindowAnswer> answer(const FakeWindow& w, const IsMaximized&) {
    return w.geometry.maximized;
}
Result<WindowAnswer> answer(const FakeWindow& w, const IsMinimized&) {
    // No change in this file sets minimized, so this answers the default false unless a test
    // writes the geometry directly.
    return w.geometry.minimized;
}
Result<WindowAnswer> answer(const FakeWindow& w, const IsVisible&) {
    return w.visible;
}
Result<WindowAnswer> answer(const FakeWindow& w, const IsDecorated&) {
    return w.geometry.decorated;
}
Result<WindowAnswer> answer(const FakeWindow& w, const IsFullscreen&) {
    return w.geometry.fullscreen;
}

std::int64_t to_ms(Duration d) {
    // duration_cast truncates, so a virtual time of 1.9 ms is logged as 1.
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

}  // namespace

FakeApp make_fake_app() {
    // The app's shared state owns the runtime, while the runtime holds only a weak pointer back to
    // it, so neither keeps the other alive.
    auto app = make_app(nullptr);
    auto runtime = std::make_unique<FakeRuntime>();
    // The raw pointer is taken before the move, because runtime is null afterwards.
    auto* raw = runtime.get();
    raw->app = app.shared;
    app.shared->runtime = std::move(runtime);
    return FakeApp{app, raw};
}

std::vector<std::string> FakeRuntime::window_labels() {
    std::lock_guard lock(mutex);
    std::vector<std::string> labels;
    // The map is ordered by label, so the labels come back sorted.
    for (auto& [label, window] : windows) labels.push_back(label);
    return labels;
}

Result<> FakeRuntime::record(std::string what, std::string_view label) {
    std::lock_guard lock(mutex);
    // The label is checked before the failing set, so an unknown window reports "no window" even
    // if its text is listed as failing. A failed operation is never logged.
    if (!windows.contains(label)) return fail("no window " + std::string(label));
    if (failing.contains(what)) return fail("failed: " + what);
    ops.push_back({to_ms(virtual_now), std::move(what)});
    return {};
}

Result<> FakeRuntime::build_window(const AppRef& app, std::string label, const Url& content,
                                   WindowOptions options) {
    {
        std::lock_guard lock(mutex);
        // A failing entry "build <label>" stops the build before anything is logged or stored.
        if (failing.contains("build " + label)) return fail("cannot build " + label);
        ops.push_back({to_ms(virtual_now), "build " + label + " " + url_href(content)});
        FakeGeometry geometry;
        geometry.inner = {std::uint32_t(options.inner_size.width),
                          std::uint32_t(options.inner_size.height)};
        geometry.decorated = options.decorations == Decorations::Yes;
        bool visible = options.visible == Visible::Yes;
        // An existing label is overwritten, not rejected.
        windows[label] =
            FakeWindow{label, url_href(content), std::move(options), visible, geometry};
    }
    // The Created notice goes to the app passed in, after the lock is released, so a handler that
    // calls back into the runtime does not block on the mutex.
    deliver_window_notice(app, WindowNotice{WindowNoticeKind::Created, label, {}, {}});
    return {};
}

Result<> FakeRuntime::change_window(std::string_view label, WindowChange change) {
    const auto& operation = change.operation;
    auto what = std::visit([label](const auto& c) { return log_text(c, label); }, operation);
    // A close takes its own path, so it is never applied through apply and never reaches the
    // change hook.
    if (std::holds_alternative<CloseWindow>(operation)) return record_close(what, label);
    auto done = record(what, label);
    std::function<void(const std::string&)> hook;
    {
        std::lock_guard lock(mutex);
        // The record is applied only when record succeeded, so a failing or unknown change leaves
        // the window untouched.
        if (done) {
            auto& window = windows.find(label)->second;
            std::visit([&window](const auto& c) { apply(window, c); }, operation);
        }
        // The hook is copied under the lock and called after it is released, so the hook may call
        // back into the runtime.
        hook = on_change_for_testing;
    }
    if (done && hook) hook(what);
    return done;
}

// CloseRequested comes first, as from a window system, and then the window is gone.
Result<> FakeRuntime::record_close(std::string what, std::string_view label) {
    {
        std::lock_guard lock(mutex);
        // Checking first means no CloseRequested is delivered for an unknown window.
        if (!windows.contains(label)) return fail("no window " + std::string(label));
    }
    // The notice arrives while the window still exists. If record then fails through the failing
    // set, the notice has been sent but the window stays.
    deliver(WindowNotice{WindowNoticeKind::CloseRequested, std::string(label), {}, {}});
    auto done = record(std::move(what), label);
    std::lock_guard lock(mutex);
    if (done) windows.erase(windows.find(label));
    return done;
}

Result<WindowAnswer> FakeRuntime::query_window(std::string_view label, WindowQuery query) {
    std::lock_guard lock(mutex);
    auto it = windows.find(label);
    if (it == windows.end()) return fail("no window " + std::string(label));
    auto name = std::visit([](const auto& q) { return q.name; }, query);
    // The failing key is "query <name> <label>", for example "query maximized main".
    if (failing.contains("query " + std::string(name) + " " + std::string(label))) {
        return fail("query failed");
    }
    return std::visit([&](const auto& q) { return answer(it->second, q); }, query);
}

void FakeRuntime::run_on_event_loop(std::function<void()> fn) {
    // Runs fn at once on the calling thread, so the work is finished before this call returns.
    fn();
}

Result<> FakeRuntime::spawn_thread(std::function<void()> body) {
    {
        std::lock_guard lock(mutex);
        if (refuse_threads) return fail("Resource temporarily unavailable");
        // The thread is counted before it starts, so wait_quiet cannot see zero between the spawn
        // and the thread's first step.
        ++running_threads;
    }
    // The thread captures this, so the runtime must outlive every body it starts.
    std::thread([this, body = std::move(body)] {
        body();
        thread_done();
    }).detach();
    return {};
}

// Same as spawn_thread, but it cannot be refused and it ignores refuse_threads.
void FakeRuntime::spawn_task(std::function<void()> task) {
    std::lock_guard lock(mutex);
    ++running_threads;
    std::thread([this, task = std::move(task)] {
        task();
        thread_done();
    }).detach();
}

void FakeRuntime::thread_done() {
    std::lock_guard lock(mutex);
    --running_threads;
    // Wakes run_until's wait_quiet, and any sleeper rechecking its ticket.
    changed.notify_all();
}

Instant FakeRuntime::now() {
    std::lock_guard lock(mutex);
    // Starts one hour past Instant{} and moves only when run_until advances virtual_now; real time
    // never enters.
    return epoch + virtual_now;
}

void FakeRuntime::sleep_for(Duration duration) {
    std::unique_lock lock(mutex);
    // The ticket tells apart sleepers in the multiset that share a deadline.
    auto ticket = next_ticket++;
    sleepers.insert({virtual_now + duration, ticket});
    // The sleeper stops counting as running, so wait_quiet can return once every thread sleeps.
    // run_until counts it again before waking it. A zero duration sets a deadline of virtual_now,
    // which the next run_until wakes without moving the clock.
    --running_threads;
    changed.notify_all();
    changed.wait(lock, [&] { return woken.contains(ticket); });
    woken.erase(ticket);
}

void FakeRuntime::restart() {
    std::lock_guard lock(mutex);
    // Only counted and logged; nothing is torn down.
    ++restarts;
    ops.push_back({to_ms(virtual_now), "restart"});
}

void FakeRuntime::add_window(std::string label, std::string url, bool visible) {
    std::lock_guard lock(mutex);
    // Bypasses build_window: nothing is logged, no Created notice is sent, and the options and
    // geometry are defaults (800x600, decorated).
    windows[label] = FakeWindow{label, std::move(url), {}, visible, {}};
}

void FakeRuntime::wait_quiet(std::unique_lock<std::mutex>& lock) {
    // The caller must already hold lock on mutex.
    changed.wait(lock, [&] { return running_threads == 0; });
}

// The controller wakes sleepers itself, counting them as running again before it lets go of
// the lock, so a quiet check can never miss a thread that is about to wake.
void FakeRuntime::run_until(Duration until) {
    std::unique_lock lock(mutex);
    for (;;) {
        wait_quiet(lock);
        // For example, with sleepers at 10 ms and 20 ms, run_until(15 ms) wakes the first at 10
        // ms, waits for quiet again, then stops because 20 ms is beyond 15 ms.
        if (sleepers.empty() || sleepers.begin()->first > until) break;
        auto deadline = sleepers.begin()->first;
        // max keeps the clock from moving back if a deadline lies before the current time.
        virtual_now = std::max(virtual_now, deadline);
        // Every sleeper due by the new time wakes in this round, and each is counted as running
        // again.
        while (!sleepers.empty() && sleepers.begin()->first <= virtual_now) {
            woken.insert(sleepers.begin()->second);
            sleepers.erase(sleepers.begin());
            ++running_threads;
        }
        changed.notify_all();
    }
    // After the stop, the clock moves to until, which gives 15 ms in the example. run_to_end
    // leaves it at the last deadline it reached.
    if (until != Duration::max()) virtual_now = std::max(virtual_now, until);
}

void FakeRuntime::run_to_end() {
    // Ends only when no sleepers remain, so a thread that sleeps in an endless loop keeps it
    // running.
    run_until(Duration::max());
}

std::vector<FakeOp> FakeRuntime::ops_snapshot() {
    std::lock_guard lock(mutex);
    // A copy is returned, so the test can read it while threads keep logging.
    return ops;
}

Result<std::vector<MonitorBounds>> FakeRuntime::monitors() {
    std::lock_guard lock(mutex);
    if (failing.contains("query monitors")) return fail("query failed");
    return monitor_list;
}

void FakeRuntime::deliver(const WindowNotice& notice) {
    // If the app is gone, the notice is dropped.
    if (auto shared = app.lock()) deliver_window_notice(AppRef{shared}, notice);
}

void FakeRuntime::report_moved(std::string_view label, PhysicalPosition position) {
    {
        std::lock_guard lock(mutex);
        // An unknown label changes nothing here, but the notice is still delivered.
        if (auto it = windows.find(label); it != windows.end())
            it->second.geometry.outer = position;
    }
    deliver(WindowNotice{WindowNoticeKind::Moved, std::string(label), position, {}});
}

void FakeRuntime::report_resized(std::string_view label, PhysicalSize size) {
    {
        std::lock_guard lock(mutex);
        if (auto it = windows.find(label); it != windows.end()) it->second.geometry.inner = size;
    }
    deliver(WindowNotice{WindowNoticeKind::Resized, std::string(label), {}, size});
}

void FakeRuntime::request_close(std::string_view label) {
    // Unlike a close through change_window, this is not logged and not checked against failing.
    // The notice goes out even for an unknown label.
    deliver(WindowNotice{WindowNoticeKind::CloseRequested, std::string(label), {}, {}});
    std::lock_guard lock(mutex);
    windows.erase(std::string(label));
}

void FakeRuntime::end_event_loop() {
    // Does nothing once the app has been destroyed.
    if (auto shared = app.lock()) deliver_final_exit(AppRef{shared});
}
