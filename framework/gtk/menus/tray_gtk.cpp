/*
 * Shows the tray store's icons as libayatana-appindicator indicators, keeping one ShownIcon per
 * handle in a per-app TrayShown facility created on first use. Creating an icon first checks over
 * D-Bus that a StatusNotifier host is registered, then builds the indicator and draws it. Updates
 * redraw its title, image, menu and status; removal deletes its PNG and drops the indicator.
 * Images are written as PNG files into a per-app folder and named anew on each write.
 */
#include "tray_gtk.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib/gstdio.h>
#include <libayatana-appindicator/app-indicator.h>

#include <map>
#include <string>

#include "app_context.h"
#include "app_shared.h"
#include "menu_model.h"
#include "menu_widgets_gtk.h"
#include "tray_commands.h"

namespace {

// Upper bound, in milliseconds, for the D-Bus call asking whether a host is registered.
constexpr int HOST_TIMEOUT_MS = 1000;

struct ShownIcon {
    AppIndicator* indicator = nullptr;
    std::string icon_file;  // the PNG last written for it, or ""
    // Bumped on every image written, so the first file of an icon ends in -1, the next in -2.
    unsigned generation = 0;
};

// The indicators of the app, by the icon's handle; event-loop thread only.
struct TrayShown {
    std::map<std::uint64_t, ShownIcon> icons;
};

// Created and registered on first use, so later calls for the same app get the same map.
TrayShown& shown_of(const AppRef& app) {
    auto shown = facility<TrayShown>(app);
    if (!shown) {
        shown = std::make_shared<TrayShown>();
        set_facility(app, shown);
    }
    return *shown;
}

// Without a host the library would fall back to an X11 tray icon: ask the watcher first,
// bounded in time, and never start a bus.
Result<> host_present() {
    if (!g_getenv("DBUS_SESSION_BUS_ADDRESS")) {
        return fail("no session bus: a tray icon needs a StatusNotifier host");
    }
    g_autoptr(GError) error = nullptr;
    g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) return fail(std::string("no session bus: ") + error->message);
    // A Properties.Get of IsStatusNotifierHostRegistered; NO_AUTO_START keeps the bus from
    // activating a watcher, and any error or timeout counts as no host.
    g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
        bus, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
        "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.kde.StatusNotifierWatcher", "IsStatusNotifierHostRegistered"),
        G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, HOST_TIMEOUT_MS, nullptr, &error);
    if (!reply) return fail("no StatusNotifier host on the session bus: tray icons cannot show");
    g_autoptr(GVariant) value = nullptr;
    g_variant_get(reply, "(v)", &value);
    // Only a boolean true counts as a host; a reply of any other type fails like false.
    if (!g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) || !g_variant_get_boolean(value)) {
        return fail("no StatusNotifier host on the session bus: tray icons cannot show");
    }
    return {};
}

std::string icon_folder(const AppRef& app, const TrayIcon& tray) {
    // A folder given by the icon wins; otherwise it is tray-icons under the app's identifier in
    // the user runtime directory.
    if (!tray.temp_dir.empty()) return tray.temp_dir;
    g_autofree char* folder =
        g_build_filename(g_get_user_runtime_dir(), app_context(app).config.identifier.c_str(),
                         "tray-icons", nullptr);
    return folder;
}

void forget_file(ShownIcon& shown) {
    // A failed unlink is ignored; the path is forgotten either way.
    if (!shown.icon_file.empty()) g_unlink(shown.icon_file.c_str());
    shown.icon_file.clear();
}

