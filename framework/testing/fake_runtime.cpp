#include "fake_runtime.h"

#include <thread>

#include "app_shared.h"

namespace {

// One member of a queried geometry, or the query's error.
template <class T>
Result<T> member(const Result<FakeGeometry>& geometry, T FakeGeometry::*field) {
    if (!geometry) return std::unexpected(geometry.error());
    return (*geometry).*field;
}

std::int64_t to_ms(Duration d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

}  // namespace

FakeApp make_fake_app() {
    auto app = make_app(nullptr);
    auto runtime = std::make_unique<FakeRuntime>();
    auto* raw = runtime.get();
    raw->app = app.shared;
    app.shared->runtime = std::move(runtime);
    return FakeApp{app, raw};
}

std::vector<std::string> FakeRuntime::window_labels() {
    std::lock_guard lock(mutex);
    std::vector<std::string> labels;
    for (auto& [label, window] : windows) labels.push_back(label);
    return labels;
}

Result<> FakeRuntime::record(std::string what, std::string_view label) {
    std::lock_guard lock(mutex);
    if (!windows.contains(label)) return fail("no window " + std::string(label));
    if (failing.contains(what)) return fail("failed: " + what);
    ops.push_back({to_ms(virtual_now), std::move(what)});
    return {};
}

Result<> FakeRuntime::build_window(const AppRef& app, std::string label, const Url& content,
                                   WindowOptions options) {
    {
        std::lock_guard lock(mutex);
        if (failing.contains("build " + label)) return fail("cannot build " + label);
        ops.push_back({to_ms(virtual_now), "build " + label + " " + url_href(content)});
        FakeGeometry geometry;
        geometry.inner = {std::uint32_t(options.inner_size.width),
                          std::uint32_t(options.inner_size.height)};
        geometry.decorated = options.decorations == Decorations::Yes;
        bool visible = options.visible == Visible::Yes;
        windows[label] =
            FakeWindow{label, url_href(content), std::move(options), visible, geometry};
    }
    deliver_window_notice(app, WindowNotice{WindowNoticeKind::Created, label, {}, {}});
    return {};
}

Result<> FakeRuntime::eval_script(std::string_view label, std::string script) {
    return record("eval " + std::string(label) + " " + script, label);
}

Result<> FakeRuntime::show_window(std::string_view label) {
    auto done = record("show " + std::string(label), label);
    std::lock_guard lock(mutex);
    if (done) windows.find(label)->second.visible = true;
    return done;
}

Result<> FakeRuntime::focus_window(std::string_view label) {
    return record("focus " + std::string(label), label);
}

Result<> FakeRuntime::close_window(std::string_view label) {
    {
        std::lock_guard lock(mutex);
        if (!windows.contains(label)) return fail("no window " + std::string(label));
    }
    deliver(WindowNotice{WindowNoticeKind::CloseRequested, std::string(label), {}, {}});
    auto done = record("close " + std::string(label), label);
    std::lock_guard lock(mutex);
    if (done) windows.erase(windows.find(label));
    return done;
}

Result<> FakeRuntime::hide_window(std::string_view label) {
    auto done = record("hide " + std::string(label), label);
    std::lock_guard lock(mutex);
    if (done) windows.find(label)->second.visible = false;
    return done;
}

Result<> FakeRuntime::navigate_window(std::string_view label, const Url& url) {
    auto done = record("navigate " + std::string(label) + " " + url_href(url), label);
    std::lock_guard lock(mutex);
    if (done) windows.find(label)->second.url = url_href(url);
    return done;
}

void FakeRuntime::run_on_event_loop(std::function<void()> fn) {
    fn();
}

Result<> FakeRuntime::spawn_thread(std::function<void()> body) {
    {
        std::lock_guard lock(mutex);
        if (refuse_threads) return fail("Resource temporarily unavailable");
        ++running_threads;
    }
    std::thread([this, body = std::move(body)] {
        body();
        thread_done();
    }).detach();
    return {};
}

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
    changed.notify_all();
}

Instant FakeRuntime::now() {
    std::lock_guard lock(mutex);
    return epoch + virtual_now;
}

void FakeRuntime::sleep_for(Duration duration) {
    std::unique_lock lock(mutex);
    auto ticket = next_ticket++;
    sleepers.insert({virtual_now + duration, ticket});
    --running_threads;
    changed.notify_all();
    changed.wait(lock, [&] { return woken.contains(ticket); });
    woken.erase(ticket);
}

void FakeRuntime::restart() {
    std::lock_guard lock(mutex);
    ++restarts;
    ops.push_back({to_ms(virtual_now), "restart"});
}

void FakeRuntime::add_window(std::string label, std::string url, bool visible) {
    std::lock_guard lock(mutex);
    windows[label] = FakeWindow{label, std::move(url), {}, visible, {}};
}

void FakeRuntime::wait_quiet(std::unique_lock<std::mutex>& lock) {
    changed.wait(lock, [&] { return running_threads == 0; });
}

