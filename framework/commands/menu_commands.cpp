/*
 * Carries out the menu commands a page sends, as thin handlers over the menu store: each reads its
 * arguments, finds nodes only among those the calling window's page made, changes or describes
 * them, and then calls the runtime's redraw hook when something visible changed. The on_node and
 * changing_node wrappers do the shared "rid" lookup, and changing_node also redraws after a
 * successful edit. add_menu_commands registers every handler, and it wraps an existing
 * resources.close so that closing also covers menu handles. activate_menu_item and drop_page_menus
 * are called by the runtime rather than by pages: one for a chosen item, one when a window's page
 * is replaced.
 */
#include "menu_commands.h"

#include <algorithm>

#include "command_args.h"
#include "menu_args.h"
#include "menu_model.h"
#include "page_holdings.h"
#include "platform_answers.h"

namespace {

using json = nlohmann::json;

// The caller's window scopes every lookup, so a page only ever reaches nodes that it made itself.
std::string_view window_of(const CommandRequest& request) {
    return request.receiver.window;
}

// A runtime that has set no changed hook is simply not told; the store is updated either way.
void changed(const AppRef& app) {
    auto& store = menu_store(app);
    if (store.native.changed) store.native.changed();
}

// A command on the calling page's node under the argument "rid".
CommandHandler on_node(std::function<Result<json>(const CommandRequest&, MenuNode&)> run) {
    // Validates "rid" and its ownership before run is called. The node is passed by reference, so
    // edits made by run land directly in the store.
    return [run = std::move(run)](const CommandRequest& request) -> Result<json> {
        auto rid = unsigned_arg(request.args, "rid");
        if (!rid) return std::unexpected(rid.error());
        auto node = owned_node(menu_store(request.app), window_of(request), *rid);
        if (!node) return std::unexpected(node.error());
        return run(request, **node);
    };
}

// The same, for a change that the runtime draws.
CommandHandler changing_node(std::function<Result<json>(const CommandRequest&, MenuNode&)> run) {
    return on_node(
        [run = std::move(run)](const CommandRequest& request, MenuNode& node) -> Result<json> {
            // The runtime is told to redraw only when the edit succeeded; a failed edit leaves
            // nothing to draw.
            auto result = run(request, node);
            if (result) changed(request.app);
            return result;
        });
}

// "items" is read only for a menu or submenu; for any other kind it is ignored. The list is parsed
// before the node is stored, so a bad list stores nothing. If the insertion fails, the new node is
// erased, so the call either stores the menu with all its items or stores nothing.
Result<json> new_node(const CommandRequest& request) {
    auto node = node_from_args(request.app, window_of(request), request.args);
    if (!node) return std::unexpected(node.error());
    bool holds_items = is_menu_kind(node->kind) && request.args.contains("items");
    std::vector<std::uint64_t> items;
    if (holds_items) {
        auto listed = handle_list_arg(request.args, "items");
        if (!listed) return std::unexpected(listed.error());
        items = *listed;
    }
    auto rid = add_node(request.app, std::move(*node));
    if (!rid) return std::unexpected(rid.error());
    auto& store = menu_store(request.app);
    auto added = holds_items ? insert_items(store, window_of(request), *rid, items, 0) : Result<>{};
    if (!added) {
        erase_node(store, *rid);
        return std::unexpected(added.error());
    }
    return json(*rid);
}

// Where put_items inserts the listed items: Front is position 0, Back is the menu's current size,
// and AtPosition uses the "position" argument.
enum class Where { Front, Back, AtPosition };

CommandHandler put_items(Where where) {
    return on_node([where](const CommandRequest& request, MenuNode& menu) -> Result<json> {
        auto items = handle_list_arg(request.args, "items");
        if (!items) return std::unexpected(items.error());
        // For example, with a menu that holds 3 items, Back inserts at 3, which appends.
        std::size_t position = where == Where::Back ? menu.items.size() : 0;
        if (where == Where::AtPosition) {
            auto at = unsigned_arg(request.args, "position");
            if (!at) return std::unexpected(at.error());
            // insert_items rejects a position past the menu's size, so 3 is accepted for a 3-item
            // menu but 4 is not.
            position = std::size_t(*at);
        }
        // on_node has already validated "rid", so the value can be dereferenced here without a
        // check.
        auto rid = unsigned_arg(request.args, "rid");
        auto done =
            insert_items(menu_store(request.app), window_of(request), *rid, *items, position);
        if (!done) return std::unexpected(done.error());
        changed(request.app);
        return json(nullptr);
    });
}

// Takes the item's handle and removes it from the menu. The node stays in the store with no
// parent, so it can be inserted elsewhere.
Result<json> remove_one(const CommandRequest& request) {
    auto rid = unsigned_arg(request.args, "rid");
    auto item = unsigned_arg(request.args, "item");
    // When both arguments fail, the error for "rid" is the one reported.
    if (!rid || !item) return std::unexpected(rid ? item.error() : rid.error());
    auto done = remove_item(menu_store(request.app), window_of(request), *rid, *item);
    if (!done) return std::unexpected(done.error());
    changed(request.app);
    return json(nullptr);
}

// Removes by index and returns the handle of the removed item, which stays in the store.
Result<json> remove_at(const CommandRequest& request) {
    auto rid = unsigned_arg(request.args, "rid");
    auto position = unsigned_arg(request.args, "position");
    if (!rid || !position) return std::unexpected(rid ? position.error() : rid.error());
    auto item =
        remove_item_at(menu_store(request.app), window_of(request), *rid, std::size_t(*position));
    if (!item) return std::unexpected(item.error());
    changed(request.app);
    return json(*item);
}

// Describes only the menu's direct items. store.nodes.at holds because erase_node also takes a
// node out of its menu's list, so every listed handle is still stored.
Result<json> items(const CommandRequest& request, MenuNode& menu) {
    if (!is_menu_kind(menu.kind)) return fail_bad_argument("argument \"rid\" is not a menu");
    auto& store = menu_store(request.app);
    json list = json::array();
    for (auto item : menu.items) list.push_back(describe_node(item, store.nodes.at(item)));
    return list;
}

// Looks for the page's "id" among the direct items only; the first match wins, and null means no
// item has that id.
Result<json> get(const CommandRequest& request, MenuNode& menu) {
    if (!is_menu_kind(menu.kind)) return fail_bad_argument("argument \"rid\" is not a menu");
    auto id = string_arg(request.args, "id");
    if (!id) return std::unexpected(id.error());
    auto& store = menu_store(request.app);
    for (auto item : menu.items) {
        if (store.nodes.at(item).id == *id) return describe_node(item, store.nodes.at(item));
    }
    return json(nullptr);
}

// The window the menu goes to: "window" when given, else the caller's; it must be open.
Result<std::string> target_window(const CommandRequest& request) {
    auto named = optional_string_arg(request.args, "window");
    if (!named) return std::unexpected(named.error());
    std::string window = named->value_or(std::string(window_of(request)));
    auto labels = window_labels(request.app);
    // The window must be among the open window labels; for example, a window name that is not
    // among them fails even though it was given explicitly.
    if (std::ranges::find(labels, window) == labels.end()) {
        return fail_bad_argument("no window \"" + window + "\" is open");
    }
    return window;
}

// A Submenu is rejected as well: only a top-level node of kind Menu can be installed.
Result<> check_menu_bar(std::uint64_t rid, const MenuNode& menu) {
    if (menu.kind != MenuKind::Menu) {
        return fail_bad_argument("menu item " + std::to_string(rid) +
                                 " is not a menu; only a menu made with the kind \"menu\" is "
                                 "installed");
    }
    return {};
}

json handle_or_null(std::optional<std::uint64_t> rid) {
    return rid ? json(*rid) : json(nullptr);
}

// Returns the previously installed menu's handle, or null. The previous menu is only replaced, not
// erased.
Result<json> set_as_app_menu(const CommandRequest& request, MenuNode& menu) {
    auto rid = *unsigned_arg(request.args, "rid");
    if (auto ok = check_menu_bar(rid, menu); !ok) return std::unexpected(ok.error());
    auto& store = menu_store(request.app);
    auto previous = std::exchange(store.app_menu, rid);
    changed(request.app);
    return handle_or_null(previous);
}

Result<json> set_as_window_menu(const CommandRequest& request, MenuNode& menu) {
    auto rid = *unsigned_arg(request.args, "rid");
    if (auto ok = check_menu_bar(rid, menu); !ok) return std::unexpected(ok.error());
    auto window = target_window(request);
    if (!window) return std::unexpected(window.error());
    auto& store = menu_store(request.app);
    std::optional<std::uint64_t> previous;
    if (auto found = store.window_menus.find(*window); found != store.window_menus.end()) {
        previous = found->second;
    }
    // Overwrites any menu already installed for that window; menu_of_window prefers this entry
    // over the application menu.
    store.window_menus[*window] = rid;
    changed(request.app);
    return handle_or_null(previous);
}

// "at" is optional; when it is absent or null, no position is passed and the runtime picks where
// the menu appears. The arguments are checked before the native hook, so a bad argument is
// reported even in a runtime that cannot pop up menus.
Result<json> popup(const CommandRequest& request, MenuNode&) {
    auto rid = *unsigned_arg(request.args, "rid");
    auto window = target_window(request);
    if (!window) return std::unexpected(window.error());
    std::optional<std::pair<double, double>> at;
    if (request.args.contains("at") && !request.args["at"].is_null()) {
        auto x = number_arg(request.args["at"], "x");
        auto y = number_arg(request.args["at"], "y");
        if (!x || !y) return fail_bad_argument("argument \"at\" is not {\"x\", \"y\"}");
        at = std::pair{*x, *y};
    }
    auto& store = menu_store(request.app);
    if (!store.native.popup) {
        return std::unexpected(
            Error{"menus cannot pop up in this runtime", ErrorKind::NotInThisRuntime});
    }
    auto shown = store.native.popup(rid, *window, at);
    if (!shown) return std::unexpected(shown.error());
    return json(nullptr);
}

// Builds a fresh default menu owned by the caller's window and returns its handle; nothing is
// installed.
Result<json> create_default(const CommandRequest& request) {
    auto menu = add_default_menu(request.app, window_of(request));
    if (!menu) return std::unexpected(menu.error());
    return json(*menu);
}

// True for Item, Check, Icon and Predefined: every kind that is not a separator, menu or submenu.
bool is_item(const MenuNode& node) {
    return node.kind != MenuKind::Separator && !is_menu_kind(node.kind);
}

// Builds the argument error used when a node is of the wrong kind for a command.
Result<> need(bool ok, const char* what) {
    if (ok) return {};
    return fail_bad_argument(std::string("argument \"rid\" is not ") + what);
}

// Text and enabled can be read and set on a node of any kind, menus included. An accelerator needs
// an item, the checked state needs a Check item, and an icon needs an Icon item.
void add_item_state_commands(CommandTable& c) {
    c["menu.text"] =
        on_node([](const CommandRequest&, MenuNode& n) -> Result<json> { return json(n.text); });
    c["menu.set-text"] = changing_node([](const CommandRequest& r, MenuNode& n) -> Result<json> {
        auto text = menu_text_arg(r.args, "text");
        if (!text) return std::unexpected(text.error());
        n.text = *text;
        return json(nullptr);
    });
    c["menu.is-enabled"] =
        on_node([](const CommandRequest&, MenuNode& n) -> Result<json> { return json(n.enabled); });
    c["menu.set-enabled"] = changing_node([](const CommandRequest& r, MenuNode& n) -> Result<json> {
        auto enabled = bool_arg(r.args, "enabled");
        if (!enabled) return std::unexpected(enabled.error());
        n.enabled = *enabled;
        return json(nullptr);
    });
    c["menu.set-accelerator"] =
        changing_node([](const CommandRequest& r, MenuNode& n) -> Result<json> {
            if (auto ok = need(is_item(n), "an item"); !ok) return std::unexpected(ok.error());
            auto accelerator = accelerator_arg(r.args, "accelerator");
            if (!accelerator) return std::unexpected(accelerator.error());
            // The accelerator is stored twice: as the page wrote it and in GTK's form.
            std::tie(n.accelerator, n.gtk_accelerator) = *accelerator;
            return json(nullptr);
        });
    c["menu.is-checked"] = on_node([](const CommandRequest&, MenuNode& n) -> Result<json> {
        if (auto ok = need(n.kind == MenuKind::Check, "a check item"); !ok) {
            return std::unexpected(ok.error());
        }
        return json(n.checked);
    });
    c["menu.set-checked"] = changing_node([](const CommandRequest& r, MenuNode& n) -> Result<json> {
        if (auto ok = need(n.kind == MenuKind::Check, "a check item"); !ok) {
            return std::unexpected(ok.error());
        }
        auto checked = bool_arg(r.args, "checked");
        if (!checked) return std::unexpected(checked.error());
        n.checked = *checked;
        return json(nullptr);
    });
    c["menu.set-icon"] = changing_node([](const CommandRequest& r, MenuNode& n) -> Result<json> {
        if (auto ok = need(n.kind == MenuKind::Icon, "an icon item"); !ok) {
            return std::unexpected(ok.error());
        }
        auto icon = icon_arg(r.app, r.receiver.window, r.args, "icon");
        if (!icon) return std::unexpected(icon.error());
        n.icon = *icon;
        return json(nullptr);
    });
}

// resources.close takes menus and items as well as the other resources.
CommandHandler closing_menus_too(CommandHandler close_other) {
    // Any request whose "rid" is missing, or is not a node of the caller's window, goes to the
    // wrapped handler unchanged. Closing a menu node erases it, which leaves its items in the
    // store with no menu.
    return [close_other = std::move(close_other)](const CommandRequest& request) -> Result<json> {
        auto rid = unsigned_arg(request.args, "rid");
        auto& store = menu_store(request.app);
        if (!rid || !owned_node(store, window_of(request), *rid)) return close_other(request);
        erase_node(store, *rid);
        changed(request.app);
        return json(nullptr);
    };
}

}  // namespace

