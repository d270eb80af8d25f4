// Opens the configured splash window, then a window on the local offline page and one on the
// address given as the first argument, and prints every page load.
#include <cstdio>
#include <string>

#include "app.h"
#include "app_context.h"
#include "local_origin.h"

namespace {

void print_load(const Webview& webview, const PageLoadNotice& notice) {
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
        return to.host != "blocked.invalid";
    };
    auto built = build_window(app, std::move(label), *url, std::move(options));
    if (!built) return std::unexpected(built.error());
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    std::string remote = argc > 1 ? argv[1] : "https://example.com/";
    auto context = build_app_context(embedded_page_table());
    if (!context) return 1;
    AppBuilder builder;
    set_page_load_handler(builder, print_load);
    set_setup_hook(builder, [remote](AppRef app) -> Result<> {
        auto local = open_window(app, "local", local_origin() + "/offline.html?to=" + remote);
        if (!local) return local;
        return open_window(app, "remote", remote);
    });
    auto app = build_app(std::move(builder), std::move(*context));
    if (!app) {
        std::fprintf(stderr, "%s\n", app.error().message.c_str());
        return 101;
    }
    run_app(*app);
}
