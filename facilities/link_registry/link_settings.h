// LinkRegistry's settings: the URL schemes it registers and takes up from launch arguments.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "error.h"

// The facility's key among the application's facility settings.
inline constexpr std::string_view LINK_SETTINGS_KEY = "deep-link";

struct LinkSettings {
    std::vector<std::string> schemes;  // in configuration order
};

// Reads {"desktop": {"schemes": ["..."]}}; any other shape is an error.
Result<LinkSettings> parse_link_settings(const nlohmann::json& value);