// resources.close must already be registered when this runs; otherwise it is not wrapped and menu
// handles cannot be closed through it.
void add_menu_commands(CommandTable& c) {
    c["menu.new"] = new_node;
    c["menu.append"] = put_items(Where::Back);
    c["menu.prepend"] = put_items(Where::Front);
    c["menu.insert"] = put_items(Where::AtPosition);
    c["menu.remove"] = remove_one;
    c["menu.remove-at"] = remove_at;
    c["menu.items"] = on_node(items);
    c["menu.get"] = on_node(get);
    // Only a menu or submenu can pop up.
    c["menu.popup"] = on_node([](const CommandRequest& r, MenuNode& n) -> Result<json> {
        if (auto ok = need(is_menu_kind(n.kind), "a menu"); !ok) return std::unexpected(ok.error());
        return popup(r, n);
    });
    c["menu.create-default"] = create_default;
    c["menu.set-as-app-menu"] = on_node(set_as_app_menu);
    c["menu.set-as-window-menu"] = on_node(set_as_window_menu);
    // These commands are registered so they answer with a not-on-this-platform error instead of
    // being unknown.
    c["menu.set-as-windows-menu"] = not_on_this_platform("menu.set-as-windows-menu");
    c["menu.set-as-help-menu"] = not_on_this_platform("menu.set-as-help-menu");
    add_item_state_commands(c);
    if (auto close = c.find("resources.close"); close != c.end()) {
        close->second = closing_menus_too(close->second);
    }
}

