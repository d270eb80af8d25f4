/*
 * Runs the end of start-up. Stage scripts go to the splash while BOOTED is false. A finished load
 * of "main" starts a thread that calls finish_boot, either at once or after the splash's minimum
 * time. finish_boot reveals "main" and closes the splash only once, and offline_fallback sends
 * "main" to the offline page if the boot has not finished after its wait.
 */
#include "boot.h"

#include <string>

#include "boot_state.h"
#include "fatal.h"
#include "navigation_rule.h"
#include "offline_return.h"
#include "settings.h"
#include "url.h"

void splash_stage(const AppRef& app, std::string_view script) {
    // No stage script is sent once the ready script may have run.
    if (BOOTED.load()) return;
    if (auto splash = find_window(app, SPLASH_LABEL)) {
        (void)eval_script(*splash, std::string(script));
    }
}

namespace {

std::uint64_t delay_for_maker_page(const AppRef& app) {
    auto start = read_once(START);
    // With no recorded start there is no padding.
    if (!start) return 0;
    auto elapsed = elapsed_since(app, *start);
    auto elapsed_ms =
        std::uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    // Pads a maker page up to MIN_SPLASH_MS after START: 1000 ms elapsed gives a 2200 ms delay,
    // and 4000 ms gives 0.
    return elapsed_ms <= MIN_SPLASH_MS ? MIN_SPLASH_MS - elapsed_ms : 0;
}

void start_finisher(const AppRef& app, std::function<void()> body) {
    if (!spawn_thread(app, std::move(body))) fatal("failed to spawn finish-boot thread");
}

}  // namespace

bool is_maker_host(std::string_view host) {
    return host_in_domain(host, MAKER_DOMAIN);
}

void handle_page_load(const WindowRef& webview, const PageLoadNotice& notice) {
    if (webview.label != MAIN_LABEL) return;
    if (notice.phase != LoadPhase::Finished) {
        splash_stage(webview.app, STAGE_REACHING_EDGE_JS);
        return;
    }
    auto url = parse_url(notice.url);
    // A URL that fails to parse, or has no host, finishes the boot at once.
    auto host = url ? url_host(*url) : std::nullopt;
    if (host && is_maker_host(*host)) {
        auto delay = delay_for_maker_page(webview.app);
        // finish_boot sleeps, so it runs on its own thread instead of inside this handler.
        start_finisher(webview.app, [app = webview.app, delay] { finish_boot_after(app, delay); });
    } else {
        start_finisher(webview.app, [app = webview.app] { finish_boot_now(app); });
    }
}

void finish_boot(const AppRef& app) {
    // exchange lets exactly one caller through, even when several finisher threads race; each
    // later load of "main" returns here.
    if (BOOTED.exchange(true)) return;
    if (auto splash = find_window(app, SPLASH_LABEL)) {
        (void)eval_script(*splash, std::string(BOOT_READY_JS));
    }
    // The ready script runs for SPLASH_EXIT_MS before "main" appears and the splash closes.
    sleep_for(app, SPLASH_EXIT_MS);
    if (auto main = find_window(app, MAIN_LABEL)) {
        (void)show_window(*main);
        (void)focus_window(*main);
    }
    if (auto splash = find_window(app, SPLASH_LABEL)) (void)close_window(*splash);
}

void finish_boot_now(AppRef app) {
    finish_boot(app);
}

void finish_boot_after(AppRef app, std::uint64_t delay_ms) {
    sleep_for(app, std::chrono::milliseconds(delay_ms));
    finish_boot(app);
}

std::string offline_page_url() {
    return offline_page_url_to(REMOTE_APP_URL);
}

void offline_fallback(AppRef app) {
    sleep_for(app, OFFLINE_FALLBACK_SECS);
    // Checked after the wait, so a boot that finished in the meantime keeps its page.
    if (BOOTED.load()) return;
    auto main = find_window(app, MAIN_LABEL);
    if (!main) return;
    auto url = parse_url(offline_page_url());
    if (!url) return;
    (void)navigate_window(*main, *url);
}
