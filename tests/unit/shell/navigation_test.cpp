#include "navigation.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine_address.h"
#include "navigation_rule.h"
#include "settings.h"

namespace {

namespace fs = std::filesystem;

// True while a process that this one started is alive or not yet reaped.
bool has_children() {
    for (const auto& entry : fs::directory_iterator("/proc")) {
        auto name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        // A process may end between the listing and the read; getline then just fails.
        std::ifstream stat(entry.path() / "stat");
        std::string text;
        std::getline(stat, text);
        auto paren = text.rfind(')');
        if (paren == std::string::npos) continue;
        std::istringstream rest(text.substr(paren + 1));
        std::string state;
        pid_t parent = 0;
        if (rest >> state >> parent && parent == getpid()) return true;
    }
    return false;
}

// Puts a stand-in xdg-open first on PATH that appends each address it is given to a file. The
// opener starts it as a child of this process, so once no child is left, every address handed
// on has been recorded.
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

    // What the stand-in recorded since the last call, once every stand-in has ended.
    std::string take_opened() {
        for (int i = 0; i < 500 && has_children(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_FALSE(has_children()) << "a stand-in browser did not end";
        std::ifstream in(dir / "opened");
        std::stringstream text;
        text << in.rdbuf();
        fs::remove(dir / "opened");
        return text.str();
    }
};

struct NavCase {
    std::string address;    // as the web engine reports it
    bool stays;             // both processes let it load in the window
    std::string handed_on;  // what the browser receives, once; empty: nothing opens
};

std::vector<NavCase> address_table() {
    const std::string maker(MAKER_DOMAIN);
    const std::string idp_a(IDP_SUFFIX_A);
    const std::string signin(ACCOUNT_SIGNIN_HOST);
    auto refused = [](std::string address) { return NavCase{address, false, address}; };
    return {
        {"https://" + maker + "/", true, ""},
        {"https://app." + maker + "/chat", true, ""},
        {"https://a.b." + maker + "/", true, ""},
        {"HTTPS://APP." + maker + "/", true, ""},
        {"https://user:pw@app." + maker + "/", true, ""},
        {"http://localhost/", true, ""},
        {"http://localhost:5173/x", true, ""},
        {"http://" + std::string(LOCAL_PAGE_HOST) + "/offline.html", true, ""},
        {"https://tenant" + idp_a + "/", true, ""},
        {"https://sso" + std::string(IDP_SUFFIX_B) + "/", true, ""},
        {"https://" + signin + "/", true, ""},
        {"mailto:someone@example.com", true, ""},
        {"about:blank", true, ""},
        {"data:text/html,hi", true, ""},
        {"vizuvoziv://chat/1", true, ""},
        {"corvel-refused-navigation:", true, ""},
        refused("https://evil" + maker + "/a?b#c"),
        refused("https://" + maker + ".evil.example/"),
        refused("https://app." + maker + "@evil.example/"),
        {"https://" + maker + "./", false, "https://" + maker + "./"},
        refused("http://127.0.0.1:8080/"),
        {"http://2130706433/", false, "http://127.0.0.1/"},
        {"http://0x7f.0.0.1/", false, "http://127.0.0.1/"},
        {"http://0177.0.0.1/", false, "http://127.0.0.1/"},
        {"http://127.1/", false, "http://127.0.0.1/"},
        refused("http://[::1]/"),
        refused("https://" + idp_a.substr(1) + "/"),
        refused("https://x." + signin + "/"),
        {"HTTPS://EXAMPLE.ORG:443/P", false, "https://example.org/P"},
        {"HTTPS://XN--X43D.EVIL.EXAMPLE/", false, "https://xn--x43d.evil.example/"},
        // Web addresses the URL parser rejects: refused, and nothing opens.
        {"https://a\u2488b.test/", false, ""},
        {"http://exa%00mple.test/", false, ""},
        {"https://a<b.test/", false, ""},
        {"https://1.2.3.4.5/", false, ""},
    };
}

TEST_F(BrowserStandIn, BothProcessesDecideEachAddressAlike) {
    auto web_process = [](const Url& url) {
        return navigation_rule_allows(shell_navigation_hosts(), url);
    };
    for (const auto& c : address_table()) {
        EXPECT_EQ(engine_address_allowed(c.address, web_process), c.stays)
            << "web process: " << c.address;
        EXPECT_EQ(engine_address_allowed(c.address, allow_navigation), c.stays)
            << "UI: " << c.address;
        EXPECT_EQ(take_opened(), c.handed_on.empty() ? "" : c.handed_on + "\n") << c.address;
    }
}

TEST_F(BrowserStandIn, EachRefusedAttemptOpensOnce) {
    auto url = parse_url("https://evil.example/again");
    ASSERT_TRUE(url);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(allow_navigation(*url));
    EXPECT_EQ(
        take_opened(),
        "https://evil.example/again\nhttps://evil.example/again\nhttps://evil.example/again\n");
}

}  // namespace