// Unknown handles and disabled items are ignored. A Check item flips before the event is sent, so
// the payload carries the new state.
void activate_menu_item(const AppRef& app, std::uint64_t rid) {
    auto& store = menu_store(app);
    auto found = store.nodes.find(rid);
    if (found == store.nodes.end() || !found->second.enabled) return;
    MenuNode& node = found->second;
    json payload{{"id", node.id}, {"rid", rid}};
    if (node.kind == MenuKind::Check) {
        node.checked = !node.checked;
        payload["checked"] = node.checked;
    }
    // The owning window's name, so the event reaches only the listeners of the page that owns the
    // item.
    std::string window = node.window;
    send_to_page_listeners(app, MENU_EVENT,
                           payload.dump(-1, ' ', false, json::error_handler_t::replace), &window);
    // Only a Check item's drawn state changed, so only then is the runtime asked to redraw.
    if (node.kind == MenuKind::Check) changed(app);
}

void drop_page_menus(const AppRef& app, std::string_view window) {
    auto& store = menu_store(app);
    // Checked before dropping, because afterwards the window's nodes are gone. Any dropped node
    // causes a redraw, not only an installed menu.
    bool had = std::ranges::any_of(
        store.nodes, [&](const auto& entry) { return entry.second.window == window; });
    drop_window_menus(store, window);
    if (had) changed(app);
}
