/*
 * Checks the tray commands against a fake app whose native hooks only record calls: create, update
 * and remove each append a line with the rid to native, and create fails while host is false.
 * Tests drive the menu and tray commands through local_page_reply, then read tray_store directly
 * to see what was stored. Together they cover an icon's life by id, settings kept but not applied,
 * argument errors and their kind, the per-page limit, and removal of a page's icons when the page
 * is dropped.
 */
#include "tray_commands.h"

#include <gtest/gtest.h>

#include "command_test_app.h"
#include "menu_commands.h"
#include "menu_model.h"
#include "page_holdings.h"

namespace {

using json = nlohmann::json;

struct Trays : ::testing::Test {
    FakeApp fake = command_test_app();
    CommandTable commands = command_table({add_menu_commands, add_tray_commands});
    std::vector<std::string> native;
    bool host = true;

    // The hooks are installed before each test's first command, since tray.new calls create.
    void SetUp() override {
        auto& hooks = tray_store(fake.app).native;
        hooks.create = [this](std::uint64_t rid) -> Result<> {
            // A failed create records nothing, so native lists only the calls that succeeded.
            if (!host) return fail("no StatusNotifier host on the session bus");
            native.push_back("create " + std::to_string(rid));
            return {};
        };
        hooks.update = [this](std::uint64_t rid) {
            native.push_back("update " + std::to_string(rid));
        };
        hooks.remove = [this](std::uint64_t rid) {
            native.push_back("remove " + std::to_string(rid));
        };
    }
    json reply(std::string command, json args) {
        return local_page_reply(fake, commands, std::move(command), std::move(args));
    }
    // Checks for success and returns just the result, so calls can be chained.
    json ok(std::string command, json args) {
        auto r = reply(command, args);
        EXPECT_EQ(r["ok"], true) << command << " " << args.dump() << ": " << r.dump();
        return r["result"];
    }
};

TEST_F(Trays, AnIconIsMadeFoundChangedAndRemovedById) {
    auto menu = ok("menu.new", {{"kind", "menu"}});
    auto made = ok("tray.new", {{"id", "status"}, {"menu", menu}, {"title", "Corvel"}});
    auto rid = made["rid"].get<std::uint64_t>();
    EXPECT_EQ(made["id"], "status");
    // Lookup by id returns the rid, and an unknown id returns null rather than an error.
    EXPECT_EQ(ok("tray.get-by-id", {{"id", "status"}}), rid);
    EXPECT_EQ(ok("tray.get-by-id", {{"id", "other"}}), nullptr);
    // Each of these three setters calls update once, which gives the three update lines checked at
    // the end.
    ok("tray.set-title", {{"rid", rid}, {"title", "Busy"}});
    ok("tray.set-visible", {{"rid", rid}, {"visible", false}});
    ok("tray.set-temp-dir-path", {{"rid", rid}, {"path", "/tmp/icons"}});
    auto& tray = tray_store(fake.app).icons.at(rid);
    EXPECT_EQ(tray.title, "Busy");
    EXPECT_FALSE(tray.visible);
    EXPECT_EQ(tray.temp_dir, "/tmp/icons");
    // A duplicate id is refused without calling the native hooks.
    EXPECT_EQ(reply("tray.new", {{"id", "status"}})["error"],
              "a tray icon with the id \"status\" exists");
    ok("tray.remove-by-id", {{"id", "status"}});
    // The second removal fails because the first already dropped the id.
    EXPECT_EQ(reply("tray.remove-by-id", {{"id", "status"}})["error"], "no tray icon \"status\"");
    auto r = std::to_string(rid);
    EXPECT_EQ(native, (std::vector<std::string>{"create " + r, "update " + r, "update " + r,
                                                "update " + r, "remove " + r}));
}

TEST_F(Trays, SettingsTheProtocolLacksAreStoredAndSaidSo) {
    auto rid = ok("tray.new", json::object())["rid"];
    auto templ = ok("tray.set-icon-as-template", {{"rid", rid}, {"asTemplate", true}});
    // The setting is kept, but applied is false and a reason is given.
    EXPECT_EQ(templ["applied"], false);
    EXPECT_EQ(templ["reason"], "the StatusNotifierItem protocol has no such setting");
    // applied follows the value: true when onLeft is true and false when it is false, while the
    // stored flag takes the last value.
    EXPECT_EQ(ok("tray.set-show-menu-on-left-click", {{"rid", rid}, {"onLeft", true}})["applied"],
              true);
    EXPECT_EQ(ok("tray.set-show-menu-on-left-click", {{"rid", rid}, {"onLeft", false}})["applied"],
              false);
    // The tooltip is stored even though the reply says it was not applied.
    EXPECT_EQ(ok("tray.set-tooltip", {{"rid", rid}, {"tooltip", "hi"}})["applied"], false);
    auto& tray = tray_store(fake.app).icons.at(rid.get<std::uint64_t>());
    EXPECT_TRUE(tray.icon_as_template);
    EXPECT_FALSE(tray.menu_on_left_click);
    EXPECT_EQ(tray.tooltip, "hi");
}

TEST_F(Trays, WithoutAHostNothingIsMadeAndBadInputIsNamed) {
    host = false;
    EXPECT_EQ(reply("tray.new", {{"id", "x"}})["error"],
              "no StatusNotifier host on the session bus");
    // A failed create leaves nothing in the store.
    EXPECT_TRUE(tray_store(fake.app).icons.empty());
    host = true;
    auto item = ok("menu.new", {{"kind", "item"}});
    // A 300 by 1 RGBA image at 4 bytes per pixel, held as a resource, so only its width breaks the
    // 256-pixel limit.
    auto big = *hold_resource(
        fake.app, "main",
        std::make_shared<RgbaImage>(RgbaImage{std::vector<std::uint8_t>(4 * 300), 300, 1}),
        4 * 300);
    // Every case must also report kind bad-arguments. The last passes rid 0 with a relative path
    // and gets the missing-icon message, so the rid is checked before the path.
    const std::pair<json, std::string> cases[] = {
        {{"tray.new", {{"menu", item}}}, "menu item " + item.dump() + " is not a menu"},
        {{"tray.new", {{"menu", 4242}}}, "no menu or menu item 4242"},
        {{"tray.new", {{"icon", {{"name", "x"}}}}}, "a tray icon is an image, not a name"},
        {{"tray.new", {{"icon", {{"image", big}}}}}, "an icon is at most 256 x 256 pixels"},
        {{"tray.set-title", {{"rid", 4242}, {"title", "t"}}}, "no tray icon 4242"},
        {{"tray.set-temp-dir-path", {{"rid", 0}, {"path", "relative"}}}, "no tray icon 0"},
    };
    for (const auto& [call, message] : cases) {
        auto r = reply(call[0], call[1]);
        EXPECT_EQ(r["error"], message) << call.dump();
        EXPECT_EQ(r["kind"], "bad-arguments") << call.dump();
    }
    auto rid = ok("tray.new", json::object())["rid"];
    // With a real rid, the relative path itself is rejected.
    EXPECT_EQ(reply("tray.set-temp-dir-path", {{"rid", rid}, {"path", "relative"}})["error"],
              "argument \"path\" is not an absolute path");
    // With the icon made just above, 15 more make 16, so the next one is refused.
    for (int i = 1; i < 16; ++i) ok("tray.new", json::object());
    EXPECT_EQ(reply("tray.new", json::object())["error"], "a page holds at most 16 tray icons");
}

TEST_F(Trays, IconsLeaveWithTheirPage) {
    auto a = ok("tray.new", {{"id", "a"}})["rid"].get<std::uint64_t>();
    auto b = ok("tray.new", {{"id", "b"}})["rid"].get<std::uint64_t>();
    // Clears the create lines so that only the removals remain.
    native.clear();
    // Drops every icon of main and calls remove for each, in the order they were made.
    drop_page_trays(fake.app, "main");
    EXPECT_TRUE(tray_store(fake.app).icons.empty());
    EXPECT_EQ(native, (std::vector<std::string>{"remove " + std::to_string(a),
                                                "remove " + std::to_string(b)}));
}

}  // namespace
