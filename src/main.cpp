// The program's entry: the start-up order, step by step.
#include <string>
#include <vector>

#include "app.h"
#include "app_context.h"
#include "boot.h"
#include "boot_state.h"
#include "external_opener.h"
#include "fatal.h"
#include "named_thread.h"
#include "navigation.h"
#include "offline_return.h"
#include "shell_facilities.h"
#include "shell_setup.h"

namespace {

constexpr std::size_t CONTEXT_THREAD_STACK = 8 * 1024 * 1024;

AppContext build_context_on_own_thread(const PageTable& pages) {
    // Starts as a failure, so a thread that ends without assigning still leaves an error here.
    Result<AppContext> built = fail("the thread ended without a context");
    // The body writes `built` by reference, and `built` is read only after join_thread returns.
    auto thread = spawn_named_thread(std::string(CONTEXT_THREAD_NAME), CONTEXT_THREAD_STACK,
                                     [&] { built = build_app_context(pages); });
    // Without this thread the context cannot be built, so start-up stops.
    if (!thread) fatal("unable to create thread with 8MiB stack: " + thread.error().message);
    // A failed join replaces whatever the thread stored.
    if (auto joined = join_thread(*thread); !joined) built = std::unexpected(joined.error());
    if (!built) {
        print_error("thread '" + std::string(CONTEXT_THREAD_NAME) +
                    "' failed: " + built.error().message + "\n");
        print_error(CONTEXT_FAILED_MESSAGE);
        exit_process(CONTEXT_FAILED_STATUS);
    }
    return std::move(*built);
}

}  // namespace

int main(int argc, char** argv) {
    // Runs first, before any other thread exists, as OnceInstant requires; the maker-page delay is
    // measured from this instant.
    set_once(START, Clock::now());
    std::vector<std::string> args(argv, argv + argc);

    AppBuilder builder;
    add_shell_facilities(builder, args);
    set_setup_hook(builder, setup_shell);
    set_page_load_handler(builder, handle_page_load);
    set_load_failed_handler(builder, handle_failed_load);
    // External links go to open_externally, and its result is discarded.
    set_external_link_handler(builder,
                              [](const Url& url) { (void)open_externally(url_href(url)); });
    set_navigation_hosts(builder, shell_navigation_hosts());

    PageTable pages = embedded_page_table();
    // The context is built and joined before build_app takes it; a failure ends the process inside
    // the helper.
    AppContext context = build_context_on_own_thread(pages);

    auto app = build_app(std::move(builder), std::move(context));
    if (!app) fatal("error while running The Corvel: " + app.error().message);
    run_app(*app);
}
