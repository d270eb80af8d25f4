/*
 * Reads menu item descriptions from command arguments into MenuNode values, and describes nodes
 * back as JSON. node_from_args picks the kind, plus the action and default text for a predefined
 * item. apply_common then sets each optional field that is present and not null, each through its
 * own reader: menu_text_arg, bool_arg, accelerator_arg or icon_arg. The first bad field stops the
 * whole read, and the partly filled local node is dropped. describe_node maps back through the
 * same KINDS and ACTIONS tables, so the names given and the names reported agree.
 */
#include "menu_args.h"

#include <algorithm>
#include <array>

#include "accelerator.h"
#include "command_args.h"
#include "page_holdings.h"

namespace {

using json = nlohmann::json;

struct KindName {
    std::string_view name;
    MenuKind kind;
};

// These names are the exact, case-sensitive strings that pages give for "kind" and that
// describe_node reports.
constexpr std::array KINDS{
    KindName{"menu", MenuKind::Menu},
    KindName{"submenu", MenuKind::Submenu},
    KindName{"item", MenuKind::Item},
    KindName{"check", MenuKind::Check},
    KindName{"icon", MenuKind::Icon},
    KindName{"separator", MenuKind::Separator},
    KindName{"predefined", MenuKind::Predefined},
};

struct ActionName {
    std::string_view name;
    MenuAction action;
    std::string_view text;
};

// Each action's text is the label a predefined item gets unless the call also gives "text".
constexpr std::array ACTIONS{
    ActionName{"undo", MenuAction::Undo, "Undo"},
    ActionName{"redo", MenuAction::Redo, "Redo"},
    ActionName{"cut", MenuAction::Cut, "Cut"},
    ActionName{"copy", MenuAction::Copy, "Copy"},
    ActionName{"paste", MenuAction::Paste, "Paste"},
    ActionName{"select-all", MenuAction::SelectAll, "Select All"},
    ActionName{"minimize", MenuAction::Minimize, "Minimize"},
    ActionName{"close-window", MenuAction::CloseWindow, "Close Window"},
    ActionName{"quit", MenuAction::Quit, "Quit"},
};

// Freedesktop icon names: nothing that could name a file.
bool valid_icon_name(std::string_view name) {
    // Allows 1 to 64 bytes of letters, digits, "-", "_" and "."; name[0] is read only after the
    // emptiness check has passed.
    return !name.empty() && name.size() <= 64 && std::ranges::all_of(name, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_' || c == '.';
    }) && name[0] != '.';
}

Result<MenuKind> kind_arg(const json& args) {
    auto name = string_arg(args, "kind");
    if (!name) return std::unexpected(name.error());
    auto found = std::ranges::find(KINDS, *name, &KindName::name);
    if (found == KINDS.end()) return fail_bad_argument("no menu item kind \"" + *name + "\"");
    return found->kind;
}

Result<const ActionName*> action_arg(const json& args) {
    auto name = string_arg(args, "action");
    if (!name) return std::unexpected(name.error());
    auto found = std::ranges::find(ACTIONS, *name, &ActionName::name);
    if (found == ACTIONS.end()) return fail_bad_argument("no predefined item \"" + *name + "\"");
    return &*found;
}

bool present(const json& args, std::string_view name) {
    auto found = args.find(name);
    // A null member counts as absent, so an optional field can be sent as null to mean "not
    // given".
    return found != args.end() && !found->is_null();
}

Result<std::shared_ptr<const RgbaImage>> icon_image(const AppRef& app, std::string_view window,
                                                    const json& icon) {
    // icon_arg calls this only when "image" is the object's one member; a negative, fractional or
    // string handle is refused.
    if (!icon["image"].is_number_unsigned()) {
        return fail_bad_argument("argument \"icon\" has an \"image\" that is not a handle");
    }
    auto rid = icon["image"].get<std::uint64_t>();
    // The lookup is by the calling window and the handle; a null result gives "no image".
    auto held = held_resource(app, window, rid);
    if (!held) return fail_bad_argument("no image " + std::to_string(rid));
    auto image = std::static_pointer_cast<const RgbaImage>(held);
    // If either side exceeds MAX_MENU_ICON_SIDE, the icon is refused.
    if (image->width > MAX_MENU_ICON_SIDE || image->height > MAX_MENU_ICON_SIDE) {
        return fail_bad_argument("an icon is at most 256 x 256 pixels");
    }
    return image;
}

Result<> apply_common(const AppRef& app, std::string_view window, const json& args,
                      MenuNode& node) {
    // Each field follows the same pattern: absent or null leaves the node's current value, and a
    // present value must pass its reader or the whole call fails.
    if (present(args, "id")) {
        auto id = menu_text_arg(args, "id");
        if (!id) return std::unexpected(id.error());
        // An empty id is refused, even though menu_text_arg accepts empty text.
        if (id->empty()) return fail_bad_argument("argument \"id\" is empty");
        node.id = *id;
    }
    if (present(args, "text")) {
        auto text = menu_text_arg(args, "text");
        if (!text) return std::unexpected(text.error());
        node.text = *text;
    }
    if (present(args, "enabled")) {
        auto enabled = bool_arg(args, "enabled");
        if (!enabled) return std::unexpected(enabled.error());
        node.enabled = *enabled;
    }
    if (present(args, "checked")) {
        auto checked = bool_arg(args, "checked");
        if (!checked) return std::unexpected(checked.error());
        node.checked = *checked;
    }
    if (present(args, "accelerator")) {
        auto accelerator = accelerator_arg(args, "accelerator");
        if (!accelerator) return std::unexpected(accelerator.error());
        // The node keeps both the page's text, which describe_node reports, and the GTK form.
        std::tie(node.accelerator, node.gtk_accelerator) = *accelerator;
    }
    if (present(args, "icon")) {
        auto icon = icon_arg(app, window, args, "icon");
        if (!icon) return std::unexpected(icon.error());
        node.icon = *icon;
    }
    return {};
}

}  // namespace

