/*
 * Implements the application handle over AppShared. Window, thread, clock and monitor calls
 * forward to the runtime, which make_app leaves for the caller to set. Listener lists, facility
 * state and the final-exit flag live in AppShared behind its mutex. Event, notice and final-exit
 * delivery copy the handlers under the lock and call them after releasing it, so a handler may
 * listen or emit without deadlocking.
 */
#include "app.h"

#include "app_shared.h"

namespace {

// Dereferences without a check: every call through here needs the runtime already set on
// AppShared.
Runtime& runtime(const AppRef& app) {
    return *app.shared->runtime;
}

}  // namespace

AppRef make_app(std::shared_ptr<const AppContext> context) {
    auto shared = std::make_shared<AppShared>();
    shared->context = std::move(context);
    return AppRef{std::move(shared)};
}

void add_facility(AppBuilder& builder, Facility facility) {
    builder.facilities.push_back(std::move(facility));
}
void set_setup_hook(AppBuilder& builder, SetupHook hook) {
    builder.setup_hook = std::move(hook);
}
void set_page_load_handler(AppBuilder& builder, PageLoadHandler handler) {
    builder.page_load_handler = std::move(handler);
}
void set_load_failed_handler(AppBuilder& builder, LoadFailedHandler handler) {
    builder.load_failed_handler = std::move(handler);
}
void set_external_link_handler(AppBuilder& builder, ExternalLinkHandler handler) {
    builder.external_link_handler = std::move(handler);
}
void set_navigation_hosts(AppBuilder& builder, NavigationHosts hosts) {
    builder.navigation_hosts = std::move(hosts);
}

const AppContext& app_context(const AppRef& app) {
    return *app.shared->context;
}

std::optional<WindowRef> find_window(const AppRef& app, std::string_view label) {
    // window_labels returns a fresh vector, so moving a label out of it is fine, and the returned
    // WindowRef owns its own copy.
    for (auto& existing : runtime(app).window_labels()) {
        if (existing == label) return WindowRef{app, std::move(existing)};
    }
    return std::nullopt;
}

std::vector<std::string> window_labels(const AppRef& app) {
    return runtime(app).window_labels();
}

Result<WindowRef> build_window(const AppRef& app, std::string label, const Url& content,
                               WindowOptions options) {
    // label is still intact here; it is moved into the WindowRef only after the runtime has built
    // the window.
    auto built = runtime(app).build_window(app, label, content, std::move(options));
    if (!built) return std::unexpected(built.error());
    return WindowRef{app, std::move(label)};
}

Result<> change_window(const WindowRef& w, WindowChange change) {
    return runtime(w.app).change_window(w.label, std::move(change));
}
Result<WindowAnswer> query_window(const WindowRef& w, WindowQuery query) {
    return runtime(w.app).query_window(w.label, query);
}

void run_on_event_loop(const AppRef& app, std::function<void()> fn) {
    runtime(app).run_on_event_loop(std::move(fn));
}

void listen_event(const AppRef& app, std::string event, EventHandler handler) {
    std::lock_guard lock(app.shared->mutex);
    // A multimap keeps every handler for an event; listening twice under the same name adds a
    // second call.
    app.shared->listeners.emplace(std::move(event), std::move(handler));
}

// Handlers run on the caller's thread, in subscription order; a listener added later does not
// see earlier announcements.
void emit_event(const AppRef& app, std::string_view event, std::string payload) {
    std::vector<EventHandler> handlers;
    decltype(app.shared->page_event_sink) page_sink;
    {
        std::lock_guard lock(app.shared->mutex);
        // std::less<> lets equal_range look up by string_view without building a string.
        auto [first, last] = app.shared->listeners.equal_range(event);
        for (auto it = first; it != last; ++it) handlers.push_back(it->second);
        page_sink = app.shared->page_event_sink;
    }
    // Handlers run outside the lock on the snapshot taken above, so a handler added during this
    // emission is not called this time.
    for (auto& handler : handlers) handler(app, payload);
    if (page_sink) page_sink(app, event, payload);
}

Result<> spawn_thread(const AppRef& app, std::function<void()> body) {
    return runtime(app).spawn_thread(std::move(body));
}
void spawn_task(const AppRef& app, std::function<void()> task) {
    runtime(app).spawn_task(std::move(task));
}
Instant monotonic_now(const AppRef& app) {
    return runtime(app).now();
}
Duration elapsed_since(const AppRef& app, Instant start) {
    // Clamped at zero, so a start later than now gives zero rather than a negative duration.
    return std::max(Duration::zero(), runtime(app).now() - start);
}
void sleep_for(const AppRef& app, Duration duration) {
    runtime(app).sleep_for(duration);
}
void restart_app(const AppRef& app) {
    runtime(app).restart();
}

void set_facility_state(const AppRef& app, std::type_index type, std::shared_ptr<void> state) {
    std::lock_guard lock(app.shared->mutex);
    // Setting the same type again replaces the earlier value.
    app.shared->facilities[type] = std::move(state);
}

std::shared_ptr<void> facility_state(const AppRef& app, std::type_index type) {
    std::lock_guard lock(app.shared->mutex);
    auto it = app.shared->facilities.find(type);
    // An unset type gives nullptr, which facility<T> hands back as an empty shared_ptr<T>.
    return it == app.shared->facilities.end() ? nullptr : it->second;
}

void listen_window_notices(const AppRef& app, WindowNoticeHandler handler) {
    std::lock_guard lock(app.shared->mutex);
    app.shared->window_notice_handlers.push_back(std::move(handler));
}

void listen_final_exit(const AppRef& app, FinalExitHandler handler) {
    std::lock_guard lock(app.shared->mutex);
    app.shared->final_exit_handlers.push_back(std::move(handler));
}

void deliver_window_notice(const AppRef& app, const WindowNotice& notice) {
    std::vector<WindowNoticeHandler> handlers;
    {
        std::lock_guard lock(app.shared->mutex);
        handlers = app.shared->window_notice_handlers;
    }
    for (auto& handler : handlers) handler(app, notice);
}

void deliver_final_exit(const AppRef& app) {
    std::vector<FinalExitHandler> handlers;
    {
        std::lock_guard lock(app.shared->mutex);
        // The flag is set under the lock, so among repeated or concurrent calls only the first
        // runs the handlers.
        if (app.shared->final_exit_delivered) return;
        app.shared->final_exit_delivered = true;
        handlers = app.shared->final_exit_handlers;
    }
    // Reverse order: the listener added last hears first.
    for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) (*it)(app);
}

Result<std::vector<MonitorBounds>> available_monitors(const AppRef& app) {
    return runtime(app).monitors();
}