// The controller wakes sleepers itself, counting them as running again before it lets go of
// the lock, so a quiet check can never miss a thread that is about to wake.
void FakeRuntime::run_until(Duration until) {
    std::unique_lock lock(mutex);
    for (;;) {
        wait_quiet(lock);
        if (sleepers.empty() || sleepers.begin()->first > until) break;
        auto deadline = sleepers.begin()->first;
        virtual_now = std::max(virtual_now, deadline);
        while (!sleepers.empty() && sleepers.begin()->first <= virtual_now) {
            woken.insert(sleepers.begin()->second);
            sleepers.erase(sleepers.begin());
            ++running_threads;
        }
        changed.notify_all();
    }
    if (until != Duration::max()) virtual_now = std::max(virtual_now, until);
}

void FakeRuntime::run_to_end() {
    run_until(Duration::max());
}

std::vector<FakeOp> FakeRuntime::ops_snapshot() {
    std::lock_guard lock(mutex);
    return ops;
}

Result<FakeGeometry> FakeRuntime::query(std::string_view what, std::string_view label) {
    std::lock_guard lock(mutex);
    auto it = windows.find(label);
    if (it == windows.end()) return fail("no window " + std::string(label));
    if (failing.contains("query " + std::string(what) + " " + std::string(label))) {
        return fail("query failed");
    }
    return it->second.geometry;
}

Result<PhysicalSize> FakeRuntime::inner_size(std::string_view label) {
    return member(query("inner_size", label), &FakeGeometry::inner);
}
Result<PhysicalPosition> FakeRuntime::outer_position(std::string_view label) {
    return member(query("outer_position", label), &FakeGeometry::outer);
}
Result<bool> FakeRuntime::is_maximized(std::string_view label) {
    return member(query("maximized", label), &FakeGeometry::maximized);
}
Result<bool> FakeRuntime::is_minimized(std::string_view label) {
    return member(query("minimized", label), &FakeGeometry::minimized);
}
Result<bool> FakeRuntime::is_decorated(std::string_view label) {
    return member(query("decorated", label), &FakeGeometry::decorated);
}
Result<bool> FakeRuntime::is_fullscreen(std::string_view label) {
    return member(query("fullscreen", label), &FakeGeometry::fullscreen);
}

Result<bool> FakeRuntime::is_visible(std::string_view label) {
    auto queried = query("visible", label);
    if (!queried) return std::unexpected(queried.error());
    std::lock_guard lock(mutex);
    return windows.find(label)->second.visible;
}

Result<std::vector<MonitorBounds>> FakeRuntime::monitors() {
    std::lock_guard lock(mutex);
    if (failing.contains("query monitors")) return fail("query failed");
    return monitor_list;
}

Result<> FakeRuntime::change(std::string what, std::string_view label,
                             const std::function<void(FakeGeometry&)>& apply) {
    auto done = record(what, label);
    std::function<void(const std::string&)> hook;
    {
        std::lock_guard lock(mutex);
        if (done) apply(windows.find(label)->second.geometry);
        hook = on_change_for_testing;
    }
    if (done && hook) hook(what);
    return done;
}

Result<> FakeRuntime::set_outer_position(std::string_view label, PhysicalPosition p) {
    auto what = "set_position " + std::string(label) + " " + std::to_string(p.x) + " " +
                std::to_string(p.y);
    return change(what, label, [p](FakeGeometry& g) { g.outer = p; });
}

Result<> FakeRuntime::set_inner_size(std::string_view label, PhysicalSize s) {
    auto what = "set_size " + std::string(label) + " " + std::to_string(s.width) + " " +
                std::to_string(s.height);
    return change(what, label, [s](FakeGeometry& g) { g.inner = s; });
}

Result<> FakeRuntime::maximize(std::string_view label) {
    return change("maximize " + std::string(label), label,
                  [](FakeGeometry& g) { g.maximized = true; });
}

Result<> FakeRuntime::set_decorations(std::string_view label, Decorations d) {
    bool on = d == Decorations::Yes;
    return change("decorations " + std::string(label) + (on ? " on" : " off"), label,
                  [on](FakeGeometry& g) { g.decorated = on; });
}

Result<> FakeRuntime::set_fullscreen(std::string_view label, Fullscreen f) {
    bool on = f == Fullscreen::Yes;
    return change("fullscreen " + std::string(label) + (on ? " on" : " off"), label,
                  [on](FakeGeometry& g) { g.fullscreen = on; });
}

void FakeRuntime::deliver(const WindowNotice& notice) {
    if (auto shared = app.lock()) deliver_window_notice(AppRef{shared}, notice);
}

void FakeRuntime::report_moved(std::string_view label, PhysicalPosition position) {
    {
        std::lock_guard lock(mutex);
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
    deliver(WindowNotice{WindowNoticeKind::CloseRequested, std::string(label), {}, {}});
    std::lock_guard lock(mutex);
    windows.erase(std::string(label));
}

void FakeRuntime::end_event_loop() {
    if (auto shared = app.lock()) deliver_final_exit(AppRef{shared});
}
