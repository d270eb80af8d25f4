// The menu group: pages build menus of items, install them as the application's or a window's
// menu, pop them up, and hear which item was chosen. The nodes live in the menu store
// (menu_model.h); the runtime draws them through the store's native hooks.
#pragma once

#include <cstdint>
#include <string_view>

#include "command_dispatch.h"

// Sent to the listeners of the page that owns the item, with {"id", "rid"} and, for a check
// item, its new "checked" state. Pages cannot emit it: the name is a facility's.
inline constexpr char MENU_EVENT[] = "menu://activated";

// Add after the app group: resources.close then closes menus and items too.
void add_menu_commands(CommandTable& commands);

// The user chose the item: a check item flips, then its page hears of it. Predefined items do
// their action natively and are not passed here.
void activate_menu_item(const AppRef& app, std::uint64_t rid);

// Event-loop thread, when a new page has committed in the window.
void drop_page_menus(const AppRef& app, std::string_view window);
