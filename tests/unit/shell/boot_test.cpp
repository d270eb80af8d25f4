/*
 * Checks the boot sequence that reveals the main window and closes the splash once the main page
 * has loaded. The fixture resets boot state, sets START to the fake clock's start and adds a
 * visible splash window and a hidden main window. Tests feed page-load events through
 * handle_page_load or run finish_boot and offline_fallback on fake threads, then run the fake
 * clock to its end. The expected operations are compared with their millisecond times, and a
 * reveal is an eval of BOOT_READY_JS on the splash followed 780 ms later by showing and focusing
 * main and closing the splash. Maker-host pages are held until 3200 ms after START.
 */
#include "boot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boot_state.h"
#include "fake_runtime.h"
#include "settings.h"

using namespace std::chrono_literals;

namespace {

struct BootFixture : ::testing::Test {
    FakeApp fake = make_fake_app();

    void SetUp() override {
        // Boot state is global, so it is cleared before each test; otherwise BOOTED or START from
        // an earlier test would change the timings.
        reset_boot_state_for_testing();
        set_once(START, fake.runtime->now());
        fake.runtime->add_window("splashscreen", "corvel://shell.localhost/splash.html", true);
        fake.runtime->add_window("main", std::string(REMOTE_APP_URL), false);
    }

    void load(std::string_view label, std::string url, LoadPhase phase) {
        handle_page_load(WindowRef{fake.app, std::string(label)}, {std::move(url), phase});
    }

    // The operations after set-up, as "<ms> <what>".
    std::vector<std::string> ops() {
        std::vector<std::string> out;
        for (auto& op : fake.runtime->ops_snapshot()) {
            out.push_back(std::to_string(op.at_ms) + " " + op.what);
        }
        return out;
    }

