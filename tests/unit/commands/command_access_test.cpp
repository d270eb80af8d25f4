/*
 * Tests check_command_access against this build's permission table and against hand-made tables.
 * Each call is described by command key, window label, web view label, and the origin that
 * page_origin_of takes from the page address, and the outcome is Run or Refuse. The cases require
 * that granted commands run only for the local origin in the window labelled exactly main, that
 * the listed facility manifests' commands are refused from every page tried, that a denial
 * outranks a grant, and that remote grants match the page address by glob.
 */
#include "command_access.h"

#include <gtest/gtest.h>

#include "app_context.h"
#include "local_origin.h"
#include "settings.h"

namespace {

const PermissionTable& table() {
    // Built once on first use and shared by all tests; the dereference assumes
    // build_permission_table succeeds.
    static const PermissionTable built = *build_permission_table();
    return built;
}

const std::string REMOTE_APP = "https://app.example.test/";
// The query holds a percent-encoded remote address, and the page must still count as local, so
// only the origin, not the query, may decide.
std::string offline_page() {
    return local_origin() + "/offline.html?to=https%3A%2F%2Fapp.example.test%2F";
}
std::string splash_page() {
    return local_origin() + "/splash.html";
}

struct AccessCase {
    const char* what;
    std::string command;
    std::string window;
    std::string webview;
    std::string address;
    Access expected;
};

// Command and labels go in as given; only the address is reduced to an origin before the check.
Access check(const AccessCase& c) {
    return check_command_access(table(), c.command,
                                {c.window, c.webview, page_origin_of(c.address)});
}

TEST(CommandAccess, DecidesByCommandWindowAndOrigin) {
    // The window label decides, not the web view's: a web view labelled main in another window is
    // refused, while window main with web view inner runs. Labels and command keys compare exactly
    // and case-sensitively. A local origin counts only with the local scheme, the exact host and
    // no port.
    const AccessCase cases[] = {
        {"offline page reads its title", "window.title", "main", "main", offline_page(),
         Access::Run},
        {"remote app reads its title", "window.title", "main", "main", REMOTE_APP, Access::Refuse},
        {"splash is local but not main", "window.title", "splashscreen", "splashscreen",
         splash_page(), Access::Refuse},
        {"window-changing command", "window.set-size", "main", "main", offline_page(),
         Access::Refuse},
        {"showing a window", "window.show", "main", "main", offline_page(), Access::Refuse},
        {"label in other case", "window.title", "Main", "Main", offline_page(), Access::Refuse},
        {"label with a suffix", "window.title", "main2", "main2", offline_page(), Access::Refuse},
        {"label with a letter more", "window.title", "mainx", "mainx", offline_page(),
         Access::Refuse},
        {"web view labelled main in another window", "window.title", "other", "main",
         offline_page(), Access::Refuse},
        {"window main, web view labelled otherwise", "window.title", "main", "inner",
         offline_page(), Access::Run},
        {"unknown command", "window.launch-missiles", "main", "main", offline_page(),
         Access::Refuse},
        {"command key in other case", "Window.title", "main", "main", offline_page(),
         Access::Refuse},
        {"local scheme on another host", "window.title", "main", "main",
         "corvel://evil.localhost/offline.html", Access::Refuse},
        {"local host with a port", "window.title", "main", "main",
         local_origin() + ":8080/offline.html", Access::Refuse},
        {"local host under https", "window.title", "main", "main",
         "https://" + std::string(LOCAL_PAGE_HOST) + "/offline.html", Access::Refuse},
        {"local host as a prefix", "window.title", "main", "main",
         local_origin() + ".evil.test/offline.html", Access::Refuse},
        {"blank document", "window.title", "main", "main", "about:blank", Access::Refuse},
        {"no address", "window.title", "main", "main", "", Access::Refuse},
    };
    for (const auto& c : cases) EXPECT_EQ(check(c), c.expected) << c.what;
}

TEST(CommandAccess, EveryGrantedCommandRunsOnlyForLocalPagesInMain) {
    // For each command the table grants, the offline page in main must run it. A remote page, the
    // splash window, and the local host reached over plain http must each be refused.
    for (const auto& [command, grants] : table().allowed) {
        EXPECT_EQ(check({"", command, "main", "main", offline_page(), {}}), Access::Run) << command;
        for (const auto& [window, address] :
             {std::pair{"main", REMOTE_APP},
              {"splashscreen", splash_page()},
              {"main", std::string("http://") + std::string(LOCAL_PAGE_HOST) + "/offline.html"}}) {
            EXPECT_EQ(check({"", command, window, window, address, {}}), Access::Refuse)
                << command << " from " << address;
        }
    }
}

TEST(CommandAccess, NoFacilityCommandRunsForAnyPage) {
    // Every command that these manifests' permissions allow is refused for local, splash and
    // remote addresses in both windows.
    for (const char* manifest :
         {"external-opener", "link-registry", "placement-store", "update-client"}) {
        // at throws if the table lacks one of these manifests, which fails the test instead of
        // skipping it.
        for (const auto& [id, permission] : table().manifests.at(manifest).permissions) {
            for (const auto& name : permission.allow) {
                std::string command = std::string(manifest) + "." + name;
                for (const auto& address : {offline_page(), splash_page(), REMOTE_APP}) {
                    for (const char* window : {"main", "splashscreen"}) {
                        EXPECT_EQ(check({"", command, window, window, address, {}}), Access::Refuse)
                            << command << " in " << window << " from " << address;
                    }
                }
            }
        }
    }
}

// The table of this build denies nothing; a denial must still outrank a grant.
TEST(CommandAccess, ADenialForTheOriginOutranksAGrant) {
    // A copy, so the added denial leaves the shared table() untouched.
    PermissionTable denying = *build_permission_table();
    // A denial for the local origin with empty window, web view and scope lists. It refuses
    // window.title from main although the table grants it, while window.scale-factor, which is not
    // named, still runs.
    denying.denied["window.title"] = {
        {.origin = LocalGrant{}, .windows = {}, .webviews = {}, .scope_id = {}}};
    EXPECT_EQ(check_command_access(denying, "window.title",
                                   {"main", "main", page_origin_of(offline_page())}),
              Access::Refuse);
    EXPECT_EQ(check_command_access(denying, "window.scale-factor",
                                   {"main", "main", page_origin_of(offline_page())}),
              Access::Run);
}

TEST(CommandAccess, RemoteGrantsMatchThePageAddress) {
    PermissionTable remote;
    remote.allowed["app.version"] = {{.origin = RemoteGrant{*compile_glob("https://app.test/*")},
                                      .windows = {*compile_glob("main")},
                                      .webviews = {},
                                      .scope_id = {}}};
    auto from = [&](std::string address) {
        return check_command_access(remote, "app.version",
                                    {"main", "main", page_origin_of(address)});
    };
    EXPECT_EQ(from("https://app.test/x"), Access::Run);
    // A host that merely begins with app.test is refused, and so is the local page, since this
    // table has no local grant.
    EXPECT_EQ(from("https://app.test.evil/x"), Access::Refuse);
    EXPECT_EQ(from(offline_page()), Access::Refuse);
}

}  // namespace
