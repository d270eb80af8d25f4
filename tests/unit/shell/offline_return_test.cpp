/*
 * Drives handle_failed_load against a fake runtime and checks the navigation operations it
 * records. After boot, a failed load in the main window sends that window to the local offline
 * page, whose `to` parameter names where to return. Each test first resets the shared boot state
 * and registers a visible main window on the remote address. BOOTED is set only by the tests that
 * want the after-boot path. The parameterised table fixes which failed addresses are kept as the
 * return target, how they are encoded, and which fall back to the remote application address.
 */
#include "offline_return.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boot.h"
#include "boot_state.h"
#include "fake_runtime.h"
#include "local_origin.h"
#include "settings.h"

namespace {

const std::string MAKER = std::string(MAKER_DOMAIN);
const std::string REMOTE = std::string(REMOTE_APP_URL);

struct FailedLoadFixture : ::testing::Test {
    FakeApp fake = make_fake_app();

    void SetUp() override {
        reset_boot_state_for_testing();
        // The main window must exist before any failure; the closed-window test erases it to check
        // that case.
        fake.runtime->add_window("main", REMOTE, true);
    }

    // The snapshot holds every operation recorded since the fixture was built, not only those from
    // this call, so a second call also returns the first call's operations.
    std::vector<std::string> fail(std::string label, std::string url) {
        handle_failed_load(WindowRef{fake.app, std::move(label)}, {std::move(url)});
        std::vector<std::string> out;
        for (auto& op : fake.runtime->ops_snapshot()) out.push_back(op.what);
        return out;
    }

    static std::string back_to_offline(const std::string& to) {
        return "navigate main " + local_origin() + "/offline.html?to=" + to;
    }
};

struct ReturnCase {
    const char* name;
    std::string failed;
    std::string to;
};

// In the query case, `?` and `=` stay as they are, `&` becomes %26, `+` becomes %2B, `#` becomes
// %23, and the `%` of an existing %20 is itself encoded, giving %2520.
const ReturnCase RETURN_CASES[] = {
    {"remote_application_itself", REMOTE, REMOTE},
    {"deeper_maker_page_is_kept", "https://app." + MAKER + "/chat/42",
     "https://app." + MAKER + "/chat/42"},
    {"identity_provider_is_kept", "https://login" + std::string(IDP_SUFFIX_A) + "/x",
     "https://login" + std::string(IDP_SUFFIX_A) + "/x"},
    {"query_and_fragment_survive_the_page_parameter",
     "https://app." + MAKER + "/x?a=1&b=2+3%20#top",
     "https://app." + MAKER + "/x?a=1%26b=2%2B3%2520%23top"},
    {"plain_http_goes_to_remote", "http://app." + MAKER + "/", REMOTE},
    {"foreign_host_goes_to_remote", "https://evil.test/", REMOTE},
    {"look_alike_goes_to_remote", "https://evil" + MAKER + "/", REMOTE},
    {"no_address_goes_to_remote", "not a url", REMOTE},
};

// Lets the test runner print a case as its failed address instead of as raw bytes.
void PrintTo(const ReturnCase& c, std::ostream* os) {
    *os << c.failed;
}

class ReturnAddress : public FailedLoadFixture, public ::testing::WithParamInterface<ReturnCase> {};

TEST_P(ReturnAddress, FailedLoadAfterBootShowsOfflinePage) {
    // Setting BOOTED selects the after-boot handling; without it the handler records nothing, as
    // the boot-fallback test shows.
    BOOTED.store(true);
    EXPECT_EQ(fail("main", GetParam().failed),
              std::vector<std::string>{back_to_offline(GetParam().to)});
}

INSTANTIATE_TEST_SUITE_P(OfflineReturn, ReturnAddress, ::testing::ValuesIn(RETURN_CASES),
                         [](auto& info) { return std::string(info.param.name); });

TEST_F(FailedLoadFixture, BootFallbackHandlesFailuresWhileBooting) {
    EXPECT_TRUE(fail("main", REMOTE).empty());
}

TEST_F(FailedLoadFixture, OtherWindowsAndAClosedMainAreLeftAlone) {
    BOOTED.store(true);
    // Failures in windows other than main are ignored, and once main is erased a failure there is
    // ignored too.
    EXPECT_TRUE(fail("splashscreen", REMOTE).empty());
    fake.runtime->windows.erase("main");
    EXPECT_TRUE(fail("main", REMOTE).empty());
}

TEST_F(FailedLoadFixture, EveryFailureBringsThePageBack) {
    BOOTED.store(true);
    fail("main", REMOTE);
    // Because the snapshot accumulates, two failures give two identical entries; the page is not
    // suppressed as already shown.
    EXPECT_EQ(fail("main", REMOTE),
              (std::vector<std::string>{back_to_offline(REMOTE), back_to_offline(REMOTE)}));
}

TEST(OfflinePageUrl, BootFallbackInsertsRemoteAddressUnchanged) {
    // The boot fallback puts the remote address into `to` as it is, without the encoding the
    // failure handler applies.
    EXPECT_EQ(offline_page_url(), local_origin() + "/offline.html?to=" + REMOTE);
}

}  // namespace
