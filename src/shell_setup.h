// The setup hook: creates the hidden main window and starts what runs beside the boot.
#pragma once

#include <string_view>

#include "app.h"

inline constexpr std::string_view MAIN_WINDOW_TITLE = "The Corvel.";
inline constexpr LogicalSize MAIN_WINDOW_SIZE{1280.0, 840.0};
inline constexpr LogicalSize MAIN_WINDOW_MIN_SIZE{1100.0, 700.0};
inline constexpr std::string_view SHELL_TOKEN = "VizUvozivDesktop/2.0";

std::string init_script();

Result<> setup_shell(AppRef app);
