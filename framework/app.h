// The webview window framework as the shell sees it: the application, its windows, events,
// threads, tasks and clock. One runtime implements it per toolkit (framework/gtk) and one for
// tests (framework/testing); the shell never sees which.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "app_ref.h"
#include "error.h"
#include "navigation_rule.h"
#include "url.h"
#include "window_operations.h"

struct AppContext;
struct Runtime;

using Clock = std::chrono::steady_clock;
using Instant = Clock::time_point;
using Duration = std::chrono::nanoseconds;

enum class LoadPhase { Started = 0, Finished = 1 };

struct PageLoadNotice {
    std::string url;
    LoadPhase phase;
};

// A top-frame load that ended with a network or TLS error, with the address that failed. A load
// that the navigation handler refused, or that another load replaced or stopped, is no failure.
struct LoadFailedNotice {
    std::string url;
};

enum class Visible { No, Yes };
enum class Centered { No, Yes };
enum class Resizable { No, Yes };
enum class AlwaysOnTop { No, Yes };
enum class Focused { No, Yes };

// Decides, before the web view moves to a URL, whether the move may proceed.
using NavigationHandler = std::function<bool(const Url&)>;

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

struct LogicalSize {
    double width = 0;
    double height = 0;
};

struct WindowOptions {
    std::string title;
    LogicalSize inner_size{800, 600};
    std::optional<LogicalSize> min_inner_size;
    Visible visible = Visible::Yes;
    Centered centered = Centered::No;
    Resizable resizable = Resizable::Yes;
    Decorations decorations = Decorations::Yes;
    AlwaysOnTop always_on_top = AlwaysOnTop::No;
    Focused focused = Focused::Yes;
    // What the window and its web view show before the page's first frame; the toolkit's
    // default when none.
    std::optional<Rgb> background;
    // Scripts run in the top frame of every page, before the page's own scripts.
    std::vector<std::string> init_scripts;
    NavigationHandler navigation_handler;
};

using SetupHook = std::function<Result<>(AppRef)>;
using PageLoadHandler = std::function<void(const WindowRef&, const PageLoadNotice&)>;
using LoadFailedHandler = std::function<void(const WindowRef&, const LoadFailedNotice&)>;
using EventHandler = std::function<void(AppRef, std::string_view payload)>;
// Where an address goes that leaves the program for the user's default handler: a link meant
// for a new window, window.open() of a web, mail or phone address.
using ExternalLinkHandler = std::function<void(const Url&)>;

// A platform facility: set up during build_app in registration order. Its page scripts join
// the initialization scripts of every web view.
struct Facility {
    std::string name;
    std::function<Result<>(AppRef)> setup;
    std::vector<std::string> page_scripts;
};

struct AppBuilder {
    std::vector<Facility> facilities;
    SetupHook setup_hook;
    PageLoadHandler page_load_handler;
    LoadFailedHandler load_failed_handler;
    ExternalLinkHandler external_link_handler;
    NavigationHosts navigation_hosts;
};

void add_facility(AppBuilder& builder, Facility facility);
void set_setup_hook(AppBuilder& builder, SetupHook hook);
void set_page_load_handler(AppBuilder& builder, PageLoadHandler handler);
// Called on the event-loop thread for every failed top-frame load of every web view.
void set_load_failed_handler(AppBuilder& builder, LoadFailedHandler handler);
// Without one, such links open nothing.
void set_external_link_handler(AppBuilder& builder, ExternalLinkHandler handler);
// The rule's hosts for the windows that have a navigation handler: the web processes put every
// top-frame request of those windows to it before the request leaves.
void set_navigation_hosts(AppBuilder& builder, NavigationHosts hosts);

// Creates the event loop and sets up the facilities in order. Defined by the toolkit runtime.
Result<AppRef> build_app(AppBuilder builder, AppContext context);
// Runs the event loop on the calling thread; the process ends inside it.
[[noreturn]] void run_app(AppRef app);

const AppContext& app_context(const AppRef& app);

// Windows, from any thread; build_window runs on the event-loop thread (and waits for it from
// any other). What can be done to a window once it exists is in window_operations.h.
std::optional<WindowRef> find_window(const AppRef& app, std::string_view label);
Result<WindowRef> build_window(const AppRef& app, std::string label, const Url& content,
                               WindowOptions options);
std::vector<std::string> window_labels(const AppRef& app);

// ---- Window notices and monitors (window placement and the window commands) ----

// A monitor's full bounds, not its work area.
struct MonitorBounds {
    PhysicalPosition position;
    PhysicalSize size;
    bool operator==(const MonitorBounds&) const = default;
};

enum class WindowNoticeKind { Created, Moved, Resized, CloseRequested };

// What a window reports. Moved carries the new outer (frame) position, Resized the new inner
// (client-area) size; the other kinds carry only the label.
struct WindowNotice {
    WindowNoticeKind kind = WindowNoticeKind::Created;
    std::string label;
    PhysicalPosition position;
    PhysicalSize size;
};

using WindowNoticeHandler = std::function<void(const AppRef&, const WindowNotice&)>;
using FinalExitHandler = std::function<void(const AppRef&)>;

// Window notices arrive on the event-loop thread, in the order the window system reported
// them, to every listener in subscription order. Created comes once a window is registered
// (find_window sees it), before it is first shown; CloseRequested comes before a window
// closes, whether the user or close_window closed it.
void listen_window_notices(const AppRef& app, WindowNoticeHandler handler);
// The final exit notice: delivered once, on the event-loop thread, when the event loop ends in
// the ordinary way (the last window closed, or SIGTERM, SIGINT or SIGHUP on Linux), before the
// framework's own clean-up, to the listeners in the reverse of subscription order (facilities
// set up first are let go last). Windows still open then are still there to be queried. A process
// that ends otherwise (exit_process from another thread, a crash, a kill) never delivers it.
void listen_final_exit(const AppRef& app, FinalExitHandler handler);

// Every monitor of the display, in the window system's order; from any thread.
Result<std::vector<MonitorBounds>> available_monitors(const AppRef& app);
// ---- end of window notices and monitors ----

// Runs the function on the event-loop thread, queued behind earlier calls.
void run_on_event_loop(const AppRef& app, std::function<void()> fn);

// Application events, between native code and the pages that may run the event commands.
// Native handlers run on the emitting thread; listening pages get the event through the runtime.
void listen_event(const AppRef& app, std::string event, EventHandler handler);
void emit_event(const AppRef& app, std::string_view event, std::string payload);

// Threads, tasks and the clock go through the runtime so that tests can run them on virtual
// time. spawn_thread starts a detached thread with the platform's default stack.
Result<> spawn_thread(const AppRef& app, std::function<void()> body);
// Runs the task on the framework's worker runtime; nothing waits for it.
void spawn_task(const AppRef& app, std::function<void()> task);
Instant monotonic_now(const AppRef& app);
Duration elapsed_since(const AppRef& app, Instant start);
void sleep_for(const AppRef& app, Duration duration);

// Starts a new copy of the program with the same arguments and ends this one.
void restart_app(const AppRef& app);

// Facility state, one value per type, set during the facility's set-up.
void set_facility_state(const AppRef& app, std::type_index type, std::shared_ptr<void> state);
std::shared_ptr<void> facility_state(const AppRef& app, std::type_index type);

template <class T>
void set_facility(const AppRef& app, std::shared_ptr<T> state) {
    set_facility_state(app, typeid(T), std::move(state));
}

template <class T>
std::shared_ptr<T> facility(const AppRef& app) {
    return std::static_pointer_cast<T>(facility_state(app, typeid(T)));
}
