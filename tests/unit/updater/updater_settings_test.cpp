/*
 * Tests updater_settings_from_json: the defaults from the shipped configuration, how endpoints are
 * normalised, and how the windows section is read. It also checks which inputs are refused and how
 * the dangerous flags relax the transport and certificate checks.
 */
#include "updater_settings.h"

#include <gtest/gtest.h>

#include "app_config.h"
#include "settings.h"

namespace {

using json = nlohmann::json;

// The program's own configuration, read as the updater's set-up reads it.
TEST(UpdaterSettings, ShippedSettingsGiveTheFacilityDefaults) {
    // at throws if the configuration has no updater entry, which fails the test.
    auto s = updater_settings_from_json(make_app_config().facility_settings.at("updater"));
    ASSERT_TRUE(s) << s.error().message;
    // The endpoint and key must equal the build's UPDATE_ENDPOINT and UPDATE_PUBLIC_KEY. The
    // checks after them fix Passive mode, empty lists and both TLS checks on.
    EXPECT_EQ(s->endpoints, std::vector<std::string>{std::string(UPDATE_ENDPOINT)});
    EXPECT_EQ(s->pubkey, UPDATE_PUBLIC_KEY);
    EXPECT_EQ(s->windows.install_mode, InstallMode::Passive);
    EXPECT_TRUE(s->windows.installer_args.empty());
    EXPECT_TRUE(s->headers.empty());
    EXPECT_EQ(s->tls.peer, PeerCheck::On);
    EXPECT_EQ(s->tls.host, HostCheck::On);
}

TEST(UpdaterSettings, EndpointsAreKeptInNormalisedForm) {
    auto s = updater_settings_from_json(json{
        {"endpoints", {"HTTPS://U.Test:443/{{target}}/x?v={{current_version}}"}}, {"pubkey", "k"}});
    ASSERT_TRUE(s) << s.error().message;
    // Scheme and host are lower-cased and the default port 443 is dropped. The braces in the path
    // are percent-encoded, while the query keeps its literal braces.
    EXPECT_EQ(s->endpoints.at(0), "https://u.test/%7B%7Btarget%7D%7D/x?v={{current_version}}");
}

TEST(UpdaterSettings, ReadsTheWindowsSection) {
    // Mode names are matched exactly, so "Passive" with a capital letter is refused in the next
    // test.
    for (auto [text, mode] :
         {std::pair{"passive", InstallMode::Passive}, std::pair{"quiet", InstallMode::Quiet},
          std::pair{"basicUi", InstallMode::BasicUi}}) {
        auto s = updater_settings_from_json(json{
            {"pubkey", "k"}, {"windows", {{"installMode", text}, {"installerArgs", {"/D=x"}}}}});
        ASSERT_TRUE(s) << text;
        EXPECT_EQ(s->windows.install_mode, mode);
        EXPECT_EQ(s->windows.installer_args, std::vector<std::string>{"/D=x"});
    }
}

TEST(UpdaterSettings, RejectsInvalidSettings) {
    // Every endpoint must be an https URL string inside a list, pubkey is required, flags must be
    // booleans and the top level must be an object.
    const std::vector<std::pair<const char*, json>> cases = {
        {"http endpoint", json{{"endpoints", {"http://u.test/m"}}, {"pubkey", "k"}}},
        {"second endpoint http",
         json{{"endpoints", {"https://u.test/m", "http://u.test/m"}}, {"pubkey", "k"}}},
        {"ftp endpoint", json{{"endpoints", {"ftp://u.test/m"}}, {"pubkey", "k"}}},
        {"endpoint not a URL", json{{"endpoints", {"not a url"}}, {"pubkey", "k"}}},
        {"endpoints not a list", json{{"endpoints", "https://u.test/m"}, {"pubkey", "k"}}},
        {"endpoint not a string", json{{"endpoints", {1}}, {"pubkey", "k"}}},
        {"no pubkey", json{{"endpoints", {"https://u.test/m"}}}},
        {"unknown install mode", json{{"pubkey", "k"}, {"windows", {{"installMode", "Passive"}}}}},
        {"flag not a bool", json{{"pubkey", "k"}, {"dangerousAcceptInvalidCerts", "yes"}}},
        {"not an object", json::array()},
    };
    for (const auto& [name, value] : cases) EXPECT_FALSE(updater_settings_from_json(value)) << name;
}

TEST(UpdaterSettings, InsecureTransportOnlyWhenAllowed) {
    // Plain http is accepted only with dangerousInsecureTransportProtocol. The other two flags
    // turn the peer and host checks off.
    auto s = updater_settings_from_json(json{{"endpoints", {"http://u.test/m"}},
                                             {"pubkey", "k"},
                                             {"dangerousInsecureTransportProtocol", true},
                                             {"dangerousAcceptInvalidCerts", true},
                                             {"dangerousAcceptInvalidHostnames", true}});
    ASSERT_TRUE(s) << s.error().message;
    EXPECT_EQ(s->endpoints.at(0), "http://u.test/m");
    EXPECT_EQ(s->tls.peer, PeerCheck::Off);
    EXPECT_EQ(s->tls.host, HostCheck::Off);
}

}  // namespace
