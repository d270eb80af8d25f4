// Menus as pages build them, known to no toolkit: a store of nodes (menus, submenus and items)
// that a runtime draws. Every node belongs to the window whose page made it and goes when that
// window's page is replaced. Event-loop thread only, like the commands that change it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app.h"
#include "error.h"
#include "rgba_image.h"

inline constexpr std::size_t MAX_MENU_ITEMS = 256;        // in one menu or submenu
inline constexpr std::size_t MAX_MENU_DEPTH = 8;          // submenus within submenus
inline constexpr std::size_t MAX_MENU_TEXT_BYTES = 256;   // an item's text or id
inline constexpr std::size_t MAX_MENU_NODES = 4096;       // menus and items of one window
inline constexpr std::uint32_t MAX_MENU_ICON_SIDE = 256;  // pixels, either side

enum class MenuKind { Menu, Submenu, Item, Check, Icon, Separator, Predefined };

// What a predefined item does natively; it sends the page no event.
enum class MenuAction { Undo, Redo, Cut, Copy, Paste, SelectAll, Minimize, CloseWindow, Quit };

// A freedesktop icon name, or an image.
struct MenuIcon {
    std::string name;
    std::shared_ptr<const RgbaImage> image;
};

struct MenuNode {
    MenuKind kind = MenuKind::Item;
    std::string window;  // whose page made it
    std::string id;      // the page's name for it, sent with its events
    std::string text;
    bool enabled = true;
    bool checked = false;
    std::string accelerator;      // as the page wrote it
    std::string gtk_accelerator;  // the same in GTK's form
    std::optional<MenuIcon> icon;
    MenuAction action = MenuAction::Undo;  // predefined items only
    std::vector<std::uint64_t> items;      // menus and submenus only
    std::uint64_t parent = 0;              // the menu it is in, 0 when in none
};

// Set by the runtime to draw what changed.
struct MenuNative {
    // After any change to nodes or to which menu is installed where.
    std::function<void()> changed;
    // Shows the menu at the position in the window's web view, or at the pointer.
    std::function<Result<>(std::uint64_t menu, std::string_view window,
                           std::optional<std::pair<double, double>> at)>
        popup;
};

struct MenuStore {
    std::map<std::uint64_t, MenuNode> nodes;
    std::optional<std::uint64_t> app_menu;
    std::map<std::string, std::uint64_t, std::less<>> window_menus;
    MenuNative native;
};

// The app's store, made on first use.
MenuStore& menu_store(const AppRef& app);

bool is_menu_kind(MenuKind kind);  // a Menu or a Submenu, which hold items

// The node when the window's page made it; otherwise an error naming the handle.
Result<MenuNode*> owned_node(MenuStore& store, std::string_view window, std::uint64_t rid);
Result<MenuNode*> owned_menu(MenuStore& store, std::string_view window, std::uint64_t rid);

// Stores a new node under a handle from the page holdings' numbering.
Result<std::uint64_t> add_node(const AppRef& app, MenuNode node);

// Puts the items into the menu before the item at the position (its size appends). Either all
// go in or none does: each must be the window's, in no menu yet, not a menu, and keep the
// menu within its bounds and free of cycles.
Result<> insert_items(MenuStore& store, std::string_view window, std::uint64_t menu,
                      const std::vector<std::uint64_t>& items, std::size_t position);
Result<std::uint64_t> remove_item_at(MenuStore& store, std::string_view window, std::uint64_t menu,
                                     std::size_t position);
Result<> remove_item(MenuStore& store, std::string_view window, std::uint64_t menu,
                     std::uint64_t item);

// Forgets the node: out of its menu, its items in none, uninstalled wherever it was.
void erase_node(MenuStore& store, std::uint64_t rid);
// Forgets every node of the window's page. True when an installed menu went with them.
bool drop_window_menus(MenuStore& store, std::string_view window);

// The menu a window shows: its own, else the application's.
std::optional<std::uint64_t> menu_of_window(const MenuStore& store, std::string_view window);

// The default menu's nodes, stored for the window: File (Quit), Edit (Undo, Redo, Cut, Copy,
// Paste, Select All) and Window (Minimize, Close Window). Returns the menu's handle.
Result<std::uint64_t> add_default_menu(const AppRef& app, std::string_view window);