    // Builds the expected reveal. For example, a maker page finished at 500 ms gives the ready
    // eval at 3200 and show, focus and close at 3980.
    static std::vector<std::string> reveal(int ready_ms, int show_ms) {
        return {std::to_string(ready_ms) + " eval splashscreen " + std::string(BOOT_READY_JS),
                std::to_string(show_ms) + " show main", std::to_string(show_ms) + " focus main",
                std::to_string(show_ms) + " close splashscreen"};
    }
};

// A std::string copy lets the cases build hosts with + and index the first character.
const std::string MAKER = std::string(MAKER_DOMAIN);

struct FinishCase {
    const char* name;
    Duration finished_at;
    std::string url;
    int ready_ms;
    int show_ms;
};

const FinishCase FINISH_CASES[] = {
    {"maker_page_early_waits_for_minimum", 500ms, "https://app." + MAKER + "/", 3200, 3980},
    {"maker_page_late_finishes_at_once", 5000ms, "https://app." + MAKER + "/", 5000, 5780},
    {"exactly_minimum_has_no_wait", 3200ms, "https://" + MAKER + "/", 3200, 3980},
    {"fraction_of_ms_truncates", 3200ms + 900us, "https://" + MAKER + "/x", 3200, 3980},
    {"deep_subdomain_counts_as_maker", 500ms, "https://a.b.c." + MAKER + "/", 3200, 3980},
    {"look_alike_is_not_maker", 500ms, "https://evil" + MAKER + "/", 500, 1280},
    {"offline_page_finishes_at_once", 500ms, "corvel://shell.localhost/offline.html?to=x", 500,
     1280},
    {"identity_provider_finishes_at_once", 500ms, "https://login" + std::string(IDP_SUFFIX_A) + "/",
     500, 1280},
    {"page_without_host_finishes_at_once", 500ms, "about:blank", 500, 1280},
};

class FinishTiming : public BootFixture, public ::testing::WithParamInterface<FinishCase> {};

TEST_P(FinishTiming, RevealsMainAndClosesSplash) {
    auto& c = GetParam();
    fake.runtime->run_until(c.finished_at);
    load("main", c.url, LoadPhase::Finished);
    fake.runtime->run_to_end();
    EXPECT_EQ(ops(), reveal(c.ready_ms, c.show_ms));
    EXPECT_TRUE(BOOTED.load());
}

// gtest prints parameters with this when a case fails, so the URL is shown instead of raw bytes.
void PrintTo(const FinishCase& c, std::ostream* os) {
    *os << c.url;
}

// Each instance is named after its case's name field, which must therefore be a valid test-name
// identifier.
INSTANTIATE_TEST_SUITE_P(Boot, FinishTiming, ::testing::ValuesIn(FINISH_CASES),
                         [](auto& info) { return std::string(info.param.name); });

TEST_F(BootFixture, UnsetStartMeansNoWait) {
    // Clearing state again leaves START unset, so even a maker page is revealed when it finishes
    // (100 ms).
    reset_boot_state_for_testing();
    fake.runtime->run_until(100ms);
    load("main", "https://app." + MAKER + "/", LoadPhase::Finished);
    fake.runtime->run_to_end();
    EXPECT_EQ(ops(), reveal(100, 880));
}

TEST_F(BootFixture, SplashClosedEarlyStillRevealsMainAfterPause) {
    // With the splash gone, its eval and close drop out, but main is still shown 780 ms after the
    // finish at 4000 ms.
    fake.runtime->windows.erase("splashscreen");
    fake.runtime->run_until(4000ms);
    load("main", "https://app." + MAKER + "/", LoadPhase::Finished);
    fake.runtime->run_to_end();
    EXPECT_EQ(ops(), (std::vector<std::string>{"4780 show main", "4780 focus main"}));
}

TEST_F(BootFixture, MissingMainStillTellsSplashAndClosesIt) {
    fake.runtime->windows.erase("main");
    // finish_boot runs on a fake thread, as the load handler would start it. With main missing,
    // only the splash is told and closed.
    ASSERT_TRUE(spawn_thread(fake.app, [app = fake.app] { finish_boot(app); }));
    fake.runtime->run_to_end();
    EXPECT_EQ(ops(), (std::vector<std::string>{"0 eval splashscreen " + std::string(BOOT_READY_JS),
                                               "780 close splashscreen"}));
}

TEST_F(BootFixture, FailedShowStillFocuses) {
    fake.runtime->failing.insert("show main");
    ASSERT_TRUE(spawn_thread(fake.app, [app = fake.app] { finish_boot(app); }));
    fake.runtime->run_to_end();
    auto all = ops();
    // A failed show still leaves focus as the second operation at 780 ms, so one failing step does
    // not stop the next.
    EXPECT_EQ(all.at(1), "780 focus main");
}

TEST_F(BootFixture, StartedLoadsShowStageOnlyWhileBooting) {
    load("main", "https://app." + MAKER + "/", LoadPhase::Started);
    // Once BOOTED is true, a started load no longer sends the stage script to the splash; only the
    // first load produces an operation.
    BOOTED.store(true);
    load("main", "https://app." + MAKER + "/next", LoadPhase::Started);
    EXPECT_EQ(ops(), (std::vector<std::string>{"0 eval splashscreen " +
                                               std::string(STAGE_REACHING_EDGE_JS)}));
}

TEST_F(BootFixture, SplashLoadsAreIgnored) {
    load("splashscreen", "corvel://shell.localhost/splash.html", LoadPhase::Started);
    load("splashscreen", "corvel://shell.localhost/splash.html", LoadPhase::Finished);
    fake.runtime->run_to_end();
    EXPECT_TRUE(ops().empty());
    EXPECT_FALSE(BOOTED.load());
}

TEST_F(BootFixture, ConcurrentFinishersElectOne) {
    fake.runtime->run_until(4000ms);
    // A hundred finished loads arrive, all at 4000 ms, half on maker pages and half on
    // about:blank; only one reveal must follow.
    for (int i = 0; i < 50; ++i) {
        load("main", "https://app." + MAKER + "/" + std::to_string(i), LoadPhase::Finished);
        load("main", "about:blank", LoadPhase::Finished);
    }
    fake.runtime->run_to_end();
    EXPECT_EQ(ops(), reveal(4000, 4780));
}

TEST_F(BootFixture, LaterMakerPageWaitsThenDoesNothing) {
    fake.runtime->run_until(500ms);
    load("main", "https://app." + MAKER + "/", LoadPhase::Finished);
    fake.runtime->run_until(600ms);
    // The later non-maker page at 600 ms reveals first, and the maker page's wake at 3200 ms must
    // then do nothing.
    load("main", "https://idp" + std::string(IDP_SUFFIX_A) + "/", LoadPhase::Finished);
    fake.runtime->run_to_end();
    EXPECT_EQ(ops(), reveal(600, 1380));
}

TEST_F(BootFixture, FallbackSendsMainToOfflinePageAfterFifteenSeconds) {
    ASSERT_TRUE(spawn_thread(fake.app, [app = fake.app] { offline_fallback(app); }));
    fake.runtime->run_to_end();
    // The fallback waits 15000 ms and then sends main to the local offline page, whose to
    // parameter carries the remote app URL.
    EXPECT_EQ(ops(), (std::vector<std::string>{"15000 navigate main " + offline_page_url()}));
    EXPECT_EQ(offline_page_url(), "corvel://" + std::string(LOCAL_PAGE_HOST) +
                                      "/offline.html?to=" + std::string(REMOTE_APP_URL));

    load("main", offline_page_url(), LoadPhase::Started);
    load("main", offline_page_url(), LoadPhase::Finished);
    fake.runtime->run_to_end();
    auto all = ops();
    auto expected = reveal(15000, 15780);
    expected.insert(expected.begin(),
                    "15000 eval splashscreen " + std::string(STAGE_REACHING_EDGE_JS));
    // The earlier navigate is skipped. The offline page's started load sends the stage script, and
    // its finished load reveals at once, without the maker wait.
    EXPECT_EQ(std::vector<std::string>(all.begin() + 1, all.end()), expected);
}

TEST_F(BootFixture, FallbackDoesNothingAfterBoot) {
    ASSERT_TRUE(spawn_thread(fake.app, [app = fake.app] { offline_fallback(app); }));
    fake.runtime->run_until(1000ms);
    load("main", "https://app." + MAKER + "/", LoadPhase::Finished);
    fake.runtime->run_to_end();
    // A boot at 3200 ms, before the fallback's 15000 ms, must leave no navigate in the log.
    EXPECT_EQ(ops(), reveal(3200, 3980));
}

TEST_F(BootFixture, FinishBootThreadRefusedEndsProcess) {
    fake.runtime->refuse_threads = true;
    // When the fake runtime refuses to start the finish thread, the process must end with status
    // 101; EXPECT_EXIT runs it in a child process.
    EXPECT_EXIT(load("main", "about:blank", LoadPhase::Finished), ::testing::ExitedWithCode(101),
                "");
}

struct HostCase {
    std::string host;
    bool maker;
};

// Matching is the maker domain itself, or any host ending in a dot followed by it, compared byte
// for byte. So case changes, a missing first character, a trailing dot, a look-alike prefix or an
// empty host do not match.
TEST(IsMakerHost, ByteForByteSuffixWithDot) {
    const HostCase cases[] = {
        {MAKER, true},
        {"app." + MAKER, true},
        {"a.b.c." + MAKER, true},
        {"." + MAKER, true},
        {"x" + MAKER, false},
        {MAKER.substr(1), false},
        {MAKER + ".", false},
        {MAKER + ".evil.example", false},
        {"APP." + std::string(1, char(std::toupper(MAKER[0]))) + MAKER.substr(1), false},
        {"", false},
    };
    for (auto& c : cases) EXPECT_EQ(is_maker_host(c.host), c.maker) << c.host;
}

}  // namespace
