/*
 * Checks how custom-scheme deep links are turned into URLs under the remote app and sent to the
 * main window. The fixture adds a hidden main window, starts the link registry for the "vizuvoziv"
 * scheme and listens for the opened-links event with handle_open_url. Tests cover
 * compose_deep_link directly, then route_deep_link, the opened-links payload and second-instance
 * launches. The results are compared as the main window's operations, where a routed link is a
 * navigate followed by show and focus.
 */
#include "deep_links.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_runtime.h"
#include "link_registry.h"
#include "settings.h"

namespace {

// The remote app URL without its last character, so that expected targets can be written as APP +
// "/path".
const std::string APP = std::string(REMOTE_APP_URL).substr(0, REMOTE_APP_URL.size() - 1);

struct DeepLinkFixture : ::testing::Test {
    FakeApp fake = make_fake_app();

    void SetUp() override {
        fake.runtime->add_window("main", std::string(REMOTE_APP_URL), false);
        start_link_registry(fake.app, LinkSettings{{"vizuvoziv"}}, SchemeOwner{"test", "Test"});
        listen_event(fake.app, std::string(OPENED_LINKS_EVENT), handle_open_url);
    }

    std::vector<std::string> ops() {
        std::vector<std::string> out;
        for (auto& op : fake.runtime->ops_snapshot()) out.push_back(op.what);
        return out;
    }
};

const std::vector<std::string> SHOWN = {"show main", "focus main"};

std::vector<std::string> routed_to(const std::string& href) {
    return {"navigate main " + href, "show main", "focus main"};
}

// Joins expected operation lists so a case can read as a sequence, for example routed_to(a) +
// SHOWN.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct ComposeCase {
    std::string link;
    std::optional<std::string> target;  // none: refused, main is only shown
};

TEST_F(DeepLinkFixture, LinksComposeUnderTheRemoteOriginOrAreRefused) {
    const std::string long_segment(100000, 'a');
    const std::string app_host = APP.substr(APP.find("//") + 2);
    const ComposeCase cases[] = {
        {"vizuvoziv://chat/42?x=1#top", APP + "/chat/42?x=1"},
        {"vizuvoziv://chat/", APP + "/chat"},
        {"vizuvoziv://chat", APP + "/chat"},
        {"vizuvoziv:/x", APP + "/x"},
        {"vizuvoziv://user:pw@chat:99/a?q=%20b#frag", APP + "/chat/a?q=%20b"},
        {"vizuvoziv://", APP + "/"},
        {"vizuvoziv://chat/%2F%2Fevil.example", APP + "/chat/%2F%2Fevil.example"},
        {"vizuvoziv://chat/..\\..\\x", APP + "/x"},
        {"vizuvoziv://chat/" + long_segment, APP + "/chat/" + long_segment},
        {"vizuvoziv:@evil.example/x", std::nullopt},
        {"vizuvoziv::8443/x", std::nullopt},
        {"vizuvoziv:evil.example", std::nullopt},
        {"vizuvoziv:.evil.example/", std::nullopt},
        {"vizuvoziv:@" + app_host + "/x", std::nullopt},
        {"vizuvoziv:x:pw@" + app_host + "/y", std::nullopt},
    };
    for (auto& c : cases) {
        auto link = parse_url(c.link);
        EXPECT_TRUE(link) << c.link;
        if (!link) continue;
        auto composed = compose_deep_link(*link);
        // A refused link is compared as nullopt; otherwise the composed URL's href must match the
        // target.
        EXPECT_EQ(composed ? std::optional(url_href(*composed)) : std::nullopt, c.target) << c.link;
    }
}

TEST_F(DeepLinkFixture, RefusedLinkOnlyShowsMain) {
    // A refused link still brings main forward, without navigating it.
    route_deep_link(fake.app, *parse_url("vizuvoziv:@evil.example/x"));
    EXPECT_EQ(ops(), SHOWN);
}

TEST_F(DeepLinkFixture, NoMainWindowNoEffect) {
    // With no windows at all, routing makes no operation and does not fail.
    fake.runtime->windows.clear();
    route_deep_link(fake.app, *parse_url("vizuvoziv://chat"));
    EXPECT_TRUE(ops().empty());
}

struct PayloadCase {
    std::string payload;
    std::vector<std::string> expected;
};

TEST_F(DeepLinkFixture, OpenedLinksPayloadIsAllOrNothing) {
    const PayloadCase cases[] = {
        {R"(["vizuvoziv://chat/1"])", routed_to(APP + "/chat/1")},
        {" [ \"vizuvoziv://a\" ,\n\"vizuvoziv://b\" ] ",
         routed_to(APP + "/a") + routed_to(APP + "/b")},
        {"[]", {}},
        {R"(["vizuvoziv://a", 5])", {}},
        {R"(["vizuvoziv://a", "not a url"])", {}},
        {R"(["vizuvoziv://a"] x)", {}},
        {R"({"a": "vizuvoziv://a"})", {}},
        {"not json", {}},
        {"", {}},
    };
    for (auto& c : cases) {
        // The fixture is shared across cases, so the log is cleared before each one.
        fake.runtime->ops.clear();
        handle_open_url(fake.app, c.payload);
        EXPECT_EQ(ops(), c.expected) << c.payload;
    }
}

struct LaunchCase {
    std::vector<std::string> args;
    std::vector<std::string> expected;
};

TEST_F(DeepLinkFixture, SecondLaunchShowsMainAndRoutesItsLinks) {
    const LaunchCase cases[] = {
        {{"/usr/bin/prog"}, SHOWN},
        {{"/usr/bin/prog", "--flag"}, SHOWN},
        // A lone link comes once through the facility and once through the prefix test.
        {{"/usr/bin/prog", "vizuvoziv://chat/42?x=1"},
         routed_to(APP + "/chat/42?x=1") + SHOWN + routed_to(APP + "/chat/42?x=1")},
        {{"/usr/bin/prog", "VIZUVOZIV://chat/1"}, routed_to(APP + "/chat/1") + SHOWN},
        {{"/usr/bin/prog", "vizuvoziv://a", "vizuvoziv://b"},
         SHOWN + routed_to(APP + "/a") + routed_to(APP + "/b")},
        {{"/usr/bin/prog", "vizuvoziv://"}, routed_to(APP + "/") + SHOWN + routed_to(APP + "/")},
        {{"/usr/bin/prog", "vizuvoziv:/x"}, routed_to(APP + "/x") + SHOWN},
    };
    for (auto& c : cases) {
        fake.runtime->ops.clear();
        // The launch arguments are passed with "/tmp" as the working directory.
        handle_second_instance(fake.app, c.args, "/tmp");
        EXPECT_EQ(ops(), c.expected) << c.args.back();
    }
}

}  // namespace
