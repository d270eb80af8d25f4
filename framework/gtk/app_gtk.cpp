// build_app and run_app on GTK: the event loop, the facilities' set-up, the configured windows and
// the setup hook.
#include <cstdio>
#include <cstdlib>

#include "app_context.h"
#include "app_shared.h"
#include "command_channel_gtk.h"
#include "configured_windows.h"
#include "exit_signals_gtk.h"
#include "gtk_runtime.h"
#include "local_pages_gtk.h"
#include "web_context_gtk.h"
#include "web_extension_host_gtk.h"
#include "window_lookup_gtk.h"

namespace {

// Process status used when the windows or the setup hook fail at start.
constexpr int SETUP_FAILED_STATUS = 101;

std::unique_ptr<GtkRuntime> make_runtime(AppBuilder& builder) {
    auto runtime = std::make_unique<GtkRuntime>();
    // The thread that builds the app is recorded as the event loop's thread.
    runtime->loop_thread = std::this_thread::get_id();
    runtime->web_view_hooks =
        WebViewHooks{std::move(builder.page_load_handler), std::move(builder.load_failed_handler),
                     std::move(builder.external_link_handler)};
    runtime->navigation_hosts = std::move(builder.navigation_hosts);
    return runtime;
}

Result<> set_up_facilities(const AppRef& app, const std::vector<Facility>& facilities) {
    // Every facility's page scripts are gathered before any setup runs. Setups then run in order,
    // and the first failure stops the rest.
    for (const auto& facility : facilities) {
        auto& scripts = app.shared->page_scripts;
        scripts.insert(scripts.end(), facility.page_scripts.begin(), facility.page_scripts.end());
    }
    for (const auto& facility : facilities) {
        if (!facility.setup) continue;
        if (auto done = facility.setup(app); !done) return done;
    }
    return {};
}

// Runs once, on the event loop's first turn.
void start_app(const AppRef& app) {
    // Windows come first, and the setup hook runs only when creating them succeeded; either
    // failure ends the process.
    auto started = create_configured_windows(app);
    if (started && app.shared->setup_hook) started = app.shared->setup_hook(app);
    if (started) return;
    std::fprintf(stderr, "Failed to setup app: %s\n", started.error().message.c_str());
    std::exit(SETUP_FAILED_STATUS);
}

}  // namespace

Result<AppRef> build_app(AppBuilder builder, AppContext context) {
    // Fails early when GTK cannot start, for example when there is no display.
    if (!gtk_init_check(nullptr, nullptr)) return fail("cannot initialise GTK: no display");
    auto app = make_app(std::make_shared<const AppContext>(std::move(context)));
    auto runtime = make_runtime(builder);
    // The reference is taken before the runtime moves into the shared state. Moving the unique_ptr
    // leaves the object where it is, so the lookups below may capture it.
    auto& gtk_runtime = *runtime;
    runtime->app = app.shared;
    app.shared->runtime = std::move(runtime);
    app.shared->setup_hook = std::move(builder.setup_hook);
    // Windows are found by label or by their web view, both through the runtime's loop-side state.
    set_window_lookup(app, WindowLookup{
                               [&gtk_runtime](std::string_view label) -> NativeWindow* {
                                   auto* state = gtk_runtime.find_on_loop(label);
                                   return state ? &state->native : nullptr;
                               },
                               [&gtk_runtime](WebKitWebView* web_view) -> NativeWindow* {
                                   auto* state = gtk_runtime.window_for_web_view(web_view);
                                   return state ? &state->native : nullptr;
                               },
                           });
    if (auto done = set_up_facilities(app, builder.facilities); !done) {
        return std::unexpected(done.error());
    }
    // After the facilities: a later launch has handed over by now and starts no web processes.
    gtk_runtime.web_context = make_web_context(app_context(app).config.identifier);
    serve_web_extension(gtk_runtime.web_context.get(), gtk_runtime.policed_pages,
                        gtk_runtime.navigation_hosts);
    register_local_pages(gtk_runtime.web_context.get(), app);
    serve_page_events(app);
    return app;
}

void run_app(AppRef app) {
    end_loop_on_exit_signals();
    // Queued so that start_app runs once gtk_main is turning the loop. gtk_main returns only when
    // the loop ends, and the final exit is delivered before the process exits with status 0.
    queue_on_loop([app] { start_app(app); });
    gtk_main();
    deliver_final_exit(app);
    std::exit(0);
}
