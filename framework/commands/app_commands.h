// The app group's queries (identity, framework version, window support) and the resources
// group: closing a handle a page holds.
#pragma once

#include "command_dispatch.h"

// The version of this framework, which pages may read.
inline constexpr std::string_view FRAMEWORK_VERSION = "1.0.0";

void add_app_commands(CommandTable& commands);
