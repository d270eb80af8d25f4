#include "shell_setup.h"

#include <string>

#include "boot.h"
#include "fatal.h"
#include "navigation.h"
#include "settings.h"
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

}  // namespace

Result<> setup_shell(AppRef app) {
    auto url = parse_url(REMOTE_APP_URL);
    if (!url) return std::unexpected(url.error());
    auto main = build_window(app, std::string(MAIN_LABEL), *url, main_window_options());
    if (!main) return std::unexpected(main.error());
    auto fallback = spawn_thread(app, [app] { offline_fallback(app); });
    if (!fallback) fatal("failed to spawn thread: " + fallback.error().message);
    return {};
}
