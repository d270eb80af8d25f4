// The application context: everything the program knows at build time,
// assembled once at start-up on the context thread and then only read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app_config.h"
#include "error.h"
#include "package_meta.h"
#include "page_provider.h"
#include "page_table.h"
#include "permission_table.h"
#include "window_icon.h"

// The context thread's name (32 characters) and what the process reports and
// exits with when building the context fails (54 characters and a line feed).
inline constexpr std::string_view CONTEXT_THREAD_NAME = "corvel-generated-context-creator";
inline constexpr std::string_view CONTEXT_FAILED_MESSAGE =
    "The Corvel: failed to create the generated app context\n";
inline constexpr int CONTEXT_FAILED_STATUS = 101;

struct AppContext {
    AppConfig config;
    PageProvider pages;
    std::optional<WindowIcon> default_window_icon;
    std::optional<std::vector<std::uint8_t>> app_icon;
    PackageMeta package;
    PermissionTable permissions;
    std::optional<std::vector<std::string>> facility_scripts;
};

// Copies the table; the context stays valid after the caller's value is gone.
// Fails only where a constant of the build would be malformed.
Result<AppContext> build_app_context(const PageTable& pages);
