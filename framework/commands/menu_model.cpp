/*
 * Keeps the menu store of nodes keyed by handle and applies the rules that every edit must keep:
 * each node belongs to one window, sits in at most one menu, and menus stay within the item, node
 * and nesting limits without cycles. Insertions check every item before changing anything, and
 * removals clear the parent link so an item can be reused. Erasing a node unlinks it from its
 * menu, its items and any installation. The default menu is built through the same add_node and
 * insert_items path as page-made menus.
 */
#include "menu_model.h"

#include <algorithm>
#include <mutex>

#include "accelerator.h"
#include "page_holdings.h"

namespace {

// Guards only the creation of the store in menu_store, so two first calls cannot make two stores.
std::mutex made_mutex;

// A handle as decimal text, used in error messages and as a node's default id.
std::string handle_text(std::uint64_t rid) {
    return std::to_string(rid);
}

// Submenus above the node: 0 for a menu in no menu.
std::size_t depth_of(const MenuStore& store, std::uint64_t rid) {
    // For example, a submenu inside a submenu of a top-level menu has depth 2.
    std::size_t depth = 0;
    for (auto at = store.nodes.at(rid).parent; at != 0; at = store.nodes.at(at).parent) ++depth;
    return depth;
}

// Levels of submenus inside the node, itself counted when it is one.
std::size_t height_of(const MenuStore& store, std::uint64_t rid) {
    // For example, a Submenu holding a Submenu of plain items has height 2, and a Menu holding
    // that has height 2 too, because the Menu itself is not counted.
    const MenuNode& node = store.nodes.at(rid);
    std::size_t below = 0;
    for (auto item : node.items) below = std::max(below, height_of(store, item));
    return node.kind == MenuKind::Submenu ? below + 1 : below;
}

bool is_within(const MenuStore& store, std::uint64_t rid, std::uint64_t ancestor) {
    // The walk starts at rid itself, so a node counts as within itself; this is what rejects
    // putting a submenu into itself.
    for (auto at = rid; at != 0; at = store.nodes.at(at).parent) {
        if (at == ancestor) return true;
    }
    return false;
}

// Counts by scanning every stored node, for the per-window limit.
std::size_t nodes_of(const MenuStore& store, std::string_view window) {
    return std::ranges::count_if(store.nodes,
                                 [&](const auto& entry) { return entry.second.window == window; });
}

Result<> check_insertable(MenuStore& store, std::string_view window, std::uint64_t menu,
                          std::uint64_t item, const std::vector<std::uint64_t>& items) {
    auto node = owned_node(store, window, item);
    if (!node) return std::unexpected(node.error());
    // Only a Menu is refused here; a Submenu can be nested.
    if ((*node)->kind == MenuKind::Menu) {
        return fail_bad_argument("menu " + handle_text(item) +
                                 " is a menu; only its items and "
                                 "submenus go into another menu");
    }
    // A node can be in only one menu; it must be removed before it is inserted again.
    if ((*node)->parent != 0) {
        return fail_bad_argument("item " + handle_text(item) + " is already in menu " +
                                 handle_text((*node)->parent));
    }
    // A handle listed twice in one call fails, since the second copy would put it in the menu
    // twice.
    if (std::ranges::count(items, item) > 1) {
        return fail_bad_argument("item " + handle_text(item) + " is given twice");
    }
    if (is_within(store, menu, item)) {
        return fail_bad_argument("submenu " + handle_text(item) + " cannot go into itself");
    }
    // For example, putting a submenu of height 3 into a node at depth 6 gives 9, which is over 8
    // and fails.
    if (depth_of(store, menu) + height_of(store, item) > MAX_MENU_DEPTH) {
        return fail_bad_argument("menus nest at most 8 submenus deep");
    }
    return {};
}

MenuNode make(std::string_view window, MenuKind kind, std::string text, std::string id = {}) {
    MenuNode node;
    node.window = std::string(window);
    node.kind = kind;
    node.text = std::move(text);
    node.id = std::move(id);
    return node;
}

MenuNode predefined(std::string_view window, MenuAction action, std::string text,
                    std::string_view accelerator) {
    // The only caller passes accelerators from the default-menu table.
    MenuNode node = make(window, MenuKind::Predefined, std::move(text));
    node.action = action;
    node.accelerator = std::string(accelerator);
    if (!accelerator.empty()) node.gtk_accelerator = *gtk_accelerator(accelerator);
    return node;
}

struct DefaultEntry {
    MenuAction action;
    const char* text;
    const char* accelerator;
    // When set, a separator is added to the submenu just before this entry.
    bool separator_before = false;
};

struct DefaultSubmenu {
    const char* text;
    std::vector<DefaultEntry> entries;
};

const std::vector<DefaultSubmenu>& default_menu() {
    // Built once on first call and shared afterwards; entries keep their order in the menu.
    static const std::vector<DefaultSubmenu> menu{
        {"File", {{MenuAction::Quit, "Quit", "CmdOrCtrl+Q"}}},
        {"Edit",
         {{MenuAction::Undo, "Undo", "CmdOrCtrl+Z"},
          {MenuAction::Redo, "Redo", "CmdOrCtrl+Shift+Z"},
          {MenuAction::Cut, "Cut", "CmdOrCtrl+X", true},
          {MenuAction::Copy, "Copy", "CmdOrCtrl+C"},
          {MenuAction::Paste, "Paste", "CmdOrCtrl+V"},
          {MenuAction::SelectAll, "Select All", "CmdOrCtrl+A", true}}},
        {"Window",
         {{MenuAction::Minimize, "Minimize", "CmdOrCtrl+M"},
          {MenuAction::CloseWindow, "Close Window", "CmdOrCtrl+W"}}},
    };
    return menu;
}

Result<std::uint64_t> add_child(const AppRef& app, std::string_view window, std::uint64_t menu,
                                MenuNode node) {
    auto rid = add_node(app, std::move(node));
    if (!rid) return rid;
    auto& store = menu_store(app);
    // Appends at the menu's current size, so children come out in table order.
    auto added = insert_items(store, window, menu, {*rid}, store.nodes.at(menu).items.size());
    if (!added) return std::unexpected(added.error());
    return rid;
}

}  // namespace

