// Menus drawn by the GTK runtime on a real window: the bar above the web view, items that tell
// their page when chosen, accelerators, and nothing left behind when a menu goes.
#include <gtest/gtest.h>

#include "app_shared.h"
#include "command_channel_gtk.h"
#include "gtk_world.h"
#include "menu_bar_gtk.h"
#include "menu_commands.h"
#include "menu_model.h"
#include "page_holdings.h"
#include "window_lookup_gtk.h"

namespace {

using json = nlohmann::json;

// Fixture that opens a 640 x 480 test window labelled "menus" and swaps the page event sender for
// a recorder that stores each event as "name payload" in heard. It also registers a MENU_EVENT
// listener for that label so menu activations reach the recorder. TearDown undoes these steps.
struct MenusGtk : ::testing::Test {
    std::string label = "menus";
    // Holds an empty label until SetUp replaces it with the opened window.
    WindowRef window{gtk_world().app, ""};
    std::vector<std::string> heard;
    // The sender that was installed before SetUp; TearDown puts it back so later tests use the
    // real page path.
    PageEventSender page_sender;

    void SetUp() override {
        ASSERT_EQ(gtk_world().setup_failure, "") << "the GTK world could not be built";
        WindowOptions options;
        options.inner_size = {640, 480};
        window = open_test_window(label, gtk_world().http->url("/plain"), options);
        auto& holdings = page_holdings(app());
        // std::exchange installs the recorder and returns the previous sender in one step; the
        // recorder ignores the listener id and the listener itself.
        page_sender = std::exchange(
            holdings.send, [this](std::uint64_t, const PageListener&, std::string_view event,
                                  const std::string& payload) {
                heard.push_back(std::string(event) + " " + payload);
            });
        // The listener map is changed under the holdings mutex; next_id++ gives the new listener a
        // key no other listener has.
        std::lock_guard lock(holdings.mutex);
        holdings.listeners.emplace(holdings.next_id++, PageListener{MENU_EVENT, label, "page"});
    }
    void TearDown() override {
        // Menus are dropped before the page holdings and before the window closes, so no menu is
        // left naming this label when the window goes.
        drop_page_menus(app(), label);
        drop_page_holdings(app(), label);
        page_holdings(app()).send = page_sender;
        close_test_window(window);
    }
    AppRef app() { return gtk_world().app; }
    // Dereferences the lookup directly, so callers rely on the window still being open.
    NativeWindow& state() { return *open_window(app(), label); }
    // Builds a node whose text equals its id, so bar labels can be checked against ids. The same
    // accelerator string goes into both accelerator fields, which is why callers pass it in GTK
    // syntax such as "<Control>s".
    std::uint64_t node(MenuKind kind, std::string id, std::string accelerator = "") {
        MenuNode made;
        made.kind = kind;
        made.window = label;
        made.id = id;
        made.text = id;
        made.accelerator = accelerator;
        made.gtk_accelerator = accelerator;
        return *add_node(app(), made);
    }
    // Inserts the items at position 0 of menu; a failing ASSERT here returns only from this
    // helper, not from the calling test.
    void put(std::uint64_t menu, std::vector<std::uint64_t> items) {
        ASSERT_TRUE(insert_items(menu_store(app()), label, menu, items, 0));
    }
    // File > Save (Ctrl+S), Wrap (a check item): installed as the window's menu.
    std::uint64_t install_menu() {
        auto menu = node(MenuKind::Menu, "bar");
        auto file = node(MenuKind::Submenu, "File");
        put(file, {node(MenuKind::Item, "save", "<Control>s"), node(MenuKind::Check, "wrap")});
        put(menu, {file});
        // Setting window_menus alone redraws nothing; native.changed() makes the GTK side rebuild
        // its bars.
        menu_store(app()).window_menus[label] = menu;
        menu_store(app()).native.changed();
        return menu;
    }
    // The bar is found through object data stored on the GTK window under a fixed key; null means
    // no bar is attached.
    GtkWidget* bar() {
        return static_cast<GtkWidget*>(
            g_object_get_data(G_OBJECT(state().window), "corvel-menu-bar"));
    }
    // gtk_container_get_children returns a new list that the caller frees, while the widgets stay
    // owned by the container.
    std::vector<GtkWidget*> children(GtkWidget* container) {
        std::vector<GtkWidget*> out;
        GList* list = gtk_container_get_children(GTK_CONTAINER(container));
        for (GList* at = list; at; at = at->next) out.push_back(GTK_WIDGET(at->data));
        g_list_free(list);
        return out;
    }
    // Takes the bar's first top-level item (File in install_menu) and returns the index-th widget
    // of its submenu: 0 is Save and 1 is Wrap.
    GtkWidget* file_item(int index) {
        GtkWidget* file = children(bar())[0];
        return children(gtk_menu_item_get_submenu(GTK_MENU_ITEM(file)))[std::size_t(index)];
    }
    GtkAllocation web_view_area() {
        GtkAllocation area{};
        gtk_widget_get_allocation(GTK_WIDGET(state().web_view), &area);
        return area;
    }
    // The allocation is multiplied by the scale factor before comparing with window_inner_size; at
    // scale 2, a 320 x 240 allocation matches 640 x 480.
    bool web_view_fills_inner_size() {
        auto inner = window_inner_size(window);
        auto area = web_view_area();
        int scale = gtk_widget_get_scale_factor(GTK_WIDGET(state().web_view));
        return inner && std::uint32_t(area.width * scale) == inner->width &&
               std::uint32_t(area.height * scale) == inner->height;
    }
};

TEST_F(MenusGtk, AWindowMenuIsABarAboveTheWebViewThatKeepsItsSize) {
    // Waits for the first layout so that before records the size with no bar.
    ASSERT_TRUE(pump_until([&] { return web_view_fills_inner_size(); }));
    auto before = *window_inner_size(window);
    install_menu();
    // Waits for the bar to be mapped, not merely created, because its allocation is read next.
    ASSERT_TRUE(pump_until([&] { return bar() && gtk_widget_get_mapped(bar()); }));
    // The bar must take space from the web view rather than grow the window: the web view starts
    // right under the bar, still fills the inner size, and that size is unchanged.
    ASSERT_TRUE(pump_until([&] {
        GtkAllocation area{};
        gtk_widget_get_allocation(bar(), &area);
        return area.height > 1 && web_view_area().y == area.y + area.height &&
               web_view_fills_inner_size() && *window_inner_size(window) == before;
    })) << "web view at y "
        << web_view_area().y << ", " << web_view_area().height << " high";
    EXPECT_EQ(gtk_menu_item_get_label(GTK_MENU_ITEM(children(bar())[0])), std::string("File"));

    // With no app menu set, removing the window's entry leaves the window with no menu at all.
    menu_store(app()).window_menus.erase(label);
    menu_store(app()).native.changed();
    ASSERT_TRUE(pump_until([&] { return !bar(); }));
    // After removal, the window's box must hold the web view alone, with no empty bar left behind.
    auto box = gtk_bin_get_child(GTK_BIN(state().window));
    EXPECT_EQ(children(box), std::vector<GtkWidget*>{GTK_WIDGET(state().web_view)});
    EXPECT_TRUE(pump_until(
        [&] { return web_view_fills_inner_size() && *window_inner_size(window) == before; }));
}

TEST_F(MenusGtk, ChoosingAnItemOrPressingItsAcceleratorTellsThePage) {
    install_menu();
    ASSERT_TRUE(pump_until([&] { return bar() != nullptr; }));
    auto& store = menu_store(app());
    // The walk goes through the store to get the node ids that appear as rid in the events: save
    // here holds the bar's items, whose first is File, and file holds Save and Wrap.
    auto save = store.nodes.at(store.window_menus[label]).items;  // File
    auto file = store.nodes.at(save[0]).items;
    // Activating the widgets runs the same handlers as a click, without real input events.
    gtk_menu_item_activate(GTK_MENU_ITEM(file_item(0)));
    gtk_menu_item_activate(GTK_MENU_ITEM(file_item(1)));
    EXPECT_TRUE(store.nodes.at(file[1]).checked);  // flipped before the page heard of it
    // The window's accelerator group maps Ctrl+S to Save, so the third event repeats the first.
    ASSERT_TRUE(gtk_accel_groups_activate(G_OBJECT(state().window), GDK_KEY_s, GDK_CONTROL_MASK));
    // A check item's payload carries its new checked state, while a plain item's carries only id
    // and rid.
    EXPECT_EQ(heard,
              (std::vector<std::string>{
                  "menu://activated {\"id\":\"save\",\"rid\":" + std::to_string(file[0]) + "}",
                  "menu://activated {\"checked\":true,\"id\":\"wrap\",\"rid\":" +
                      std::to_string(file[1]) + "}",
                  "menu://activated {\"id\":\"save\",\"rid\":" + std::to_string(file[0]) + "}",
              }));
}

TEST_F(MenusGtk, TheAppMenuIsTheMenuOfEveryWindowWithoutOneNowAndLater) {
    auto menu = node(MenuKind::Menu, "app");
    put(menu, {node(MenuKind::Item, "about")});
    // This is an app menu, not a window menu, so every window without an entry in window_menus
    // should show it.
    menu_store(app()).app_menu = menu;
    menu_store(app()).native.changed();
    ASSERT_TRUE(pump_until([&] { return bar() != nullptr; }));
    // Opened after the app menu was set, so its bar must come from window creation, not from the
    // earlier changed() call.
    auto later = open_test_window("later", gtk_world().http->url("/plain"));
    auto* later_window = open_window(app(), "later")->window;
    EXPECT_TRUE(g_object_get_data(G_OBJECT(later_window), "corvel-menu-bar"));
    // label's page owns the app menu because every node was made with window = label.
    drop_page_menus(app(), label);  // the owner's page went: the menu leaves every window
    EXPECT_TRUE(pump_until(
        [&] { return !bar() && !g_object_get_data(G_OBJECT(later_window), "corvel-menu-bar"); }));
    close_test_window(later);
}

TEST_F(MenusGtk, DeveloperToolsToggleForTheCallingWebView) {
    // at() throws if the command is not registered, which fails the test.
    auto& toggle = gtk_commands().at("webview.internal-toggle-devtools");
    CallReceiver receiver{label, label, ""};
    json args = json::object();
    auto run = [&] { return toggle(CommandRequest{app(), receiver, "", args}); };
    auto* inspector = webkit_web_view_get_inspector(state().web_view);
#if CORVEL_DEVTOOLS
    // The first call opens the inspector and the second closes it; each change appears
    // asynchronously, hence the pumping.
    ASSERT_TRUE(run());
    EXPECT_TRUE(
        pump_until([&] { return webkit_web_inspector_get_web_view(inspector) != nullptr; }));
    ASSERT_TRUE(run());
    EXPECT_TRUE(
        pump_until([&] { return webkit_web_inspector_get_web_view(inspector) == nullptr; }));
#else
    // Without developer tools, the command fails with a fixed message and the inspector stays
    // closed.
    auto result = run();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "developer tools are off in this build");
    EXPECT_EQ(webkit_web_inspector_get_web_view(inspector), nullptr);
#endif
}

}  // namespace
