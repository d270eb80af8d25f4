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
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app.h"
#include "gobject_ptr.h"
#include "load_tracker.h"
#include "runtime.h"

struct GtkRuntime;

// What the navigation handler said about the top frame's page when its load began.
struct TopFrameDecision {
    std::string uri;
    bool allowed = true;
};

// A top-frame request is decided twice: by the web process before the request leaves, and by
// the UI when its load starts. Whichever refuses it first hands the address to the navigation
// handler and records it here, so the other's refusal of the same address does not hand it on
// a second time.
enum class PolicyLine { WebProcess, Ui };
struct PendingHandOff {
    std::string uri;
    PolicyLine line;
};

// One open window. Created, used and destroyed on the event-loop thread only; the registry's
// mutex guards only which labels exist.
struct WindowState {
    GtkRuntime* runtime = nullptr;
    std::string label;
    // The origin of the address the web view was created on, for the local page protocol.
    std::string origin;
    GtkWindow* window = nullptr;        // a toplevel, owned by GTK until destroyed
    WebKitWebView* web_view = nullptr;  // the window's only child
    NavigationHandler navigation_handler;
    LoadTracker loads;
    TopFrameDecision top_frame;
    std::optional<PendingHandOff> hand_off;
    // Placement as last reported by configure events, to report only changes. A hidden window's
    // position from GTK is stale, so the last known one is kept here (set by moves too).
    std::optional<PhysicalPosition> reported_outer;
    std::optional<PhysicalSize> reported_inner;
    std::optional<PhysicalPosition> known_outer;
    // The address of the page last committed in the web view, for the command channel.
    std::string committed_address;
    guint pending_report = 0;  // the timeout that reports settled geometry, while one is due
};

struct GtkRuntime final : Runtime {
    std::weak_ptr<AppShared> app;
    std::thread::id loop_thread;
    GObjectPtr<WebKitWebContext> web_context;
    // The page identifiers of the web views with a navigation handler, for the web processes.
    std::vector<std::uint64_t> policed_pages;
    SetupHook setup_hook;
    PageLoadHandler page_load_handler;
    LoadFailedHandler load_failed_handler;
    ExternalLinkHandler external_link_handler;
    // Handed to every web process at its start, with policed_pages.
    NavigationHosts navigation_hosts;

    std::mutex mutex;
    std::map<std::string, std::unique_ptr<WindowState>, std::less<>> windows;

    std::vector<std::string> window_labels() override;
    // On the event-loop thread it builds at once; from any other thread it waits for the loop.
    Result<> build_window(const AppRef& app, std::string label, const Url& content,
                          WindowOptions options) override;
    // The changes are applied and the queries answered in window/window_operations_gtk.cpp.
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
