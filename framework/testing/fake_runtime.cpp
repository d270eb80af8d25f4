#include "fake_runtime.h"

#include <thread>

#include "app_shared.h"

namespace {

std::int64_t to_ms(Duration d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

}  // namespace

FakeApp make_fake_app() {
    auto app = make_app(nullptr);
    auto runtime = std::make_unique<FakeRuntime>();
    auto* raw = runtime.get();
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

Result<> FakeRuntime::build_window(const AppRef&, std::string label, const Url& content,
                                   WindowOptions options) {
    std::lock_guard lock(mutex);
    if (failing.contains("build " + label)) return fail("cannot build " + label);
    ops.push_back({to_ms(virtual_now), "build " + label + " " + url_href(content)});
    bool visible = options.visible == Visible::Yes;
    windows[label] = FakeWindow{label, url_href(content), std::move(options), visible};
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
    windows[label] = FakeWindow{label, std::move(url), {}, visible};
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
