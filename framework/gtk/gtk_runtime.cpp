/*
 * Implements the GTK runtime by funnelling work onto the default GLib main context. queue_on_loop
 * wraps a heap-held callable in an idle source, and cross-thread builds and queries block on a
 * promise that the queued call fills. The label-keyed registry is read and written only under the
 * mutex, while window objects are built, changed and looked up on the loop thread. A window is
 * built and registered by build_window_on_loop, which also wires its forget hook to forget_window;
 * that hook erases the entry and ends the loop once the registry is empty.
 */
#include "gtk_runtime.h"

#include <cstdio>
#include <future>
#include <system_error>

#include "app_context.h"
#include "app_shared.h"
#include "menu_bar_gtk.h"
#include "restart_posix.h"
#include "window_geometry_gtk.h"
#include "window_gtk.h"
#include "window_operations_gtk.h"
#include "window_queries_gtk.h"
#include "window_signals_gtk.h"

namespace {

// Runs the queued callable once; returning G_SOURCE_REMOVE destroys the source, which makes GLib
// call delete_queued to free the callable.
gboolean run_queued(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

void delete_queued(gpointer data) {
    delete static_cast<std::function<void()>*>(data);
}

// The origin of a window's first address: scheme, "://", host and ":port" when one is given.
std::string origin_of(const Url& url) {
    std::string origin = url.scheme + "://" + url.host.value_or("");
    if (url.port) origin += ":" + std::to_string(*url.port);
    return origin;
}

std::vector<std::string> scripts_for(const AppRef& app, const WindowOptions& options) {
    std::vector<std::string> scripts = app.shared->page_scripts;
    scripts.insert(scripts.end(), options.init_scripts.begin(), options.init_scripts.end());
    return scripts;
}

Error no_window(std::string_view label) {
    return Error{"no window labelled \"" + std::string(label) + "\""};
}

}  // namespace

// Always queued, also on the loop thread itself: calls keep their order, and a handler never
// re-enters WebKit from inside one of its own signals.
void queue_on_loop(std::function<void()> fn) {
    // Default priority rather than the idle priority, so queued calls are dispatched alongside
    // ordinary events instead of waiting until the loop has nothing else to do.
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, run_queued, new std::function<void()>(std::move(fn)),
                          delete_queued);
    g_source_attach(source, g_main_context_default());
    // The context holds its own reference once the source is attached, so dropping ours leaves the
    // source alive until it is dispatched and removed.
    g_source_unref(source);
}

std::vector<std::string> GtkRuntime::window_labels() {
    std::lock_guard lock(mutex);
    std::vector<std::string> labels;
    for (const auto& entry : windows) labels.push_back(entry.first);
    return labels;
}

Result<> GtkRuntime::build_window(const AppRef& app, std::string label, const Url& content,
                                  WindowOptions options) {
    // On the loop thread the queued call could never run while this thread waited on the future,
    // so the build happens inline.
    if (std::this_thread::get_id() == loop_thread) {
        return build_window_on_loop(app, std::move(label), content, std::move(options));
    }
    // std::function needs a copyable callable and std::promise is move-only, so the promise
    // travels in a shared_ptr; result.get() blocks until the loop has run the build.
    auto done = std::make_shared<std::promise<Result<>>>();
    auto result = done->get_future();
    queue_on_loop([this, app, label = std::move(label), content, options = std::move(options),
                   done]() mutable {
        done->set_value(build_window_on_loop(app, std::move(label), content, std::move(options)));
    });
    return result.get();
}

Result<> GtkRuntime::build_window_on_loop(const AppRef& app, std::string label, const Url& content,
                                          WindowOptions options) {
    // A duplicate label fails before any widget is created, leaving the existing window untouched.
    if (find_on_loop(label)) return fail("a window labelled \"" + label + "\" already exists");
    auto state = std::make_unique<WindowState>();
    auto& native = state->native;
    // The window's scripts are the app's page scripts followed by its own init scripts, in that
    // order.
    native = create_native_window(web_context.get(), options, scripts_for(app, options),
                                  app_context(app).default_window_icon);
    native.app = app.shared;
    native.label = label;
    native.origin = origin_of(content);
    state->view.hooks = &web_view_hooks;
    state->view.navigation_handler = std::move(options.navigation_handler);
    if (state->view.navigation_handler) {
        policed_pages.push_back(webkit_web_view_get_page_id(native.web_view));
    }
    // The hook captures this, so the runtime must outlive every window state it creates.
    state->forget = [this](const WindowState& gone) { forget_window(gone); };
    connect_window_signals(*state);
    draw_window_menu(native);
    {
        std::lock_guard lock(mutex);
        windows.emplace(std::move(label), std::move(state));
    }
    report_window(native, WindowNoticeKind::Created);
    webkit_web_view_load_uri(native.web_view, url_href(content).c_str());
    present_native_window(native, options);
    return {};
}