// A new name for every icon, so that hosts that cache by name show the new one.
void show_image(const AppRef& app, std::uint64_t rid, const TrayIcon& tray, ShownIcon& shown) {
    // The previous file is deleted before the new one is written, even if the new write then
    // fails.
    forget_file(shown);
    // A missing or zero-sized image shows the themed "image-missing" icon and writes no file.
    if (!tray.icon || tray.icon->width == 0 || tray.icon->height == 0) {
        app_indicator_set_icon_full(shown.indicator, "image-missing", tray.title.c_str());
        return;
    }
    std::string folder = icon_folder(app, tray);
    // The folder is private to the user; when it cannot be made, or the PNG cannot be saved,
    // icon_file stays empty and the indicator's icon is not changed.
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) return;
    // Example: the third image for handle 7 becomes "tray-7-3", saved as tray-7-3.png.
    std::string name = "tray-" + std::to_string(rid) + "-" + std::to_string(++shown.generation);
    g_autofree char* path = g_build_filename(folder.c_str(), (name + ".png").c_str(), nullptr);
    GdkPixbuf* pixbuf = pixbuf_of(*tray.icon);
    bool saved = gdk_pixbuf_save(pixbuf, path, "png", nullptr, nullptr);
    g_object_unref(pixbuf);
    if (!saved) return;
    shown.icon_file = path;
    // The indicator finds the icon by its name without extension in the theme path, which is set
    // to the folder just written.
    app_indicator_set_icon_theme_path(shown.indicator, folder.c_str());
    app_indicator_set_icon_full(shown.indicator, name.c_str(), tray.title.c_str());
}

// The library shows nothing without a menu: an icon without one gets an empty menu.
void show_menu(const AppRef& app, const TrayIcon& tray, ShownIcon& shown) {
    // A fresh menu is built on every call and handed to the indicator in place of the previous
    // one; tray menus carry no accelerator group.
    GtkWidget* menu = gtk_menu_new();
    auto& store = menu_store(app);
    if (tray.menu) {
        auto found = store.nodes.find(*tray.menu);
        if (found != store.nodes.end()) {
            fill_menu_shell(app, GTK_MENU_SHELL(menu), found->second, nullptr, tray.window);
        }
    }
    gtk_widget_show_all(menu);
    app_indicator_set_menu(shown.indicator, GTK_MENU(menu));
}

void show(const AppRef& app, std::uint64_t rid) {
    // Both lookups throw std::out_of_range for an unknown handle, so show runs only after create
    // has stored the ShownIcon.
    auto& tray = tray_store(app).icons.at(rid);
    auto& shown = shown_of(app).icons.at(rid);
    app_indicator_set_title(shown.indicator, tray.title.c_str());
    show_image(app, rid, tray, shown);
    show_menu(app, tray, shown);
    // Visible icons are ACTIVE; hidden ones are PASSIVE, which hosts are expected not to show.
    app_indicator_set_status(
        shown.indicator, tray.visible ? APP_INDICATOR_STATUS_ACTIVE : APP_INDICATOR_STATUS_PASSIVE);
}

Result<> create(const AppRef& app, std::uint64_t rid) {
    auto present = host_present();
    if (!present) return present;
    auto& tray = tray_store(app).icons.at(rid);
    // The indicator's id joins the app identifier and the icon's id with a dash.
    std::string id = app_context(app).config.identifier + "-" + tray.id;
    ShownIcon shown;
    shown.indicator =
        app_indicator_new(id.c_str(), "image-missing", APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    // Stored before show, which finds the record by handle.
    shown_of(app).icons.emplace(rid, shown);
    show(app, rid);
    return {};
}

void remove(const AppRef& app, std::uint64_t rid) {
    auto& icons = shown_of(app).icons;
    auto found = icons.find(rid);
    if (found == icons.end()) return;
    forget_file(found->second);
    g_object_unref(found->second.indicator);  // leaves the bus with it
    icons.erase(found);
}

}  // namespace

void serve_trays(const AppRef& app) {
    auto& native = tray_store(app).native;
    std::weak_ptr<AppShared> weak = app.shared;
    // The hooks capture the app weakly: create fails once it has ended, and update and remove then
    // do nothing.
    native.create = [weak](std::uint64_t rid) -> Result<> {
        auto shared = weak.lock();
        if (!shared) return fail("the application has ended");
        return create(AppRef{shared}, rid);
    };
    native.update = [weak](std::uint64_t rid) {
        if (auto shared = weak.lock()) show(AppRef{shared}, rid);
    };
    native.remove = [weak](std::uint64_t rid) {
        if (auto shared = weak.lock()) remove(AppRef{shared}, rid);
    };
}

void redraw_tray_menus(const AppRef& app) {
    auto& store = tray_store(app);
    // Only icons that were created have a record here, and each is redrawn from its current store
    // entry.
    for (auto& [rid, shown] : shown_of(app).icons) {
        show_menu(app, store.icons.at(rid), shown);
    }
}
