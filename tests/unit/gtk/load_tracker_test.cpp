// Event sequences as WebKitGTK 2.50 reports them, recorded from the real engine.
#include "load_tracker.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using Notice = std::optional<std::string>;

// A decision followed by a start and finish at the same address reports that address at both
// steps.
TEST(LoadTracker, LoadStartedByTheWebViewItself) {
    LoadTracker t;
    note_navigation_decision(t, "https://app.test/");
    EXPECT_EQ(note_load_started(t, "https://app.test/"), Notice("https://app.test/"));
    EXPECT_EQ(note_load_finished(t, "https://app.test/"), Notice("https://app.test/"));
}

// The address from the decision is reported, not the one the start carries.
TEST(LoadTracker, PageNavigationIsReportedWithItsNewAddress) {
    LoadTracker t;
    note_navigation_decision(t, "https://app.test/next");
    // The web view still shows the old page's address when the load starts.
    EXPECT_EQ(note_load_started(t, "https://app.test/"), Notice("https://app.test/next"));
    EXPECT_EQ(note_load_finished(t, "https://app.test/next"), Notice("https://app.test/next"));
}

// After note_load_failed, the finish reports nothing. The error page's own start and finish report
// nothing either, even though they carry the failed address.
TEST(LoadTracker, FailedLoadAndItsErrorPageReportOnlyTheStart) {
    LoadTracker t;
    note_navigation_decision(t, "https://down.test/");
    EXPECT_EQ(note_load_started(t, "https://down.test/"), Notice("https://down.test/"));
    note_load_failed(t);
    EXPECT_EQ(note_load_finished(t, ""), std::nullopt);
    // The error page WebKit shows for the failed address, without a decision before it.
    EXPECT_EQ(note_load_started(t, "https://down.test/"), std::nullopt);
    EXPECT_EQ(note_load_finished(t, "https://down.test/"), std::nullopt);
}

// A new navigation decision after a failure ends the silence: its address is reported even though
// the view still shows the failed one at the start.
TEST(LoadTracker, NextNavigationAfterAFailureIsReportedAgain) {
    LoadTracker t;
    note_navigation_decision(t, "https://down.test/");
    (void)note_load_started(t, "https://down.test/");
    note_load_failed(t);
    (void)note_load_finished(t, "");
    note_navigation_decision(t, "corvel://shell.localhost/offline.html?to=x");
    EXPECT_EQ(note_load_started(t, "https://down.test/"),
              Notice("corvel://shell.localhost/offline.html?to=x"));
    EXPECT_EQ(note_load_finished(t, "corvel://shell.localhost/offline.html?to=x"),
              Notice("corvel://shell.localhost/offline.html?to=x"));
}

// Here the start arrives with the old address and no error page follows; the next decision must
// still be reported.
TEST(LoadTracker, RefusedPageWithoutErrorPageDoesNotSilenceTheNextLoad) {
    LoadTracker t;
    note_navigation_decision(t, "https://elsewhere.test/");
    (void)note_load_started(t, "https://app.test/");
    note_load_failed(t);  // the response was refused
    EXPECT_EQ(note_load_finished(t, ""), std::nullopt);
    note_navigation_decision(t, "https://app.test/again");
    EXPECT_EQ(note_load_started(t, "https://app.test/"), Notice("https://app.test/again"));
    EXPECT_EQ(note_load_finished(t, "https://app.test/again"), Notice("https://app.test/again"));
}

// With no decision before them, an empty address yields no report at either step.
TEST(LoadTracker, EmptyAddressIsNeverReported) {
    LoadTracker t;
    EXPECT_EQ(note_load_started(t, ""), std::nullopt);
    EXPECT_EQ(note_load_finished(t, ""), std::nullopt);
}

}  // namespace
