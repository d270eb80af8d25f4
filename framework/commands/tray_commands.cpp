/*
 * Implements the tray commands over a per-app store of icons. Each icon is keyed by a handle drawn
 * from the page holdings' counter and tagged with the window whose page made it. Handlers parse
 * and check their arguments, change the stored icon, and call the runtime's native hooks (create,
 * update, remove) to show the change. Lookups by handle or by id see only the calling window's
 * icons, and drop_page_trays removes a window's icons when its page is replaced.
 */
#include "tray_commands.h"

#include <algorithm>
#include <mutex>

#include "command_args.h"
#include "menu_args.h"
#include "menu_model.h"
#include "page_holdings.h"

namespace {

using json = nlohmann::json;

// Guards only the making of the store in tray_store.
std::mutex made_mutex;

// An argument given as null counts as absent, so optional arguments may be sent either way.
bool present(const json& args, std::string_view name) {
    auto found = args.find(name);
    return found != args.end() && !found->is_null();
}

Result<std::shared_ptr<const RgbaImage>> image_arg(const CommandRequest& r) {
    auto icon = icon_arg(r.app, r.receiver.window, r.args, "icon");
    if (!icon) return std::unexpected(icon.error());
    // An icon argument that resolved to a name rather than an image is refused; an absent one
    // gives a null image.
    if (*icon && !(*icon)->image) return fail_bad_argument("a tray icon is an image, not a name");
    return *icon ? (*icon)->image : nullptr;
}

Result<std::optional<std::uint64_t>> menu_arg(const CommandRequest& r) {
    // Absent or null means no menu. A given handle must name a menu owned by the calling window,
    // and the handle itself is what gets stored.
    if (!present(r.args, "menu")) return std::optional<std::uint64_t>{};
    auto rid = unsigned_arg(r.args, "menu");
    if (!rid) return std::unexpected(rid.error());
    auto menu = owned_menu(menu_store(r.app), r.receiver.window, *rid);
    if (!menu) return std::unexpected(menu.error());
    return std::optional<std::uint64_t>{*rid};
}

Result<std::string> text_or_empty(const json& args, std::string_view name) {
    if (!present(args, name)) return std::string();
    return menu_text_arg(args, name);
}

Result<std::string> folder_arg(const json& args) {
    if (!present(args, "path")) return std::string();
    auto path = string_arg(args, "path");
    if (!path) return std::unexpected(path.error());
    // Only an absolute path of at most 4096 bytes is accepted, so "tmp/icons" is refused; an
    // absent path gives the empty string.
    if (path->empty() || path->front() != '/' || path->size() > 4096) {
        return fail_bad_argument("argument \"path\" is not an absolute path");
    }
    return path;
}

Result<TrayIcon> icon_from(const CommandRequest& r) {
    TrayIcon tray;
    tray.window = std::string(r.receiver.window);
    // Every argument is parsed before any error is looked at. When several fail, the first in the
    // order id, icon, menu, tooltip, title is reported.
    auto id = text_or_empty(r.args, "id");
    auto image = image_arg(r);
    auto menu = menu_arg(r);
    auto tooltip = text_or_empty(r.args, "tooltip");
    auto title = text_or_empty(r.args, "title");
    if (!id) return std::unexpected(id.error());
    if (!image) return std::unexpected(image.error());
    if (!menu) return std::unexpected(menu.error());
    if (!tooltip) return std::unexpected(tooltip.error());
    if (!title) return std::unexpected(title.error());
    tray.id = *id;
    tray.icon = *image;
    tray.menu = *menu;
    tray.tooltip = *tooltip;
    tray.title = *title;
    return tray;
}

Result<json> new_tray(const CommandRequest& r) {
    auto tray = icon_from(r);
    if (!tray) return std::unexpected(tray.error());
    auto& store = tray_store(r.app);
    // Counts the calling window's icons only, so that window's 17th icon is refused.
    auto mine = std::ranges::count_if(
        store.icons, [&](const auto& entry) { return entry.second.window == tray->window; });
    if (std::size_t(mine) >= MAX_TRAY_ICONS) {
        return fail_bad_argument("a page holds at most 16 tray icons");
    }
    auto& holdings = page_holdings(r.app);
    std::uint64_t rid = 0;
    {
        std::lock_guard lock(holdings.mutex);
        // The handle comes from the page holdings' counter, so it never equals a listener or
        // resource handle taken from it.
        rid = holdings.next_id++;
    }
    // With no id given, the handle's decimal text becomes the id, for example "7".
    if (tray->id.empty()) tray->id = std::to_string(rid);
    // Ids are checked against the icons of every window, although lookups by id search only the
    // caller's.
    bool taken = std::ranges::any_of(
        store.icons, [&](const auto& entry) { return entry.second.id == tray->id; });
    if (taken) return fail_bad_argument("a tray icon with the id \"" + tray->id + "\" exists");
    if (!store.native.create) {
        return std::unexpected(
            Error{"tray icons cannot show in this runtime", ErrorKind::NotInThisRuntime});
    }
    // The icon is stored before create runs, because create receives only the handle. If showing
    // fails, the entry is taken out again and nothing remains.
    store.icons.emplace(rid, std::move(*tray));
    auto shown = store.native.create(rid);
    if (!shown) {
        store.icons.erase(rid);
        return std::unexpected(shown.error());
    }
    // The id is read back from the store, because the icon was moved into it.
    return json{{"rid", rid}, {"id", store.icons.at(rid).id}};
}

std::optional<std::uint64_t> find_by_id(TrayStore& store, std::string_view window,
                                        std::string_view id) {
    for (const auto& [rid, tray] : store.icons) {
        if (tray.window == window && tray.id == id) return rid;
    }
    return std::nullopt;
}

Result<json> get_by_id(const CommandRequest& r) {
    auto id = string_arg(r.args, "id");
    if (!id) return std::unexpected(id.error());
    auto rid = find_by_id(tray_store(r.app), r.receiver.window, *id);
    // An unknown id answers null rather than failing.
    return rid ? json(*rid) : json(nullptr);
}

void remove_icon(TrayStore& store, std::uint64_t rid) {
    // The native icon goes before the store entry; without a remove hook, only the entry is
    // erased.
    if (store.native.remove) store.native.remove(rid);
    store.icons.erase(rid);
}

Result<json> remove_by_id(const CommandRequest& r) {
    auto id = string_arg(r.args, "id");
    if (!id) return std::unexpected(id.error());
    auto& store = tray_store(r.app);
    auto rid = find_by_id(store, r.receiver.window, *id);
    if (!rid) return fail_bad_argument("no tray icon \"" + *id + "\"");
    remove_icon(store, *rid);
    return json(nullptr);
}

// A change to the calling page's icon under "rid", shown at once.
CommandHandler on_tray(std::function<Result<json>(const CommandRequest&, TrayIcon&)> change) {
    return [change = std::move(change)](const CommandRequest& r) -> Result<json> {
        auto rid = unsigned_arg(r.args, "rid");
        if (!rid) return std::unexpected(rid.error());
        auto& store = tray_store(r.app);
        auto found = store.icons.find(*rid);
        // An icon of another window is refused with the same message as a missing one.
        if (found == store.icons.end() || found->second.window != r.receiver.window) {
            return fail_bad_argument("no tray icon " + std::to_string(*rid));
        }
        auto result = change(r, found->second);
        // The native side is updated only after a change that succeeded.
        if (result && store.native.update) store.native.update(*rid);
        return result;
    };
}

// The protocol has no such setting: the reply says so.
json stored_only(json value) {
    return json{{"value", std::move(value)},
                {"applied", false},
                {"reason", "the StatusNotifierItem protocol has no such setting"}};
}

// Stored; `applies` says for which value the tray behaves so anyway.
CommandHandler flag(bool TrayIcon::*member, const char* name, bool applies) {
    // For example, menu_on_left_click with applies true reports applied for true and stored_only
    // for false; the value is stored in both cases.
    return on_tray([member, name, applies](const CommandRequest& r, TrayIcon& t) -> Result<json> {
        auto value = bool_arg(r.args, name);
        if (!value) return std::unexpected(value.error());
        t.*member = *value;
        if (*value == applies) return json{{"value", *value}, {"applied", true}};
        return stored_only(*value);
    });
}

}  // namespace

