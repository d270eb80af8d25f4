// The program's whole configuration, fixed at build time.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

// Logical pixels; the names differ from the framework's own size type on purpose.
struct WindowPosition {
    double x;
    double y;
};

struct WindowSizeLimit {
    double width;
    double height;
};

// Settings of a window the framework creates by itself when its loop is ready.
struct WindowSettings {
    std::string label;
    std::string url;  // a local page, served under the key "/" + url
    std::string title;
    double width = 800.0;
    double height = 600.0;
    std::optional<WindowPosition> position;
    std::optional<WindowSizeLimit> min_size;
    std::optional<WindowSizeLimit> max_size;
    bool center = false;
    bool resizable = true;
    bool decorations = true;
    bool always_on_top = false;
    bool always_on_bottom = false;
    bool create = true;
    bool visible = true;
    bool focus = true;
    bool focusable = true;
    bool drag_drop_enabled = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool fullscreen = false;
    bool maximized = false;
    bool transparent = false;
    bool skip_taskbar = false;
    bool visible_on_all_workspaces = false;
    bool content_protected = false;
    bool shadow = true;
};

struct AppConfig {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::vector<WindowSettings> windows;
    std::string content_security_policy;
    std::string frontend_dir;
    std::vector<std::string> bundle_icons;
    // Facility key ("deep-link", "updater") to that facility's settings.
    std::map<std::string, nlohmann::json> facility_settings;
    bool global_api = false;
};

AppConfig make_app_config();
