/*
 * Draws the menu store into GTK windows: each window gets a GtkMenuBar packed into its content box
 * plus an accelerator group, both remembered as object data on the GtkWindow so that the next draw
 * can remove them. Store changes are coalesced into one idle redraw of every open window's bar and
 * every tray menu. Popups build a fresh GtkMenu at a given point or at the pointer and destroy it
 * after it closes. The hooks hold only a weak reference to the app, so once it has ended they do
 * nothing or fail.
 */
#include "menu_bar_gtk.h"

#include "app_shared.h"
#include "menu_model.h"
#include "menu_widgets_gtk.h"
#include "tray_gtk.h"
#include "window_content_gtk.h"
#include "window_lookup_gtk.h"

namespace {

// Object-data keys on the GtkWindow under which the current bar and accelerator group are kept
// between draws.
constexpr char BAR_KEY[] = "corvel-menu-bar";
constexpr char ACCELERATORS_KEY[] = "corvel-menu-accelerators";

void remove_menu_bar(GtkWindow* window) {
    if (auto* bar = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(window), BAR_KEY))) {
        gtk_widget_destroy(bar);
    }
    if (auto* group =
            static_cast<GtkAccelGroup*>(g_object_get_data(G_OBJECT(window), ACCELERATORS_KEY))) {
        // Setting the keys to null afterwards runs the g_object_unref notify stored with the group
        // in add_menu_bar, dropping that reference; the bar needs no notify because destroying it
        // already removed it from the box.
        gtk_window_remove_accel_group(window, group);
    }
    g_object_set_data(G_OBJECT(window), BAR_KEY, nullptr);
    g_object_set_data(G_OBJECT(window), ACCELERATORS_KEY, nullptr);
    set_menu_bar_height(window, 0);
}

int add_menu_bar(const AppRef& app, const NativeWindow& state, const MenuNode& menu) {
    // The new group's reference is handed to the window's object data, released when the key is
    // cleared or the window is finalized.
    GtkAccelGroup* group = gtk_accel_group_new();
    gtk_window_add_accel_group(state.window, group);
    g_object_set_data_full(G_OBJECT(state.window), ACCELERATORS_KEY, group, g_object_unref);
    GtkWidget* bar = gtk_menu_bar_new();
    fill_menu_shell(app, GTK_MENU_SHELL(bar), menu, group, state.label);
    gtk_box_pack_start(content_box(state.window), bar, FALSE, FALSE, 0);
    gtk_widget_show_all(bar);
    int height = 0;
    // Measured after show_all so the natural height includes the items; the caller uses it to work
    // out how much the window must grow.
    gtk_widget_get_preferred_height(bar, nullptr, &height);
    g_object_set_data(G_OBJECT(state.window), BAR_KEY, bar);
    set_menu_bar_height(state.window, height);
    return height;
}

// The web view keeps its size when a bar comes or goes, unless the window manager sizes the
// window (maximized or full screen).
void keep_web_view_size(GtkWindow* window, int bar_change) {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    // Example: a window of 800×600 gaining a 28 px bar is resized to 800×628, and losing it goes
    // back to 600; std::max keeps the requested height at least 1.
    auto fixed = GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN;
    if (bar_change == 0 || (gdk && (gdk_window_get_state(gdk) & fixed))) return;
    int width = 0, height = 0;
    gtk_window_get_size(window, &width, &height);
    gtk_window_resize(window, width, std::max(1, height + bar_change));
}

void draw_all(const AppRef& app) {
    for (const auto& label : window_labels(app)) {
        if (NativeWindow* window = open_window(app, label)) draw_window_menu(*window);
    }
    redraw_tray_menus(app);
}