TrayStore& tray_store(const AppRef& app) {
    // Made on first use under made_mutex, so that two first callers share one store.
    std::lock_guard lock(made_mutex);
    auto store = facility<TrayStore>(app);
    if (!store) {
        store = std::make_shared<TrayStore>();
        set_facility(app, store);
    }
    return *store;
}

void add_tray_commands(CommandTable& c) {
    c["tray.new"] = new_tray;
    c["tray.get-by-id"] = get_by_id;
    c["tray.remove-by-id"] = remove_by_id;
    c["tray.set-icon"] = on_tray([](const CommandRequest& r, TrayIcon& t) -> Result<json> {
        auto image = image_arg(r);
        if (!image) return std::unexpected(image.error());
        t.icon = *image;
        return json(nullptr);
    });
    c["tray.set-menu"] = on_tray([](const CommandRequest& r, TrayIcon& t) -> Result<json> {
        auto menu = menu_arg(r);
        if (!menu) return std::unexpected(menu.error());
        t.menu = *menu;
        return json(nullptr);
    });
    c["tray.set-tooltip"] = on_tray([](const CommandRequest& r, TrayIcon& t) -> Result<json> {
        auto tooltip = text_or_empty(r.args, "tooltip");
        if (!tooltip) return std::unexpected(tooltip.error());
        t.tooltip = *tooltip;
        return stored_only(*tooltip);  // the indicator library sets no tooltip
    });
    c["tray.set-title"] = on_tray([](const CommandRequest& r, TrayIcon& t) -> Result<json> {
        auto title = text_or_empty(r.args, "title");
        if (!title) return std::unexpected(title.error());
        t.title = *title;
        return json(nullptr);
    });
    c["tray.set-visible"] = on_tray([](const CommandRequest& r, TrayIcon& t) -> Result<json> {
        auto visible = bool_arg(r.args, "visible");
        if (!visible) return std::unexpected(visible.error());
        t.visible = *visible;
        return json(nullptr);
    });
    c["tray.set-temp-dir-path"] = on_tray([](const CommandRequest& r, TrayIcon& t) -> Result<json> {
        auto folder = folder_arg(r.args);
        if (!folder) return std::unexpected(folder.error());
        t.temp_dir = *folder;
        return json(nullptr);
    });
    // Template icons are a macOS notion; the item's host always opens its menu on a left click.
    c["tray.set-icon-as-template"] = flag(&TrayIcon::icon_as_template, "asTemplate", false);
    c["tray.set-menu-icon-as-template"] =
        flag(&TrayIcon::menu_icon_as_template, "asTemplate", false);
    c["tray.set-show-menu-on-left-click"] = flag(&TrayIcon::menu_on_left_click, "onLeft", true);
}

void drop_page_trays(const AppRef& app, std::string_view window) {
    auto& store = tray_store(app);
    std::vector<std::uint64_t> dropped;
    // Handles are gathered first because remove_icon erases from the map being walked.
    for (const auto& [rid, tray] : store.icons) {
        if (tray.window == window) dropped.push_back(rid);
    }
    for (auto rid : dropped) remove_icon(store, rid);
}