WindowState* GtkRuntime::find_on_loop(std::string_view label) {
    std::lock_guard lock(mutex);
    auto it = windows.find(label);
    return it == windows.end() ? nullptr : it->second.get();
}

WindowState* GtkRuntime::window_for_web_view(WebKitWebView* web_view) {
    std::lock_guard lock(mutex);
    for (const auto& entry : windows) {
        if (entry.second->native.web_view == web_view) return entry.second.get();
    }
    return nullptr;
}

void GtkRuntime::forget_window(const WindowState& state) {
    // Copied first because erasing the entry destroys the WindowState that state refers to.
    std::string label = state.native.label;
    bool last = false;
    {
        std::lock_guard lock(mutex);
        windows.erase(label);
        last = windows.empty();
    }
    // The loop is quit outside the lock, and only when this erase emptied the registry.
    if (last) gtk_main_quit();
}

Result<> GtkRuntime::on_window(std::string_view label,
                               std::function<void(WindowState&)> operation) {
    {
        std::lock_guard lock(mutex);
        // The label is checked now but the operation runs later, so it is looked up again on the
        // loop; a window gone by then is skipped, although this call already returned success.
        if (!windows.contains(label)) return std::unexpected(no_window(label));
    }
    queue_on_loop([this, label = std::string(label), operation = std::move(operation)] {
        if (auto* state = find_on_loop(label)) operation(*state);
    });
    return {};
}

Result<> GtkRuntime::change_window(std::string_view label, WindowChange change) {
    return on_window(label, [change = std::move(change)](WindowState& w) {
        apply_window_change(w.native, change);
    });
}

template <class T>
Result<T> GtkRuntime::answer_on_loop(std::function<Result<T>()> query) {
    // Same inline path as build_window: waiting here on the loop thread would deadlock.
    if (std::this_thread::get_id() == loop_thread) return query();
    auto done = std::make_shared<std::promise<Result<T>>>();
    auto answer = done->get_future();
    queue_on_loop([query = std::move(query), done] { done->set_value(query()); });
    return answer.get();
}

Result<WindowAnswer> GtkRuntime::query_window(std::string_view label, WindowQuery query) {
    // The label is copied into the lambda because the caller's string_view need not outlive the
    // queued call.
    return answer_on_loop<WindowAnswer>([this, label = std::string(label), query] {
        if (auto* state = find_on_loop(label))
            return Result<WindowAnswer>(
                answer_window_query(state->native.window, state->native.known_outer, query));
        return Result<WindowAnswer>(std::unexpected(no_window(label)));
    });
}

Result<std::vector<MonitorBounds>> GtkRuntime::monitors() {
    return answer_on_loop<std::vector<MonitorBounds>>(list_monitors);
}

void GtkRuntime::run_on_event_loop(std::function<void()> fn) {
    queue_on_loop(std::move(fn));
}

Result<> GtkRuntime::spawn_thread(std::function<void()> body) {
    // std::thread throws std::system_error when a thread cannot be created; that becomes a failed
    // Result instead of an exception.
    try {
        std::thread(std::move(body)).detach();
    } catch (const std::system_error& error) {
        return fail(error.what());
    }
    return {};
}

// The worker runtime is one detached thread per task: the program runs one task per launch.
void GtkRuntime::spawn_task(std::function<void()> task) {
    // A task that cannot start is only reported on stderr; the caller gets no result back.
    if (auto started = spawn_thread(std::move(task)); !started) {
        fprintf(stderr, "cannot start a task: %s\n", started.error().message.c_str());
    }
}

Instant GtkRuntime::now() {
    return Clock::now();
}

void GtkRuntime::sleep_for(Duration duration) {
    std::this_thread::sleep_for(duration);
}

void GtkRuntime::restart() {
    restart_program();
}
