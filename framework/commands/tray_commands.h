// The tray group: status icons with an icon, a menu (a menu of the menu store), a tooltip and a
// title. The icons belong to the page that made them, like its menus, and go with its document.
// The runtime shows them through the store's native hooks. Event-loop thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "command_dispatch.h"
#include "rgba_image.h"

inline constexpr std::size_t MAX_TRAY_ICONS = 16;  // of one window's page

struct TrayIcon {
    std::string window;  // whose page made it
    std::string id;
    std::shared_ptr<const RgbaImage> icon;
    std::optional<std::uint64_t> menu;
    std::string tooltip;
    std::string title;
    bool visible = true;
    std::string temp_dir;  // where the icon's PNG goes; empty for the runtime's own folder
    // Stored and read back; the StatusNotifierItem protocol has no such things.
    bool icon_as_template = false;
    bool menu_icon_as_template = false;
    bool menu_on_left_click = true;
};

// Set by the runtime.
struct TrayNative {
    // Shows the icon; fails (and shows nothing) when no tray host is there to show it.
    std::function<Result<>(std::uint64_t rid)> create;
    std::function<void(std::uint64_t rid)> update;
    std::function<void(std::uint64_t rid)> remove;
};

struct TrayStore {
    std::map<std::uint64_t, TrayIcon> icons;
    TrayNative native;
};

TrayStore& tray_store(const AppRef& app);

void add_tray_commands(CommandTable& commands);

// Event-loop thread, when a new page has committed in the window: its icons leave the tray.
void drop_page_trays(const AppRef& app, std::string_view window);
