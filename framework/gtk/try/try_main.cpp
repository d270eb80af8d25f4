// Opens the configured splash window, then a window on the local offline page and one on the
// address given as the first argument, and prints every page load. A second argument is an
// address the second window is sent to from another thread three seconds later.
#include <cstdio>
#include <string>

#include "app.h"
#include "app_context.h"
#include "local_origin.h"

namespace {

void print_load(const WindowRef& webview, const PageLoadNotice& notice) {
    std::printf("load %s %s %s\n", webview.label.c_str(),
                notice.phase == LoadPhase::Started ? "started" : "finished", notice.url.c_str());
    std::fflush(stdout);
}

Result<> open_window(const AppRef& app, std::string label, const std::string& address) {
    auto url = parse_url(address);
    if (!url) return std::unexpected(url.error());
    WindowOptions options;
    options.title = label;
    options.inner_size = {640, 480};
    options.init_scripts = {"window.__TRY__='" + label + "';"};
    options.navigation_handler = [label](const Url& to) {
        std::printf("navigate %s %s\n", label.c_str(), url_href(to).c_str());
        std::fflush(stdout);
        return to.path != "/refused.html";
    };
    auto built = build_window(app, std::move(label), *url, std::move(options));
    if (!built) return std::unexpected(built.error());
    return {};
}

void navigate_later(const AppRef& app, const std::string& address) {
    sleep_for(app, std::chrono::seconds(3));
    auto window = find_window(app, "remote");
    auto url = parse_url(address);
    if (!window || !url) return;
    auto sent = navigate_window(*window, *url);
    std::printf("navigate_window %s\n", sent ? "queued" : sent.error().message.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    std::string remote = argc > 1 ? argv[1] : "https://example.com/";
    std::string later = argc > 2 ? argv[2] : "";
    auto context = build_app_context(embedded_page_table());
    if (!context) return 1;
    AppBuilder builder;
    set_page_load_handler(builder, print_load);
    set_setup_hook(builder, [remote, later](AppRef app) -> Result<> {
        auto local = open_window(app, "local", local_origin() + "/offline.html?to=" + remote);
        if (!local) return local;
        if (!later.empty()) (void)spawn_thread(app, [app, later] { navigate_later(app, later); });
        return open_window(app, "remote", remote);
    });
    auto app = build_app(std::move(builder), std::move(*context));
    if (!app) {
        std::fprintf(stderr, "%s\n", app.error().message.c_str());
        return 101;
    }
    run_app(*app);
}
