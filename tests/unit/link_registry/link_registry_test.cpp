/*
 * Checks that starting the link registry with a list of schemes makes deep_link_args announce a
 * launch's link and set it as the current one. A link counts only when it is the sole argument
 * after the program name, parses as a URL and has a configured scheme. An announcement is a JSON
 * array holding the parsed link's text, sent on OPENED_LINKS_EVENT. The fixture subscribes in
 * SetUp, before any start, so payloads also catches what link_registry_facility's setup announces
 * while it reads the "deep-link" settings of the app's context.
 */
#include "link_registry.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app_context.h"
#include "app_shared.h"
#include "fake_runtime.h"

namespace {

// Owner handed to every start_link_registry call; LinkFacility copies the same two fields into the
// context, so the facility and the direct calls see one owner.
const SchemeOwner OWNER{"ai.bremholt.desktop", "The Corvel"};

// Each test gets a fresh fake app, and with it an empty payloads list and no registry until start
// or a facility's setup runs.
struct LinkRegistryFixture : testing::Test {
    void SetUp() override {
        // Listening is set up before the registry starts, so an announcement made during start or
        // setup is not missed.
        listen_event(fake.app, std::string(OPENED_LINKS_EVENT),
                     [this](AppRef, std::string_view payload) { payloads.emplace_back(payload); });
    }
    // Passing std::nullopt starts the registry with no settings, and
    // WithoutSettingsNothingIsTakenOrRegistered shows that it then takes no link.
    void start(std::optional<LinkSettings> settings) {
        start_link_registry(fake.app, std::move(settings), OWNER);
    }

