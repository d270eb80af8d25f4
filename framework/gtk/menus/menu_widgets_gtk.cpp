/*
 * Turns nodes of the menu store into GTK menu items, recursing through submenus, and connects each
 * item's activate signal to a heap-held target of weak app reference, node handle and window
 * label, freed when the handler is disconnected. On activation the node is looked up afresh by its
 * handle. Predefined actions act on the named window: editing commands on its web view, iconify or
 * close, while Quit closes every open window; all other nodes go to activate_menu_item. pixbuf_of
 * converts raw RGBA images for item and tray icons.
 */
#include "menu_widgets_gtk.h"

#include "app_shared.h"
#include "menu_commands.h"
#include "window_lookup_gtk.h"

namespace {

// The app is held weakly so a drawn menu never keeps it alive; the window is kept by label and
// resolved at activation.
struct ItemTarget {
    std::weak_ptr<AppShared> app;
    std::uint64_t rid;
    std::string window;
};

void drop_target(gpointer data, GClosure*) {
    delete static_cast<ItemTarget*>(data);
}

void close_window_now(const NativeWindow& state) {
    gtk_window_close(state.window);
}

void run_action(const AppRef& app, MenuAction action, const std::string& label) {
    if (action == MenuAction::Quit) {
        // Quit only asks each open window to close, so every one goes through its own close path.
        for (const auto& other : window_labels(app)) {
            if (NativeWindow* state = open_window(app, other)) close_window_now(*state);
        }
        return;
    }
    NativeWindow* state = open_window(app, label);
    // A window closed since the menu was drawn makes the action a no-op.
    if (!state) return;
    auto edit = [&](const char* command) {
        webkit_web_view_execute_editing_command(state->web_view, command);
    };
    switch (action) {
        case MenuAction::Undo:
            return edit(WEBKIT_EDITING_COMMAND_UNDO);
        case MenuAction::Redo:
            return edit(WEBKIT_EDITING_COMMAND_REDO);
        case MenuAction::Cut:
            return edit(WEBKIT_EDITING_COMMAND_CUT);
        case MenuAction::Copy:
            return edit(WEBKIT_EDITING_COMMAND_COPY);
        case MenuAction::Paste:
            return edit(WEBKIT_EDITING_COMMAND_PASTE);
        case MenuAction::SelectAll:
            return edit(WEBKIT_EDITING_COMMAND_SELECT_ALL);
        case MenuAction::Minimize:
            return gtk_window_iconify(state->window);
        case MenuAction::CloseWindow:
            return close_window_now(*state);
        // Handled before the switch; the case stays so the switch covers it.
        case MenuAction::Quit:
            return;
    }
}

void on_activate(GtkMenuItem*, gpointer data) {
    auto& target = *static_cast<ItemTarget*>(data);
    auto shared = target.app.lock();
    if (!shared) return;
    AppRef app{shared};
    auto& store = menu_store(app);
    auto node = store.nodes.find(target.rid);
    // A node removed from the store since the item was drawn is ignored.
    if (node == store.nodes.end()) return;
    if (node->second.kind == MenuKind::Predefined) {
        return run_action(app, node->second.action, target.window);
    }
    activate_menu_item(app, target.rid);
}

GtkWidget* labelled_item(const MenuNode& node) {
    if (node.kind == MenuKind::Check) {
        GtkWidget* item = gtk_check_menu_item_new_with_label(node.text.c_str());
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), node.checked);
        return item;
    }
    // Anything but an icon node, or an icon node without icon data, gets a plain labelled item.
    if (node.kind != MenuKind::Icon || !node.icon)
        return gtk_menu_item_new_with_label(node.text.c_str());
    GtkWidget* item = gtk_menu_item_new();
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    GtkWidget* image = nullptr;
    // A zero-width or zero-height image gets an empty GtkImage; otherwise pixel data is preferred
    // over a themed icon name, and the pixbuf reference is dropped because the image holds its
    // own.
    if (node.icon->image && (node.icon->image->width == 0 || node.icon->image->height == 0)) {
        image = gtk_image_new();
    } else if (node.icon->image) {
        GdkPixbuf* pixbuf = pixbuf_of(*node.icon->image);
        image = gtk_image_new_from_pixbuf(pixbuf);
        g_object_unref(pixbuf);
    } else {
        image = gtk_image_new_from_icon_name(node.icon->name.c_str(), GTK_ICON_SIZE_MENU);
    }
    // Linked to the item so a shortcut added to the item is shown beside the text, as in plain
    // labelled items.
    GtkWidget* label = gtk_accel_label_new(node.text.c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_accel_label_set_accel_widget(GTK_ACCEL_LABEL(label), item);
    gtk_box_pack_start(GTK_BOX(box), image, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(item), box);
    return item;
}

GtkWidget* widget_for(const AppRef& app, std::uint64_t rid, const MenuNode& node,
                      GtkAccelGroup* accelerators, const std::string& window) {
    // Separators get no enabled state and no activate handler.
    if (node.kind == MenuKind::Separator) return gtk_separator_menu_item_new();
    GtkWidget* item = labelled_item(node);
    gtk_widget_set_sensitive(item, node.enabled);
    // The submenu shares the accelerator group so shortcuts inside it work, and its item gets no
    // activate handler of its own.
    if (node.kind == MenuKind::Submenu) {
        GtkWidget* submenu = gtk_menu_new();
        if (accelerators) gtk_menu_set_accel_group(GTK_MENU(submenu), accelerators);
        fill_menu_shell(app, GTK_MENU_SHELL(submenu), node, accelerators, window);
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), submenu);
        return item;
    }
    guint key = 0;
    GdkModifierType modifiers{};
    // Parsed only when a group is given: "<Control>q" yields key q with the control modifier,
    // while an unparseable string leaves key at 0 and adds no shortcut.
    if (accelerators && !node.gtk_accelerator.empty()) {
        gtk_accelerator_parse(node.gtk_accelerator.c_str(), &key, &modifiers);
    }
    if (key != 0) {
        gtk_widget_add_accelerator(item, "activate", accelerators, key, modifiers,
                                   GTK_ACCEL_VISIBLE);
    }
    // drop_target deletes the target when the handler is disconnected, which happens when the item
    // is destroyed.
    g_signal_connect_data(item, "activate", G_CALLBACK(on_activate),
                          new ItemTarget{app.shared, rid, window}, drop_target, GConnectFlags{});
    return item;
}

}  // namespace

void fill_menu_shell(const AppRef& app, GtkMenuShell* shell, const MenuNode& menu,
                     GtkAccelGroup* accelerators, const std::string& window) {
    auto& store = menu_store(app);
    // Items are appended in the menu's order; std::map::at throws if a listed handle is missing
    // from the store.
    for (auto rid : menu.items) {
        const MenuNode& node = store.nodes.at(rid);
        gtk_menu_shell_append(shell, widget_for(app, rid, node, accelerators, window));
    }
}

GdkPixbuf* pixbuf_of(const RgbaImage& image) {
    // g_bytes_new copies the pixels and the pixbuf keeps its own reference to the bytes, so ours
    // is dropped; rgba must hold width×height×4 bytes, for example 1024 for a 16×16 image with
    // 64-byte rows.
    GBytes* bytes = g_bytes_new(image.rgba.data(), image.rgba.size());
    GdkPixbuf* pixbuf =
        gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, int(image.width),
                                  int(image.height), int(image.width) * 4);
    g_bytes_unref(bytes);
    return pixbuf;
}