MenuStore& menu_store(const AppRef& app) {
    // The lock covers both the lookup and the creation; the returned reference is then used
    // without it.
    std::lock_guard lock(made_mutex);
    auto store = facility<MenuStore>(app);
    if (!store) {
        store = std::make_shared<MenuStore>();
        set_facility(app, store);
    }
    return *store;
}

bool is_menu_kind(MenuKind kind) {
    return kind == MenuKind::Menu || kind == MenuKind::Submenu;
}

Result<MenuNode*> owned_node(MenuStore& store, std::string_view window, std::uint64_t rid) {
    auto found = store.nodes.find(rid);
    // A node of another window reports the same error as a missing handle.
    if (found == store.nodes.end() || found->second.window != window) {
        return fail_bad_argument("no menu or menu item " + handle_text(rid));
    }
    return &found->second;
}

Result<MenuNode*> owned_menu(MenuStore& store, std::string_view window, std::uint64_t rid) {
    auto node = owned_node(store, window, rid);
    if (node && !is_menu_kind((*node)->kind)) {
        return fail_bad_argument("menu item " + handle_text(rid) + " is not a menu");
    }
    return node;
}

Result<std::uint64_t> add_node(const AppRef& app, MenuNode node) {
    auto& store = menu_store(app);
    // For example, a window that already holds 4096 nodes gets no new node until some are erased.
    if (nodes_of(store, node.window) >= MAX_MENU_NODES) {
        return fail_bad_argument("a page holds at most 4096 menus and menu items");
    }
    auto& holdings = page_holdings(app);
    std::uint64_t rid = 0;
    {
        // Handles come from the page holdings' shared counter, so a menu handle never equals
        // another held resource's.
        std::lock_guard lock(holdings.mutex);
        rid = holdings.next_id++;
    }
    // A node without an id takes its handle as text; for example, handle 17 gets the id "17".
    if (node.id.empty()) node.id = handle_text(rid);
    store.nodes.emplace(rid, std::move(node));
    return rid;
}

Result<> insert_items(MenuStore& store, std::string_view window, std::uint64_t menu,
                      const std::vector<std::uint64_t>& items, std::size_t position) {
    auto target = owned_menu(store, window, menu);
    if (!target) return std::unexpected(target.error());
    auto& held = (*target)->items;
    // Position equal to the size appends: with 3 items held, 3 is accepted and 4 fails.
    if (position > held.size()) {
        return fail_bad_argument("position " + std::to_string(position) +
                                 " is past the end of menu " + handle_text(menu) +
                                 ", which holds " + std::to_string(held.size()) + " items");
    }
    // For example, 250 held items plus 7 new ones makes 257, which fails before any item is
    // checked.
    if (held.size() + items.size() > MAX_MENU_ITEMS) {
        return fail_bad_argument("a menu holds at most 256 items");
    }
    // Every item is checked before anything changes, so one bad item leaves the menu untouched.
    for (auto item : items) {
        auto ok = check_insertable(store, window, menu, item, items);
        if (!ok) return ok;
    }
    held.insert(held.begin() + std::ptrdiff_t(position), items.begin(), items.end());
    // The parent links are set only after the insert, which is what check_insertable's "in no menu
    // yet" test reads on later calls.
    for (auto item : items) store.nodes.at(item).parent = menu;
    return {};
}