// Changes come in bursts (a page building its menu item by item): one redraw after them.
void schedule_redraw(std::weak_ptr<AppShared> weak) {
    // A function-level static, so one pending flag serves the whole process; a call while a redraw
    // is already queued is dropped together with its weak reference.
    static bool pending = false;
    if (std::exchange(pending, true)) return;
    // The weak reference lives on the heap for the idle source and is deleted by its destroy
    // notify.
    auto* held = new std::weak_ptr<AppShared>(std::move(weak));
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) -> gboolean {
            // Cleared before drawing, so a change made during the redraw queues another one.
            pending = false;
            if (auto shared = static_cast<std::weak_ptr<AppShared>*>(data)->lock()) {
                draw_all(AppRef{shared});
            }
            return G_SOURCE_REMOVE;
        },
        held, [](gpointer data) { delete static_cast<std::weak_ptr<AppShared>*>(data); });
}

void destroy_when_idle(GtkMenuShell* menu, gpointer) {
    // The chosen item is activated after the menu closes: destroy the menu only after that.
    g_idle_add(
        [](gpointer data) -> gboolean {
            gtk_widget_destroy(GTK_WIDGET(data));
            return G_SOURCE_REMOVE;
        },
        menu);
}

Result<> popup(const AppRef& app, std::uint64_t rid, std::string_view label,
               std::optional<std::pair<double, double>> at) {
    NativeWindow* state = open_window(app, label);
    if (!state) return fail_bad_argument("no window \"" + std::string(label) + "\" is open");
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(state->web_view));
    // The menu is anchored to the view's GdkWindow, so the view must be realized and mapped.
    if (!gdk || !gtk_widget_get_mapped(GTK_WIDGET(state->web_view))) {
        return fail("window \"" + std::string(label) + "\" is not shown");
    }
    GdkRectangle where{0, 0, 1, 1};
    // Given coordinates are truncated to ints and read in the view's GdkWindow; otherwise the
    // pointer's current position there is used, and the 1×1 rectangle puts the menu's top-left
    // corner at that point.
    if (at) {
        where.x = int(at->first);
        where.y = int(at->second);
    } else {
        GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(gdk));
        gdk_window_get_device_position(gdk, gdk_seat_get_pointer(seat), &where.x, &where.y,
                                       nullptr);
    }
    GtkWidget* menu = gtk_menu_new();
    // std::map::at throws std::out_of_range for an unknown handle; popups get no accelerator
    // group, so their items carry no shortcuts.
    fill_menu_shell(app, GTK_MENU_SHELL(menu), menu_store(app).nodes.at(rid), nullptr,
                    std::string(label));
    gtk_menu_attach_to_widget(GTK_MENU(menu), GTK_WIDGET(state->web_view), nullptr);
    g_signal_connect(menu, "deactivate", G_CALLBACK(destroy_when_idle), nullptr);
    gtk_widget_show_all(menu);
    gtk_menu_popup_at_rect(GTK_MENU(menu), gdk, &where, GDK_GRAVITY_NORTH_WEST,
                           GDK_GRAVITY_NORTH_WEST, nullptr);
    return {};
}

}  // namespace

void serve_menus(const AppRef& app) {
    auto& native = menu_store(app).native;
    std::weak_ptr<AppShared> weak = app.shared;
    // Only a weak reference is captured, so a store change after the app has ended schedules a
    // redraw that finds nothing to draw.
    native.changed = [weak] { schedule_redraw(weak); };
    native.popup = [weak](std::uint64_t rid, std::string_view window,
                          std::optional<std::pair<double, double>> at) -> Result<> {
        auto shared = weak.lock();
        if (!shared) return fail("the application has ended");
        return popup(AppRef{shared}, rid, window, at);
    };
}

void draw_window_menu(const NativeWindow& state) {
    auto shared = state.app.lock();
    // Nothing is drawn once the app has ended or when the window has no content box.
    if (!shared || !content_box(state.window)) return;
    AppRef app{shared};
    // Read before the old bar is removed so the difference is the bar's change; replacing a 28 px
    // bar with none gives −28.
    int before = menu_bar_height(state.window);
    remove_menu_bar(state.window);
    auto& store = menu_store(app);
    auto menu = menu_of_window(store, state.label);
    int after = menu ? add_menu_bar(app, state, store.nodes.at(*menu)) : 0;
    keep_web_view_size(state.window, after - before);
}
