/*
 * Checks by table which link clicks hands_click_to_system sends out to the system, and which
 * schemes is_external_link_scheme accepts. Each case starts from one of two base clicks and is
 * changed by small copying helpers, so cases never share state.
 */
#include "external_links.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One expectation: the click, the link's scheme and whether it should go to the system. The name
// labels a failure.
struct Case {
    const char* name;
    LinkClick click;
    const char* scheme;
    bool to_system;
};

// Value-initialised, so no modifier flag is set; the plain https case expects this click to stay
// in the web view.
constexpr LinkClick primary{};
constexpr LinkClick blank{.target = LinkTarget::NewWindow};

// Takes the click by value and sets the flag the member pointer names, so calls nest:
// with(with(primary, ctrl), alt) sets both flags.
LinkClick with(LinkClick click, bool LinkClick::*key) {
    click.*key = true;
    return click;
}

// Copies the click with another button number. The table expects buttons 0 and 1 to go out, and 2
// and 3 not.
LinkClick button(LinkClick click, unsigned number) {
    click.button = number;
    return click;
}

TEST(ExternalLinks, WhichClicksGoToTheDefaultHandler) {
    const Case cases[] = {
        {"blank https", blank, "https", true},
        {"blank http", blank, "http", true},
        {"blank mailto", blank, "mailto", true},
        {"blank tel", blank, "tel", true},
        {"blank by keyboard", button(blank, 0), "https", true},
        {"blank with primary button", button(blank, 1), "https", true},
        {"ctrl", with(primary, &LinkClick::ctrl), "https", true},
        {"shift", with(primary, &LinkClick::shift), "mailto", true},
        {"plain click stays", primary, "https", false},
        {"blank local page stays", blank, "corvel", false},
        {"blank javascript stays", blank, "javascript", false},
        {"ctrl data stays", with(primary, &LinkClick::ctrl), "data", false},
        {"blank file stays", blank, "file", false},
        {"alt", with(blank, &LinkClick::alt), "https", false},
        {"meta", with(blank, &LinkClick::meta), "https", false},
        {"ctrl with alt", with(with(primary, &LinkClick::ctrl), &LinkClick::alt), "https", false},
        {"middle button", button(blank, 2), "https", false},
        {"secondary button", button(with(primary, &LinkClick::ctrl), 3), "https", false},
        {"scheme compared exactly", blank, "HTTPS", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hands_click_to_system(c.click, c.scheme), c.to_system) << c.name;
    }
}

TEST(ExternalLinks, SchemesForWindowOpen) {
    for (const char* scheme : {"http", "https", "mailto", "tel"}) {
        EXPECT_TRUE(is_external_link_scheme(scheme)) << scheme;
    }
    // "ht" and "httpss" show that a prefix or a longer name does not match, and the empty scheme
    // is refused.
    for (const char* scheme : {"", "corvel", "vizuvoziv", "about", "blob", "ftp", "httpss", "ht"}) {
        EXPECT_FALSE(is_external_link_scheme(scheme)) << scheme;
    }
}

}  // namespace