Result<std::string> menu_text_arg(const json& args, std::string_view name) {
    auto text = string_arg(args, name);
    // An error from string_arg passes through because text is returned unchanged.
    if (text && text->size() > MAX_MENU_TEXT_BYTES) {
        return fail_bad_argument("argument \"" + std::string(name) + "\" is longer than 256 bytes");
    }
    return text;
}

Result<bool> bool_arg(const json& args, std::string_view name) {
    auto found = args.find(name);
    // There is no default: absence is refused just like a non-boolean, so callers check present
    // first.
    if (found == args.end() || !found->is_boolean()) {
        return fail_bad_argument("argument \"" + std::string(name) + "\" is not true or false");
    }
    return found->get<bool>();
}

Result<std::pair<std::string, std::string>> accelerator_arg(const json& args,
                                                            std::string_view name) {
    // Absent or null gives two empty strings, and describe_node leaves out an empty accelerator.
    if (!present(args, name)) return std::pair<std::string, std::string>{};
    auto text = string_arg(args, name);
    if (!text) return std::unexpected(text.error());
    auto gtk = gtk_accelerator(*text);
    if (!gtk) return std::unexpected(gtk.error());
    return std::pair{*text, *gtk};
}

Result<std::optional<MenuIcon>> icon_arg(const AppRef& app, std::string_view window,
                                         const json& args, std::string_view name) {
    if (!present(args, name)) return std::optional<MenuIcon>{};
    const json& icon = args[name];
    // The object must have exactly one member, so {"name": ..., "image": ...} falls through to the
    // final error.
    if (icon.is_object() && icon.size() == 1 && icon.contains("name")) {
        if (!icon["name"].is_string() || !valid_icon_name(icon["name"].get<std::string>())) {
            return fail_bad_argument("argument \"icon\" has a \"name\" that is no icon name");
        }
        return std::optional<MenuIcon>{MenuIcon{icon["name"].get<std::string>(), nullptr}};
    }
    if (icon.is_object() && icon.size() == 1 && icon.contains("image")) {
        auto image = icon_image(app, window, icon);
        if (!image) return std::unexpected(image.error());
        return std::optional<MenuIcon>{MenuIcon{{}, *image}};
    }
    return fail_bad_argument("argument \"icon\" is neither {\"name\"} nor {\"image\"}");
}

Result<std::vector<std::uint64_t>> handle_list_arg(const json& args, std::string_view name) {
    auto found = args.find(name);
    // Unlike the field readers, this one treats absence as an error.
    if (found == args.end() || !found->is_array()) {
        return fail_bad_argument("argument \"" + std::string(name) + "\" is not a list");
    }
    // The length is checked before any handle is copied out, so 257 handles are refused without
    // reading one.
    if (found->size() > MAX_MENU_ITEMS) return fail_bad_argument("a menu holds at most 256 items");
    std::vector<std::uint64_t> handles;
    for (const auto& element : *found) {
        if (!element.is_number_unsigned()) {
            return fail_bad_argument("argument \"" + std::string(name) + "\" holds a non-handle");
        }
        handles.push_back(element.get<std::uint64_t>());
    }
    return handles;
}

Result<MenuNode> node_from_args(const AppRef& app, std::string_view window, const json& args) {
    auto kind = kind_arg(args);
    if (!kind) return std::unexpected(kind.error());
    MenuNode node;
    node.kind = *kind;
    node.window = std::string(window);
    // The action's default text is set before apply_common, so a "text" argument replaces it.
    if (*kind == MenuKind::Predefined) {
        auto action = action_arg(args);
        if (!action) return std::unexpected(action.error());
        node.action = (*action)->action;
        node.text = std::string((*action)->text);
    }
    auto applied = apply_common(app, window, args, node);
    if (!applied) return std::unexpected(applied.error());
    // This is checked after the fields are applied, because apply_common accepts "icon" for any
    // kind.
    if (node.icon && *kind != MenuKind::Icon) {
        return fail_bad_argument("only an icon item has an icon");
    }
    return node;
}

json describe_node(std::uint64_t rid, const MenuNode& node) {
    // The reported kind name is found by its enum value in KINDS.
    auto kind = std::ranges::find(KINDS, node.kind, &KindName::kind);
    json described{{"rid", rid},
                   {"id", node.id},
                   {"kind", kind->name},
                   {"text", node.text},
                   {"enabled", node.enabled}};
    // "checked" appears only for check items, and "action" only for predefined ones.
    if (node.kind == MenuKind::Check) described["checked"] = node.checked;
    if (!node.accelerator.empty()) described["accelerator"] = node.accelerator;
    if (node.kind == MenuKind::Predefined) {
        described["action"] = std::ranges::find(ACTIONS, node.action, &ActionName::action)->name;
    }
    // Child handles are listed only for the kinds that is_menu_kind accepts.
    if (is_menu_kind(node.kind)) described["items"] = node.items;
    return described;
}
