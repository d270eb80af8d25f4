/*
 * Sets the shell up once the application starts. It parses the remote address and creates the
 * hidden main window first, because the steps after it need that window. It then registers the URL
 * schemes, listens for links that arrive later and sends a launch link into the main window. Last,
 * it starts the update check as a task and the offline fallback on its own thread.
 */
#include "shell_setup.h"

#include <string>

#include "boot.h"
#include "deep_links.h"
#include "fatal.h"
#include "link_registry.h"
#include "navigation.h"
#include "settings.h"
#include "update_task.h"
#include "url.h"

std::string init_script() {
    return "window.__VIZUVOZIV_DESKTOP__='" + std::string(SHELL_TOKEN) + "';";
}

namespace {

WindowOptions main_window_options() {
    WindowOptions options;
    options.title = std::string(MAIN_WINDOW_TITLE);
    options.inner_size = MAIN_WINDOW_SIZE;
    options.min_inner_size = MAIN_WINDOW_MIN_SIZE;
    options.visible = Visible::No;
    options.centered = Centered::Yes;
    options.init_scripts = {init_script()};
    options.navigation_handler = allow_navigation;
    return options;
}

// The first error stops the loop; the start goes on without the remaining schemes.
void register_schemes(const AppRef& app) {
    for (auto& scheme : configured_schemes(app)) {
        if (!register_url_scheme(app, scheme)) return;
    }
}

// A link that started the program opens its place; the boot reveals "main" as usual.
void open_first_launch_link(const AppRef& app, const WindowRef& main) {
    auto link = current_link(app);
    if (!link) return;
    auto url = parse_url(*link);
    if (!url) return;
    if (auto target = compose_deep_link(*url)) (void)navigate_window(main, *target);
}

}  // namespace

Result<> setup_shell(AppRef app) {
    // A bad remote address or a failed window creation stops setup with that error, and nothing
    // after it runs.
    auto url = parse_url(REMOTE_APP_URL);
    if (!url) return std::unexpected(url.error());
    auto main = build_window(app, std::string(MAIN_LABEL), *url, main_window_options());
    if (!main) return std::unexpected(main.error());
    register_schemes(app);
    // Links handed over while the program runs go to handle_open_url; the link that started the
    // program is handled just below.
    listen_event(app, std::string(OPENED_LINKS_EVENT), handle_open_url);
    open_first_launch_link(app, *main);
    spawn_task(app, [app] { check_for_update(app); });
    auto fallback = spawn_thread(app, [app] { offline_fallback(app); });
    // The update task's result is not checked, but the offline fallback must have its thread:
    // failing to start it ends the program through fatal.
    if (!fallback) fatal("failed to spawn thread: " + fallback.error().message);
    return {};
}
