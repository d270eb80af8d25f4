// The runtime on GTK 3 and WebKitGTK 4.1. The event-loop thread (the process's first thread)
// owns every GTK and WebKit object; other threads reach a window only by its label, through
// the registry and a call queued on the loop.
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app.h"
#include "gobject_ptr.h"
#include "runtime.h"
#include "web_view_handlers_gtk.h"
#include "window_state_gtk.h"

struct GtkRuntime final : Runtime {
    std::weak_ptr<AppShared> app;
    std::thread::id loop_thread;
    GObjectPtr<WebKitWebContext> web_context;
    // The page identifiers of the web views with a navigation handler, for the web processes.
    std::vector<std::uint64_t> policed_pages;
    WebViewHooks web_view_hooks;
    // Handed to every web process at its start, with policed_pages.
    NavigationHosts navigation_hosts;

    // Guards only which labels exist; the windows themselves are the event-loop thread's.
    std::mutex mutex;
    std::map<std::string, std::unique_ptr<WindowState>, std::less<>> windows;

    std::vector<std::string> window_labels() override;
    // On the event-loop thread it builds at once; from any other thread it waits for the loop.
    Result<> build_window(const AppRef& app, std::string label, const Url& content,
                          WindowOptions options) override;
    // Changes are applied in window/window_operations_gtk.cpp, queries answered in
    // window/window_queries_gtk.cpp.
    Result<> change_window(std::string_view label, WindowChange change) override;
    Result<WindowAnswer> query_window(std::string_view label, WindowQuery query) override;
    Result<std::vector<MonitorBounds>> monitors() override;
    void run_on_event_loop(std::function<void()> fn) override;
    Result<> spawn_thread(std::function<void()> body) override;
    void spawn_task(std::function<void()> task) override;
    Instant now() override;
    void sleep_for(Duration duration) override;
    void restart() override;

    // Event-loop thread only.
    Result<> build_window_on_loop(const AppRef& app, std::string label, const Url& content,
                                  WindowOptions options);
    WindowState* window_for_web_view(WebKitWebView* web_view);
    WindowState* find_on_loop(std::string_view label);
    // Drops a destroyed window from the registry; the last one ends the event loop.
    void forget_window(const WindowState& state);

  private:
    // Runs the query on the event-loop thread (at once when called there) and waits for it.
    template <class T>
    Result<T> answer_on_loop(std::function<Result<T>()> query);
    // Queues the operation for the window's label; an unknown label fails at once, a window
    // that closes before the operation runs makes it a no-op.
    Result<> on_window(std::string_view label, std::function<void(WindowState&)> operation);
};

// Queues fn on the default main context behind everything queued before it, from any thread.
void queue_on_loop(std::function<void()> fn);