    FakeApp fake = make_fake_app();
    // Raw event payload texts in arrival order, kept unparsed so tests can compare the exact JSON
    // text.
    std::vector<std::string> payloads;
};

// One launch to deliver: args is the whole argument list, with the program name first.
struct DeliverCase {
    const char* name;
    std::vector<std::string> args;
    std::optional<std::string> announced;  // the one href announced, if any
};

struct DeliverLinkArgs : LinkRegistryFixture, testing::WithParamInterface<DeliverCase> {};

// Both configured schemes are accepted. Where no link is announced, the current link must also
// stay empty, so a rejected launch leaves no partial state.
TEST_P(DeliverLinkArgs, AnnouncesOnlyASoleLinkOfAConfiguredScheme) {
    start(LinkSettings{{"vizuvoziv", "other"}});
    deliver_link_args(fake.app, GetParam().args);
    if (!GetParam().announced) {
        EXPECT_TRUE(payloads.empty());
        EXPECT_EQ(current_link(fake.app), std::nullopt);
        return;
    }
    ASSERT_EQ(payloads.size(), 1u);
    // Compared as parsed JSON rather than as text, so the JsonEscaping case checks that the
    // backslash survives an encode and decode round trip.
    auto decoded = nlohmann::json::parse(payloads[0]);
    EXPECT_EQ(decoded, nlohmann::json::array({*GetParam().announced}));
    EXPECT_EQ(current_link(fake.app), GetParam().announced);
}

// The announced text is the parsed URL's serialisation, so the scheme is lower-cased and a space
// becomes %20. "vizuvozivx" shows that a scheme is matched whole, not as a prefix. The link must
// come second: a link placed first, or two links, are both rejected. Port 99999 is out of range,
// so that URL fails to parse.
INSTANTIATE_TEST_SUITE_P(
    Launches, DeliverLinkArgs,
    testing::Values(
        DeliverCase{"Link", {"prog", "vizuvoziv://chat/42?x=1#top"}, "vizuvoziv://chat/42?x=1#top"},
        DeliverCase{"SecondScheme", {"prog", "other://x"}, "other://x"},
        DeliverCase{
            "CapitalSchemeIsParsedLower", {"prog", "VIZUVOZIV://chat/1"}, "vizuvoziv://chat/1"},
        DeliverCase{
            "SerialisedAsParsed", {"prog", "vizuvoziv://chat/a b"}, "vizuvoziv://chat/a%20b"},
        DeliverCase{"WithoutAuthority", {"prog", "vizuvoziv:x"}, "vizuvoziv:x"},
        DeliverCase{"JsonEscaping", {"prog", "vizuvoziv://h/a\\b"}, "vizuvoziv://h/a\\b"},
        DeliverCase{"ProgramOnly", {"prog"}, std::nullopt},
        DeliverCase{"Nothing", {}, std::nullopt},
        DeliverCase{"TwoLinks", {"prog", "vizuvoziv://a", "vizuvoziv://b"}, std::nullopt},
        DeliverCase{"LinkFirst", {"vizuvoziv://a", "prog"}, std::nullopt},
        DeliverCase{"OtherScheme", {"prog", "https://example.test/"}, std::nullopt},
        DeliverCase{"SchemePrefixOnly", {"prog", "vizuvozivx://a"}, std::nullopt},
        DeliverCase{"NotAUrl", {"prog", "--flag"}, std::nullopt},
        DeliverCase{"BadPort", {"prog", "vizuvoziv://h:99999/"}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// A later accepted link replaces the current one, and a link of an unconfigured scheme neither
// announces nor clears it.
TEST_F(LinkRegistryFixture, LaterLinkReplacesTheCurrentOne) {
    start(LinkSettings{{"vizuvoziv"}});
    deliver_link_args(fake.app, {"prog", "vizuvoziv://a"});
    deliver_link_args(fake.app, {"prog", "vizuvoziv://b"});
    deliver_link_args(fake.app, {"prog", "https://c/"});
    EXPECT_EQ(current_link(fake.app), "vizuvoziv://b");
    // Payload text is the compact JSON array form, with no spaces.
    EXPECT_EQ(payloads, (std::vector<std::string>{R"(["vizuvoziv://a"])", R"(["vizuvoziv://b"])"}));
}

// With no settings, no scheme is configured and a launch with a link is ignored.
TEST_F(LinkRegistryFixture, WithoutSettingsNothingIsTakenOrRegistered) {
    start(std::nullopt);
    deliver_link_args(fake.app, {"prog", "vizuvoziv://a"});
    EXPECT_TRUE(payloads.empty());
    EXPECT_TRUE(configured_schemes(fake.app).empty());
}

// Before any start the registry is not set up: registering a scheme fails and delivering a link
// announces nothing.
TEST_F(LinkRegistryFixture, NotSetUpFailsRegistration) {
    EXPECT_FALSE(register_url_scheme(fake.app, "vizuvoziv"));
    deliver_link_args(fake.app, {"prog", "vizuvoziv://a"});
    EXPECT_TRUE(payloads.empty());
}

// Runs the registry through link_registry_facility, whose setup reads its settings from the app's
// AppContext instead of taking them as an argument.
struct LinkFacility : LinkRegistryFixture {
    void with_settings(std::optional<nlohmann::json> deep_link) {
        auto context = std::make_shared<AppContext>();
        context->config.identifier = OWNER.identifier;
        context->config.product_name = OWNER.product_name;
        // When deep_link is empty the "deep-link" key is left out entirely, which is how
        // MissingSettingsLeaveTheFacilityIdle gets its missing settings.
        if (deep_link) context->config.facility_settings["deep-link"] = *deep_link;
        fake.app.shared->context = context;
    }
};

// Expected settings shape: an object with "desktop", holding "schemes" as an array of strings.
// Setup then takes the launch arguments given to the facility as the first delivery.
TEST_F(LinkFacility, SetupReadsTheSchemesAndTakesUpTheLaunchsLink) {
    with_settings(nlohmann::json::parse(R"({"desktop":{"schemes":["vizuvoziv"]}})"));
    auto facility = link_registry_facility({"/opt/corvel", "vizuvoziv://chat/7"});
    ASSERT_TRUE(facility.setup(fake.app));
    EXPECT_EQ(configured_schemes(fake.app), std::vector<std::string>{"vizuvoziv"});
    EXPECT_EQ(current_link(fake.app), "vizuvoziv://chat/7");
    EXPECT_EQ(payloads, std::vector<std::string>{R"(["vizuvoziv://chat/7"])"});
}

// Missing settings are not an error: setup succeeds but configures no scheme and takes no link,
// even though the launch carries one.
TEST_F(LinkFacility, MissingSettingsLeaveTheFacilityIdle) {
    with_settings(std::nullopt);
    auto facility = link_registry_facility({"/opt/corvel", "vizuvoziv://chat/7"});
    ASSERT_TRUE(facility.setup(fake.app));
    EXPECT_TRUE(configured_schemes(fake.app).empty());
    EXPECT_EQ(current_link(fake.app), std::nullopt);
}

// Each text breaks one level of the expected shape: a top level that is not an object, "desktop"
// not an object, "schemes" missing, "schemes" not an array, an element that is not a string.
TEST_F(LinkFacility, MalformedSettingsFailTheSetup) {
    for (auto text : {R"([])", R"({"desktop":[]})", R"({"desktop":{}})",
                      R"({"desktop":{"schemes":"vizuvoziv"}})", R"({"desktop":{"schemes":[1]}})"}) {
        with_settings(nlohmann::json::parse(text));
        // Only the program path is given, so any failure comes from the settings alone.
        auto facility = link_registry_facility({"/opt/corvel"});
        EXPECT_FALSE(facility.setup(fake.app)) << text;
    }
}

}  // namespace
