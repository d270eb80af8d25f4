/*
 * Tests the menu commands end to end, calling answer_command_call as the local page in main, with
 * the app, event, menu and platform-answer commands in one table. Menus and items are resources
 * that menu.new creates and that calls name by rid. The fixture counts native change notices and
 * records each event sent to a page instead of delivering it. Cases cover insertion and removal at
 * every position, item state, activation events, the default menu, per-page ownership and cleanup,
 * exact error messages, size and nesting limits, and the failure kinds a page can tell apart.
 */
#include "menu_commands.h"

#include <gtest/gtest.h>

#include "app_commands.h"
#include "command_test_app.h"
#include "event_commands.h"
#include "menu_model.h"
#include "page_holdings.h"
#include "platform_answers.h"

namespace {

using json = nlohmann::json;

struct Menus : ::testing::Test {
    FakeApp fake = command_test_app();
    CommandTable commands = command_table(
        {add_app_commands, add_event_commands, add_menu_commands, add_platform_answers});
    int changes = 0;
    std::vector<std::string> sent;

    void SetUp() override {
        // Registers window main with the fake runtime; menu.set-as-window-menu needs an open
        // window, and a closed one is refused below.
        fake.runtime->windows["main"].label = "main";
        // Each native menu change bumps changes, so tests can see that a mutation reached the
        // native side.
        menu_store(fake.app).native.changed = [this] { ++changes; };
        // Records window, event name and payload text for each send instead of delivering it.
        page_holdings(fake.app).send = [this](std::uint64_t, const PageListener& listener,
                                              std::string_view event, const std::string& payload) {
            sent.push_back(listener.window + " " + std::string(event) + " " + payload);
        };
    }

