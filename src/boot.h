// The boot sequence: boot stages in the splash, the reveal of "main" once its page has
// loaded, and the offline page when nothing has loaded in time.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include "app.h"

inline constexpr std::uint64_t MIN_SPLASH_MS = 3200;
inline constexpr std::chrono::milliseconds SPLASH_EXIT_MS{780};
inline constexpr std::chrono::seconds OFFLINE_FALLBACK_SECS{15};

inline constexpr std::string_view MAIN_LABEL = "main";
inline constexpr std::string_view SPLASH_LABEL = "splashscreen";

inline constexpr std::string_view STAGE_REACHING_EDGE_JS =
    "window.bootStage&&bootStage('REACHING THE EDGE')";
inline constexpr std::string_view STAGE_UPDATING_SHELL_JS =
    "window.bootStage&&bootStage('UPDATING THE SHELL')";
inline constexpr std::string_view BOOT_READY_JS = "window.zodiRazovido&&zodiRazovido()";

// The maker's domain or a host under it.
bool is_maker_host(std::string_view host);

// Evaluates a stage script in the splash while the boot runs.
void splash_stage(const AppRef& app, std::string_view script);

// The page-load handler of every web view; only "main" counts.
void handle_page_load(const WindowRef& webview, const PageLoadNotice& notice);

// Finishes the boot once; later calls return at once.
void finish_boot(const AppRef& app);
void finish_boot_now(AppRef app);
void finish_boot_after(AppRef app, std::uint64_t delay_ms);

// Body of the thread that sends "main" to the offline page when the boot has not finished.
void offline_fallback(AppRef app);

// The offline page's address, with the remote application as its return address.
std::string offline_page_url();
