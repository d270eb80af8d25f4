#include "gtk_world.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>

#include "app_context.h"
#include "external_opener.h"
#include "gtk_testing.h"

// The process's environment, passed on unchanged to the spawned Xvfb.
extern char** environ;

// The toolkit's libraries leave allocations behind at exit that a leak report cannot tell from
// ours; the other checks of the sanitizers stay on.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace {

// Path and HTML pairs served by the loopback server. /with-frame loads /inner in a frame, then
// moves itself to /refused-page 100 ms after load. /links holds two new-window links, one to an
// https address and one to a local page.
const char* const PAGES_FOR_THE_TESTS[][2] = {
    {"/plain", "<h1>plain</h1>"},
    {"/inner", "<p>inner</p>"},
    {"/refused-page", "<h1>never shown</h1>"},
    {"/with-frame",
     "<iframe src='/inner'></iframe>"
     "<script>onload = () => setTimeout(() => location.href = '/refused-page', 100)</script>"},
    {"/links",
     "<a id=blank target=_blank href='https://browser.test/blank'>b</a>"
     "<a id=local target=_blank href='corvel://shell.localhost/splash.html'>l</a>"},
};

// Ends the test's own display with the process.
struct XvfbProcess {
    pid_t pid = 0;
    // pid stays 0 until a spawn succeeds, so nothing is signalled when Xvfb never started.
    ~XvfbProcess() {
        if (pid > 0) kill(pid, SIGTERM);
    }
};

