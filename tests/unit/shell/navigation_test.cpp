#include "navigation.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "settings.h"

namespace {

namespace fs = std::filesystem;

// Puts a stand-in xdg-open first on PATH that appends each address it is given to a file.
struct BrowserStandIn : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("nav-test-" + std::to_string(getpid()));
    std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";

    void SetUp() override {
        fs::create_directories(dir);
        std::ofstream script(dir / "xdg-open");
        script << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << (dir / "opened").string() << "'\n";
        script.close();
        fs::permissions(dir / "xdg-open", fs::perms::owner_all);
        setenv("PATH", (dir.string() + ":" + saved_path).c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", saved_path.c_str(), 1);
        fs::remove_all(dir);
    }

    // Waits briefly for the stand-in, which runs detached, and returns what it recorded.
    std::string opened(bool expect_any) {
        for (int i = 0; expect_any && i < 200 && !fs::exists(dir / "opened"); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::ifstream in(dir / "opened");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

struct NavCase {
    std::string url;
    bool allowed;
    std::string handed_on;  // what the browser receives when refused
};

TEST_F(BrowserStandIn, AllowlistDecidesByHostAlone) {
    const std::string maker(MAKER_DOMAIN);
    const NavCase cases[] = {
        {"https://" + maker + "/", true, ""},
        {"https://app." + maker + "/chat", true, ""},
        {"https://a.b." + maker + "/", true, ""},
        {"HTTPS://APP." + maker + "/", true, ""},
        {"http://localhost/", true, ""},
        {"http://localhost:5173/x", true, ""},
        {"http://" + std::string(LOCAL_PAGE_HOST) + "/offline.html", true, ""},
        {"https://tenant" + std::string(IDP_SUFFIX_A) + "/", true, ""},
        {"https://sso" + std::string(IDP_SUFFIX_B) + "/", true, ""},
        {"https://" + std::string(ACCOUNT_SIGNIN_HOST) + "/", true, ""},
        {"mailto:someone@example.com", true, ""},
        {"about:blank", true, ""},
        {"data:text/html,hi", true, ""},
        {"vizuvoziv://chat/1", true, ""},
    };
    for (auto& c : cases) {
        auto url = parse_url(c.url);
        ASSERT_TRUE(url) << c.url;
        EXPECT_TRUE(allow_navigation(*url)) << c.url;
    }
    EXPECT_EQ(opened(false), "");
}

TEST_F(BrowserStandIn, RefusedAddressesOpenInBrowserOncePerAttempt) {
    const std::string maker(MAKER_DOMAIN);
    const NavCase cases[] = {
        {"https://evil" + maker + "/a?b#c", false, "https://evil" + maker + "/a?b#c"},
        {"https://" + maker + ".evil.example/", false, "https://" + maker + ".evil.example/"},
        {"http://127.0.0.1:8080/", false, "http://127.0.0.1:8080/"},
        {"http://[::1]/", false, "http://[::1]/"},
        {"https://" + std::string(IDP_SUFFIX_A).substr(1) + "/", false,
         "https://" + std::string(IDP_SUFFIX_A).substr(1) + "/"},
        {"https://x." + std::string(ACCOUNT_SIGNIN_HOST) + "/", false,
         "https://x." + std::string(ACCOUNT_SIGNIN_HOST) + "/"},
        {"https://app." + maker + "@evil.example/", false,
         "https://app." + maker + "@evil.example/"},
        {"HTTPS://EXAMPLE.ORG:443/P", false, "https://example.org/P"},
    };
    std::string expected;
    for (auto& c : cases) {
        auto url = parse_url(c.url);
        ASSERT_TRUE(url) << c.url;
        EXPECT_FALSE(allow_navigation(*url)) << c.url;
        expected += c.handed_on + "\n";
        // Each stand-in run is detached; wait for it so the file keeps the order.
        for (int i = 0; i < 200 && opened(true).size() < expected.size(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    EXPECT_EQ(opened(true), expected);
}

}  // namespace