    json reply(std::string command, json args = json::object()) {
        return local_page_reply(fake, commands, std::move(command), std::move(args));
    }
    // Returns the result member, which is null when the call failed; the expectation records the
    // failing call and reply.
    json ok(std::string command, json args = json::object()) {
        auto r = reply(command, args);
        EXPECT_EQ(r["ok"], true) << command << " " << args.dump() << ": " << r.dump();
        return r["result"];
    }
    std::uint64_t item(std::string id) {
        // Makes a plain item whose id and text are both the given name and returns its rid.
        return ok("menu.new", {{"kind", "item"}, {"id", id}, {"text", id}}).get<std::uint64_t>();
    }
    // A menu's child ids, in order, as menu.items reports them.
    std::vector<std::string> ids(std::uint64_t menu) {
        std::vector<std::string> out;
        for (const auto& described : ok("menu.items", {{"rid", menu}}))
            out.push_back(described["id"]);
        return out;
    }
    // A new menu holding one fresh item per name, in the given order.
    std::uint64_t menu_of(std::vector<std::string> names) {
        json items = json::array();
        for (const auto& name : names) items.push_back(item(name));
        return ok("menu.new", {{"kind", "menu"}, {"items", items}}).get<std::uint64_t>();
    }
};

using Ids = std::vector<std::string>;

TEST_F(Menus, InsertAndRemoveAtEveryPosition) {
    // Positions 0 to 3 on a three-item menu, with 3 meaning the end; for example, inserting at 1
    // gives a, x, b, c.
    for (std::size_t at = 0; at <= 3; ++at) {
        auto menu = menu_of({"a", "b", "c"});
        ok("menu.insert", {{"rid", menu}, {"items", {item("x")}}, {"position", at}});
        Ids expected{"a", "b", "c"};
        expected.insert(expected.begin() + std::ptrdiff_t(at), "x");
        EXPECT_EQ(ids(menu), expected) << "insert at " << at;
    }
    for (std::size_t at = 0; at < 3; ++at) {
        auto menu = menu_of({"a", "b", "c"});
        // remove-at answers with the removed item's rid, which the append below reuses.
        auto removed = ok("menu.remove-at", {{"rid", menu}, {"position", at}});
        Ids expected{"a", "b", "c"};
        expected.erase(expected.begin() + std::ptrdiff_t(at));
        EXPECT_EQ(ids(menu), expected) << "remove at " << at;
        // The removed item is free to go elsewhere.
        ok("menu.append", {{"rid", menu}, {"items", {removed}}});
    }
    auto menu = menu_of({"b"});
    ok("menu.prepend", {{"rid", menu}, {"items", {item("a")}}});
    ok("menu.append", {{"rid", menu}, {"items", {item("c"), item("d")}}});
    EXPECT_EQ(ids(menu), (Ids{"a", "b", "c", "d"}));
    // menu.get finds a child by id and describes it with its rid; after removal, the same lookup
    // gives null.
    auto c = ok("menu.get", {{"rid", menu}, {"id", "c"}});
    ok("menu.remove", {{"rid", menu}, {"item", c["rid"]}});
    EXPECT_EQ(ids(menu), (Ids{"a", "b", "d"}));
    EXPECT_EQ(ok("menu.get", {{"rid", menu}, {"id", "c"}}), nullptr);
    EXPECT_GT(changes, 0);
}

TEST_F(Menus, ItemsReadAndSetTheirState) {
    // The accelerator is stored in GTK form, so the node is read directly, and setting null clears
    // it to empty text.
    auto check = ok("menu.new", {{"kind", "check"},
                                 {"id", "wrap"},
                                 {"text", "Wrap"},
                                 {"checked", true},
                                 {"accelerator", "CmdOrCtrl+Shift+W"}});
    EXPECT_EQ(ok("menu.is-checked", {{"rid", check}}), true);
    ok("menu.set-checked", {{"rid", check}, {"checked", false}});
    EXPECT_EQ(ok("menu.is-checked", {{"rid", check}}), false);
    ok("menu.set-text", {{"rid", check}, {"text", "Wrap lines"}});
    EXPECT_EQ(ok("menu.text", {{"rid", check}}), "Wrap lines");
    ok("menu.set-enabled", {{"rid", check}, {"enabled", false}});
    EXPECT_EQ(ok("menu.is-enabled", {{"rid", check}}), false);
    auto& node = menu_store(fake.app).nodes.at(check);
    EXPECT_EQ(node.gtk_accelerator, "<Control><Shift>w");
    ok("menu.set-accelerator", {{"rid", check}, {"accelerator", nullptr}});
    EXPECT_EQ(node.gtk_accelerator, "");

    // A 2 x 2 image of 16 zero bytes, held as a resource of main's page so its rid can serve as an
    // icon.
    auto image = *hold_resource(
        fake.app, "main",
        std::make_shared<RgbaImage>(RgbaImage{std::vector<std::uint8_t>(16), 2, 2}), 16);
    auto icon =
        ok("menu.new", {{"kind", "icon"}, {"text", "Open"}, {"icon", {{"name", "document-open"}}}});
    // An icon can be named or given as an image rid; null removes it.
    ok("menu.set-icon", {{"rid", icon}, {"icon", {{"image", image}}}});
    EXPECT_EQ(menu_store(fake.app).nodes.at(icon).icon->image->width, 2u);
    ok("menu.set-icon", {{"rid", icon}, {"icon", nullptr}});
    EXPECT_FALSE(menu_store(fake.app).nodes.at(icon).icon);
}

TEST_F(Menus, ChoosingAnItemTellsItsPageAndFlipsACheckItemFirst) {
    // Listening on MENU_EVENT makes activations reach this page's send hook.
    ok("event.listen", {{"event", MENU_EVENT}});
    auto plain = item("save");
    auto check = ok("menu.new", {{"kind", "check"}, {"id", "wrap"}}).get<std::uint64_t>();
    activate_menu_item(fake.app, plain);
    // The check item starts unchecked, and each activation flips it before the event goes out, so
    // the payloads carry true, then false.
    activate_menu_item(fake.app, check);
    activate_menu_item(fake.app, check);
    ok("menu.set-enabled", {{"rid", plain}, {"enabled", false}});
    // No fourth entry is expected.
    activate_menu_item(fake.app, plain);  // a disabled item cannot be chosen
    EXPECT_EQ(sent,
              (std::vector<std::string>{
                  "main menu://activated {\"id\":\"save\",\"rid\":" + std::to_string(plain) + "}",
                  "main menu://activated {\"checked\":true,\"id\":\"wrap\",\"rid\":" +
                      std::to_string(check) + "}",
                  "main menu://activated {\"checked\":false,\"id\":\"wrap\",\"rid\":" +
                      std::to_string(check) + "}",
              }));
    // A page cannot emit the menu event itself, so it cannot forge an activation.
    EXPECT_EQ(reply("event.emit", {{"event", MENU_EVENT}, {"payload", {{"id", "save"}}}})["ok"],
              false);
}

TEST_F(Menus, TheDefaultMenuHoldsTheUsualItems) {
    auto menu = ok("menu.create-default");
    json seen = json::array();
    // Flattens each submenu to its text and a list of "action accelerator" entries, with "-" for
    // separators.
    for (const auto& sub : ok("menu.items", {{"rid", menu}})) {
        json entries = json::array();
        for (const auto& entry : ok("menu.items", {{"rid", sub["rid"]}})) {
            entries.push_back(entry["kind"] == "separator"
                                  ? json("-")
                                  : json(entry["action"].get<std::string>() + " " +
                                         entry.value("accelerator", "")));
        }
        seen.push_back({sub["text"], entries});
    }
    EXPECT_EQ(seen, json::parse(R"([
        ["File", ["quit CmdOrCtrl+Q"]],
        ["Edit", ["undo CmdOrCtrl+Z", "redo CmdOrCtrl+Shift+Z", "-", "cut CmdOrCtrl+X",
                  "copy CmdOrCtrl+C", "paste CmdOrCtrl+V", "-", "select-all CmdOrCtrl+A"]],
        ["Window", ["minimize CmdOrCtrl+M", "close-window CmdOrCtrl+W"]]])"));
}

TEST_F(Menus, MenusGoWithTheirPage) {
    auto bar = menu_of({"a"});
    auto own = menu_of({"b"});
    EXPECT_EQ(ok("menu.set-as-app-menu", {{"rid", bar}}), nullptr);
    EXPECT_EQ(ok("menu.set-as-window-menu", {{"rid", own}}), nullptr);
    // Setting a window menu returns the rid of the one it replaced, or null when there was none.
    EXPECT_EQ(ok("menu.set-as-window-menu", {{"rid", bar}}), own);  // the one it replaced
    auto& store = menu_store(fake.app);
    // main's menu is now bar, and other, which has none of its own, falls back to the app menu,
    // also bar.
    EXPECT_EQ(menu_of_window(store, "main"), bar);
    EXPECT_EQ(menu_of_window(store, "other"), bar);  // the app's menu, for windows without one

    // Another window's page sees none of main's nodes.
    EXPECT_FALSE(owned_node(store, "splashscreen", bar));
    EXPECT_FALSE(insert_items(store, "splashscreen", bar, {}, 0));

    int before = changes;
    // Closing own as a resource leaves bar untouched, still holding its one item.
    ok("resources.close", {{"rid", own}});
    EXPECT_EQ(ok("menu.items", {{"rid", bar}}).size(), 1u);
    // Dropping main's page menus removes every node, the app menu and each window menu, and
    // notifies the native side.
    drop_page_menus(fake.app, "main");
    EXPECT_GT(changes, before);
    EXPECT_TRUE(store.nodes.empty());
    EXPECT_FALSE(store.app_menu);
    EXPECT_TRUE(store.window_menus.empty());
    EXPECT_EQ(reply("menu.items", {{"rid", bar}})["error"],
              "no menu or menu item " + std::to_string(bar));
}

TEST_F(Menus, BadInputNamesTheProblem) {
    // Each case must fail with kind bad-arguments and the exact message, and the final check shows
    // none of them changed menu. Insert accepts the position equal to the count, but remove-at
    // does not, and neither takes one past it. Items go only into menus or submenus, once each,
    // and a whole menu cannot be nested.
    auto menu = menu_of({"a", "b"});
    auto a = ok("menu.get", {{"rid", menu}, {"id", "a"}})["rid"];
    auto sub = ok("menu.new", {{"kind", "submenu"}, {"text", "More"}});
    auto plain = item("p");
    std::string m = std::to_string(menu);
    const std::pair<json, std::string> cases[] = {
        {{"menu.items", {{"rid", 9999}}}, "no menu or menu item 9999"},
        {{"menu.new", {{"kind", "window"}}}, "no menu item kind \"window\""},
        {{"menu.new", {{"kind", "predefined"}, {"action", "format-disk"}}},
         "no predefined item \"format-disk\""},
        {{"menu.new", {{"kind", "item"}, {"text", std::string(257, 'x')}}},
         "argument \"text\" is longer than 256 bytes"},
        {{"menu.new", {{"kind", "item"}, {"accelerator", "Ctrl+Shift"}}},
         "accelerator key \"Shift\" is not a key"},
        {{"menu.new", {{"kind", "item"}, {"icon", {{"name", "x"}}}}},
         "only an icon item has an icon"},
        {{"menu.new", {{"kind", "icon"}, {"icon", {{"name", "../../etc/x"}}}}},
         "argument \"icon\" has a \"name\" that is no icon name"},
        {{"menu.insert", {{"rid", menu}, {"items", {plain}}, {"position", 3}}},
         "position 3 is past the end of menu " + m + ", which holds 2 items"},
        {{"menu.remove-at", {{"rid", menu}, {"position", 2}}},
         "position 2 is past the end of menu " + m + ", which holds 2 items"},
        {{"menu.append", {{"rid", menu}, {"items", {a}}}},
         "item " + a.dump() + " is already in menu " + m},
        {{"menu.append", {{"rid", sub}, {"items", {menu}}}},
         "menu " + m + " is a menu; only its items and submenus go into another menu"},
        {{"menu.append", {{"rid", sub}, {"items", {sub}}}},
         "submenu " + sub.dump() + " cannot go into itself"},
        {{"menu.append", {{"rid", menu}, {"items", {plain, plain}}}},
         "item " + std::to_string(plain) + " is given twice"},
        {{"menu.append", {{"rid", plain}, {"items", json::array()}}},
         "menu item " + std::to_string(plain) + " is not a menu"},
        {{"menu.remove", {{"rid", menu}, {"item", plain}}},
         "item " + std::to_string(plain) + " is not in menu " + m},
        {{"menu.is-checked", {{"rid", plain}}}, "argument \"rid\" is not a check item"},
        {{"menu.set-as-app-menu", {{"rid", sub}}},
         "menu item " + sub.dump() +
             " is not a menu; only a menu made with the kind \"menu\" is installed"},
        {{"menu.set-as-window-menu", {{"rid", menu}, {"window", "closed"}}},
         "no window \"closed\" is open"},
        {{"menu.set-enabled", {{"rid", menu}, {"enabled", "yes"}}},
         "argument \"enabled\" is not true or false"},
    };
    for (const auto& [call, message] : cases) {
        auto r = reply(call[0], call[1]);
        EXPECT_EQ(r["error"], message) << call.dump();
        EXPECT_EQ(r["kind"], "bad-arguments") << call.dump();
    }
    EXPECT_EQ(ids(menu), (Ids{"a", "b"}));  // failed calls changed nothing
}

TEST_F(Menus, BoundsOnSizeAndNesting) {
    // 256 items fill a menu; the 257th is refused.
    auto menu = ok("menu.new", {{"kind", "menu"}}).get<std::uint64_t>();
    json items = json::array();
    for (int i = 0; i < 256; ++i) items.push_back(item("i" + std::to_string(i)));
    ok("menu.append", {{"rid", menu}, {"items", items}});
    EXPECT_EQ(reply("menu.append", {{"rid", menu}, {"items", {item("over")}}})["error"],
              "a menu holds at most 256 items");

    auto top = ok("menu.new", {{"kind", "menu"}}).get<std::uint64_t>();
    auto parent = top;
    // Eight submenus chain below top. A ninth submenu is refused, yet a plain item still goes in
    // at that depth, since only submenus count as levels.
    for (int level = 1; level <= 8; ++level) {
        auto sub = ok("menu.new", {{"kind", "submenu"}}).get<std::uint64_t>();
        ok("menu.append", {{"rid", parent}, {"items", {sub}}});
        parent = sub;
    }
    auto ninth = ok("menu.new", {{"kind", "submenu"}});
    EXPECT_EQ(reply("menu.append", {{"rid", parent}, {"items", {ninth}}})["error"],
              "menus nest at most 8 submenus deep");
    ok("menu.append", {{"rid", parent}, {"items", {item("leaf")}}});  // items are no level

    // A 257 x 1 image is refused on its width alone.
    auto big = *hold_resource(
        fake.app, "main",
        std::make_shared<RgbaImage>(RgbaImage{std::vector<std::uint8_t>(257 * 4), 257, 1}),
        257 * 4);
    EXPECT_EQ(reply("menu.new", {{"kind", "icon"}, {"icon", {{"image", big}}}})["error"],
              "an icon is at most 256 x 256 pixels");
    EXPECT_EQ(reply("menu.new", {{"kind", "icon"}, {"icon", {{"image", 123456}}}})["error"],
              "no image 123456");
}

TEST_F(Menus, ThePageTellsTheKindsOfFailureApart) {
    // Commands missing on this platform and the tray command report different kinds and messages,
    // so a page can tell missing platform support from missing runtime support.
    const std::pair<const char*, const char*> cases[] = {
        {"menu.set-as-windows-menu", "not-on-this-platform"},
        {"menu.set-as-help-menu", "not-on-this-platform"},
        {"window.activity-name", "not-on-this-platform"},
        {"window.scene-identifier", "not-on-this-platform"},
        {"tray.new", "not-in-this-runtime"},
    };
    for (const auto& [command, kind] : cases) {
        auto r = reply(command, {{"rid", 1}});
        EXPECT_EQ(r["kind"], kind) << command;
        EXPECT_EQ(r["error"],
                  std::string("command ") + command + " is not supported " +
                      (std::string(kind) == "not-on-this-platform" ? "on this platform"
                                                                   : "by this runtime"));
    }
    auto menu = menu_of({"a"});
    auto popup = reply("menu.popup", {{"rid", menu}});
    // With the fake runtime, a popup reports not-in-this-runtime.
    EXPECT_EQ(popup["kind"], "not-in-this-runtime");  // the fake runtime draws nothing
    std::string page = local_page();
    // Same local page, but in the splashscreen window: menu.new is refused with kind refused.
    CallReceiver splash{"splashscreen", "splashscreen", page};
    auto refused = json::parse(answer_command_call(
        fake.app, commands, splash, call_text("menu.new", {{"kind", "menu"}}, page)));
    EXPECT_EQ(refused["error"], "command menu.new is not allowed here");
    EXPECT_EQ(refused["kind"], "refused");
}

}  // namespace