// Starts Xvfb on a free display and returns its name, or "" when it cannot run.
std::string start_xvfb(pid_t& xvfb) {
    // -displayfd makes Xvfb choose a free display and write its number and a newline to this pipe.
    // The child must inherit the write end, so the pipe is not made close-on-exec.
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return "";
    auto fd_arg = std::to_string(pipe_fds[1]);
    std::string program = "/usr/bin/Xvfb";
    std::vector<std::string> args{program, "-displayfd",   fd_arg,      "-screen",
                                  "0",     "1280x1024x24", "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    // Xvfb's stdout and stderr go to /dev/null so its messages do not mix into the test output.
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    int spawned = posix_spawn(&xvfb, program.c_str(), &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    // Closing the parent's copy of the write end makes the read below end at end of file if Xvfb
    // exits without writing a number.
    close(pipe_fds[1]);
    if (spawned != 0) return "";
    std::string number;
    char c;
    while (read(pipe_fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(pipe_fds[0]);
    // A reply of "99\n" gives ":99". If nothing was read, Xvfb did not report a display.
    return number.empty() ? "" : ":" + number;
}

void set_up_environment(const std::filesystem::path& folder) {
    auto bin = folder / "bin";
    std::filesystem::create_directories(bin);
    // A shell script that appends its first argument as one line to opened.log; owner_all below
    // makes it executable.
    std::ofstream(bin / "xdg-open")
        << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << (folder / "opened.log").string() << "'\n";
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    setenv("PATH", (bin.string() + ":" + std::getenv("PATH")).c_str(), 1);
    // Forces X11 so the toolkit uses the Xvfb display named in DISPLAY.
    setenv("GDK_BACKEND", "x11", 1);
    setenv("HOME", folder.c_str(), 1);
    setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
    // With an overwrite flag of 0, a value already set in the environment is kept.
    setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
    setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
}

void build_world(GtkWorld& world) {
    char pattern[] = "/tmp/corvel-gtk-test-XXXXXX";
    // Each failure is written to setup_failure and building stops there, so the later steps are
    // skipped.
    if (!mkdtemp(pattern)) return void(world.setup_failure = "no temporary folder");
    world.folder = pattern;
    // Static so Xvfb outlives this call; the destructor terminates it when the process ends.
    static XvfbProcess xvfb;
    auto display = start_xvfb(xvfb.pid);
    if (display.empty()) return void(world.setup_failure = "Xvfb did not start");
    // DISPLAY and the rest of the environment must be set before the app is built further down.
    setenv("DISPLAY", display.c_str(), 1);
    set_up_environment(world.folder);
    std::map<std::string, std::string> pages;
    for (const auto& page : PAGES_FOR_THE_TESTS) pages[page[0]] = page[1];
    world.http = start_loopback_http(std::move(pages));
    auto context = build_app_context(embedded_page_table());
    if (!context) return void(world.setup_failure = context.error().message);
    AppBuilder builder;
    // The handlers capture the static world by reference, which stays valid for the process's
    // life.
    set_page_load_handler(builder, [&world](const WindowRef& view, const PageLoadNotice& notice) {
        world.loads.push_back({view.label, notice.url, notice.phase});
    });
    set_load_failed_handler(builder, [&world](const WindowRef& view, const LoadFailedNotice& n) {
        world.failed_loads.emplace_back(view.label, n.url);
        // Lets a test react to a failed load; nothing runs unless a test sets it.
        if (world.on_failed_load) world.on_failed_load(view, n);
    });
    set_external_link_handler(builder,
                              [](const Url& url) { (void)open_externally(url_href(url)); });
    auto app = build_app(std::move(builder), std::move(*context));
    if (!app) return void(world.setup_failure = app.error().message);
    world.app = *app;
}

}  // namespace

// built is set before build_world runs, so a failed build is not retried. Every call then returns
// the same world with its setup_failure.
GtkWorld& gtk_world() {
    static GtkWorld world;
    static bool built = false;
    if (!built) {
        built = true;
        build_world(world);
        // A hidden window that stays open, so that closing a test's window never ends the loop.
        WindowOptions hidden;
        hidden.visible = Visible::No;
        // Without a built app there is nothing to add a window to, and setup_failure already says
        // why.
        if (!world.app.shared) return world;
        auto anchor = build_window(world.app, "anchor", *parse_url("about:blank"), hidden);
        if (!anchor) world.setup_failure = anchor.error().message;
    }
    return world;
}

bool pump_until(const std::function<bool()>& done, double seconds) {
    // Converts fractional seconds to Duration; for example, 0.5 becomes half a second in its
    // units.
    auto timeout = std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds));
    return run_event_loop_until_for_testing(done, timeout);
}

void pump_for(double seconds) {
    // The condition never holds, so the loop always runs for the whole time.
    pump_until([] { return false; }, seconds);
}

// Matches label, address and phase exactly against the records gathered by the handlers in
// build_world.
int count_loads(std::string_view label, std::string_view url, LoadPhase phase) {
    int count = 0;
    for (const auto& load : gtk_world().loads) {
        if (load.label == label && load.url == url && load.phase == phase) ++count;
    }
    return count;
}

std::vector<std::string> failed_loads_of(std::string_view label) {
    std::vector<std::string> urls;
    for (const auto& [failed_label, url] : gtk_world().failed_loads) {
        if (failed_label == label) urls.push_back(url);
    }
    return urls;
}

bool saw_load(std::string_view label, std::string_view url, LoadPhase phase) {
    return count_loads(label, url, phase) > 0;
}

// An absent log, as when nothing has been opened yet, reads as an empty list.
std::vector<std::string> opened_externally() {
    std::ifstream log(gtk_world().folder / "opened.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    return lines;
}

// Uses EXPECT rather than ASSERT, so a failure is reported and the test goes on with a WindowRef
// that may name no window.
WindowRef open_test_window(const std::string& label, const std::string& address,
                           WindowOptions options) {
    auto& world = gtk_world();
    auto url = parse_url(address);
    EXPECT_TRUE(url) << address;
    auto window = build_window(world.app, label, *url, std::move(options));
    EXPECT_TRUE(window) << (window ? "" : window.error().message);
    // The recorded url must equal the address string as given for this wait to end.
    EXPECT_TRUE(pump_until([&] { return saw_load(label, address, LoadPhase::Finished); }))
        << "no finished load of " << address;
    return WindowRef{world.app, label};
}

void close_test_window(const WindowRef& window) {
    EXPECT_TRUE(close_window(window));
    // Waits until the app no longer finds the label, that is, until the event loop has processed
    // the close.
    EXPECT_TRUE(pump_until([&] { return !find_window(window.app, window.label); }));
}
