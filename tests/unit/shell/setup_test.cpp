/*
 * Exercises setup_shell against a fake application runtime. A splash window is already present,
 * and the XDG data and config directories point into a per-process temporary home that is removed
 * after each test. The tests check the main window's build options and the timing of the offline
 * fallback on the fake clock. They also cover the failure paths, a failing main-window build and a
 * refused thread, and check how a link passed on first launch becomes a navigation without showing
 * the window.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "boot.h"
#include "boot_state.h"
#include "fake_runtime.h"
#include "link_registry.h"
#include "settings.h"
#include "shell_setup.h"

using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

struct SetupFixture : ::testing::Test {
    FakeApp fake = make_fake_app();
    // The process id in the folder name keeps test processes that run at the same time apart.
    fs::path home = fs::temp_directory_path() / ("setup-test-" + std::to_string(getpid()));

    void SetUp() override {
        reset_boot_state_for_testing();
        fake.runtime->add_window("splashscreen", "corvel://shell.localhost/splash.html", true);
        // Set before setup_shell runs, so that whatever the link registry writes lands under
        // `home`, where the first-launch test finds data/applications.
        setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(home); }
};

TEST_F(SetupFixture, BuildsHiddenMainWindowOnRemoteApp) {
    ASSERT_TRUE(setup_shell(fake.app));
    auto& main = fake.runtime->windows.at("main");
    EXPECT_EQ(main.url, REMOTE_APP_URL);
    EXPECT_FALSE(main.visible);
    EXPECT_EQ(main.options.title, "The Corvel.");
    EXPECT_EQ(main.options.inner_size.width, 1280.0);
    EXPECT_EQ(main.options.inner_size.height, 840.0);
    ASSERT_TRUE(main.options.min_inner_size);
    EXPECT_EQ(main.options.min_inner_size->width, 1100.0);
    EXPECT_EQ(main.options.min_inner_size->height, 700.0);
    EXPECT_EQ(main.options.centered, Centered::Yes);
    EXPECT_EQ(main.options.init_scripts,
              std::vector<std::string>{"window.__VIZUVOZIV_DESKTOP__='VizUvozivDesktop/2.0';"});
    // Pins the exact length of the init script, 52 characters.
    EXPECT_EQ(main.options.init_scripts[0].size(), 52u);
    ASSERT_TRUE(main.options.navigation_handler);
    // The handler must let the window stay on the remote application's own address.
    EXPECT_TRUE(main.options.navigation_handler(*parse_url(REMOTE_APP_URL)));
}

TEST_F(SetupFixture, OfflineFallbackCountsFromSetup) {
    // The clock is advanced before setup, so the fallback at 17000 ms is 15000 ms after setup
    // (2000 + 15000), not 17000 ms after runtime start.
    fake.runtime->run_until(2000ms);
    ASSERT_TRUE(setup_shell(fake.app));
    fake.runtime->run_to_end();
    auto ops = fake.runtime->ops_snapshot();
    // Exactly two operations are expected; the second is the fallback navigation.
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[1].at_ms, 17000);
    EXPECT_EQ(ops[1].what, "navigate main " + offline_page_url());
}

TEST_F(SetupFixture, MainWindowFailureIsReturned) {
    // Any operation named "build main" in `failing` fails in the fake, so setup_shell must report
    // false and leave no main window.
    fake.runtime->failing.insert("build main");
    EXPECT_FALSE(setup_shell(fake.app));
    EXPECT_FALSE(fake.runtime->windows.contains("main"));
}

TEST_F(SetupFixture, OfflineThreadRefusedEndsProcess) {
    fake.runtime->refuse_threads = true;
    // EXPECT_EXIT runs the call in a child process and expects exit code 101 with this message on
    // stderr.
    EXPECT_EXIT((void)setup_shell(fake.app), ::testing::ExitedWithCode(101),
                "failed to spawn thread: ");
}

TEST_F(SetupFixture, FirstLaunchLinkOpensItsPlaceWithoutRevealing) {
    start_link_registry(fake.app, LinkSettings{{"vizuvoziv"}}, SchemeOwner{"test.id", "Test"});
    // The argument list has the shape of argv: the program path, then the link.
    deliver_link_args(fake.app, {"/usr/bin/prog", "vizuvoziv://chat/42?x=1"});
    ASSERT_TRUE(setup_shell(fake.app));
    auto app = std::string(REMOTE_APP_URL);
    auto ops = fake.runtime->ops_snapshot();
    ASSERT_GE(ops.size(), 2u);
    // The link's path and query, "chat/42?x=1", are appended directly to REMOTE_APP_URL.
    EXPECT_EQ(ops[1].what, "navigate main " + app + "chat/42?x=1");
    // Following the link does not reveal the main window.
    EXPECT_FALSE(fake.runtime->windows.at("main").visible);
    EXPECT_TRUE(fs::exists(home / "data" / "applications"));
}

TEST_F(SetupFixture, FirstLaunchLinkLeavingTheOriginIsNotFollowed) {
    start_link_registry(fake.app, LinkSettings{{"vizuvoziv"}}, SchemeOwner{"test.id", "Test"});
    deliver_link_args(fake.app, {"/usr/bin/prog", "vizuvoziv:@evil.example/x"});
    ASSERT_TRUE(setup_shell(fake.app));
    // Only the first operation appears: a link that would leave the origin produces no navigation.
    EXPECT_EQ(fake.runtime->ops_snapshot().size(), 1u);
}

}  // namespace