Result<std::uint64_t> remove_item_at(MenuStore& store, std::string_view window, std::uint64_t menu,
                                     std::size_t position) {
    auto target = owned_menu(store, window, menu);
    if (!target) return std::unexpected(target.error());
    auto& held = (*target)->items;
    // Unlike insertion, a position equal to the size is past the end here.
    if (position >= held.size()) {
        return fail_bad_argument("position " + std::to_string(position) +
                                 " is past the end of menu " + handle_text(menu) +
                                 ", which holds " + std::to_string(held.size()) + " items");
    }
    std::uint64_t item = held[position];
    held.erase(held.begin() + std::ptrdiff_t(position));
    // The node stays stored; clearing the parent lets it be inserted again.
    store.nodes.at(item).parent = 0;
    return item;
}

Result<> remove_item(MenuStore& store, std::string_view window, std::uint64_t menu,
                     std::uint64_t item) {
    auto target = owned_menu(store, window, menu);
    if (!target) return std::unexpected(target.error());
    auto& held = (*target)->items;
    // Only the first occurrence is found; insert_items never lets a handle appear twice.
    auto found = std::ranges::find(held, item);
    if (found == held.end()) {
        return fail_bad_argument("item " + handle_text(item) + " is not in menu " +
                                 handle_text(menu));
    }
    auto removed = remove_item_at(store, window, menu, std::size_t(found - held.begin()));
    if (!removed) return std::unexpected(removed.error());
    return {};
}

void erase_node(MenuStore& store, std::uint64_t rid) {
    auto found = store.nodes.find(rid);
    if (found == store.nodes.end()) return;
    // The node is taken out of its menu's list so that menu never lists an erased handle.
    if (found->second.parent != 0) std::erase(store.nodes.at(found->second.parent).items, rid);
    // Its items are left in the store with no menu; they are not erased.
    for (auto item : found->second.items) store.nodes.at(item).parent = 0;
    if (store.app_menu == rid) store.app_menu.reset();
    // It is removed from every window whose installed menu it was.
    std::erase_if(store.window_menus, [&](const auto& entry) { return entry.second == rid; });
    store.nodes.erase(found);
}

bool drop_window_menus(MenuStore& store, std::string_view window) {
    // Handles are collected first, because erase_node removes map entries that a running loop over
    // the map would still be visiting.
    std::vector<std::uint64_t> dropped;
    for (const auto& [rid, node] : store.nodes) {
        if (node.window == window) dropped.push_back(rid);
    }
    bool installed = false;
    for (auto rid : dropped) {
        // Checked before each erase, since erasing uninstalls the node; once true, the remaining
        // checks are skipped.
        installed = installed || store.app_menu == rid ||
                    std::ranges::any_of(store.window_menus,
                                        [&](const auto& entry) { return entry.second == rid; });
        erase_node(store, rid);
    }
    return installed;
}

std::optional<std::uint64_t> menu_of_window(const MenuStore& store, std::string_view window) {
    auto own = store.window_menus.find(window);
    if (own != store.window_menus.end()) return own->second;
    // Null when the window has no menu of its own and no application menu is set.
    return store.app_menu;
}

Result<std::uint64_t> add_default_menu(const AppRef& app, std::string_view window) {
    // The top-level Menu has empty text; its submenus carry the names File, Edit and Window.
    auto menu = add_node(app, make(window, MenuKind::Menu, ""));
    if (!menu) return menu;
    for (const auto& submenu : default_menu()) {
        auto sub = add_child(app, window, *menu, make(window, MenuKind::Submenu, submenu.text));
        if (!sub) return sub;
        for (const auto& entry : submenu.entries) {
            if (entry.separator_before) {
                auto line = add_child(app, window, *sub, make(window, MenuKind::Separator, ""));
                if (!line) return line;
            }
            auto item = add_child(app, window, *sub,
                                  predefined(window, entry.action, entry.text, entry.accelerator));
            if (!item) return item;
        }
    }
    return menu;
}
