/*
 * Tests claim_instance, release_instance and instance_guard_facility with fake apps in one
 * process. XDG_RUNTIME_DIR points at a fresh temporary folder, so the lock and socket land under
 * root/<identifier>. A first claim creates both and keeps its handler; a later claim with the same
 * identifier sends its launch to that handler and reports Sender. Releasing the first claim
 * removes the socket, so the next claim becomes First.
 */
#include "instance_guard.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "app_context.h"
#include "app_shared.h"
#include "fake_runtime.h"

namespace fs = std::filesystem;

namespace {

struct Call {
    AppRef app;
    std::vector<std::string> args;
    std::string cwd;
};

class InstanceGuard : public testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/corvel-guard-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        // The overwrite flag of 1 replaces any value inherited from the environment.
        setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("XDG_RUNTIME_DIR");
        fs::remove_all(root);
    }
    fs::path root;
};

TEST_F(InstanceGuard, SecondAppHandsItsLaunchToTheFirstAppsHandler) {
    auto first = make_fake_app();
    std::vector<Call> calls;
    auto role = claim_instance(first.app, "t.guard", [&](AppRef app, auto args, auto cwd) {
        calls.push_back({app, std::move(args), std::move(cwd)});
    });
    EXPECT_EQ(role, InstanceRole::First);
    EXPECT_TRUE(fs::exists(root / "t.guard" / "t.guard-sim.lock"));
    EXPECT_TRUE(fs::is_socket(root / "t.guard" / "t.guard-siw.sock"));

    auto second = make_fake_app();
    EXPECT_EQ(claim_instance(second.app, "t.guard", [](auto...) {}), InstanceRole::Sender);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].app.shared, first.app.shared);
    // The second claim sends this test process's own working directory and command line, so
    // args[0] is the test binary's path.
    EXPECT_EQ(calls[0].cwd, fs::current_path().string());
    ASSERT_FALSE(calls[0].args.empty());
    EXPECT_NE(calls[0].args[0].find("instance_guard_test"), std::string::npos);

    release_instance(first.app);
    EXPECT_FALSE(fs::exists(root / "t.guard" / "t.guard-siw.sock"));
    auto third = make_fake_app();
    EXPECT_EQ(claim_instance(third.app, "t.guard", [](auto...) {}), InstanceRole::First);
    release_instance(third.app);
}

TEST_F(InstanceGuard, ReleaseDropsTheHandlersAppRef) {
    auto first = make_fake_app();
    std::weak_ptr<AppShared> watch = first.app.shared;
    {
        // The copy ends with this block, so any reference left after release can only be held by
        // the claim.
        auto app = first.app;
        claim_instance(app, "t.guard", [](auto...) {});
    }
    release_instance(first.app);
    // Read before first is reset: a count of 1 means first.app is the only owner left, and the
    // weak pointer then expires.
    auto shared_count = first.app.shared.use_count();
    first = {};
    EXPECT_EQ(shared_count, 1) << "the claim still holds a clone of the AppRef";
    EXPECT_TRUE(watch.expired());
}

// Gives the fake app a context whose configured identifier the facility reads, since setup takes
// no identifier.
FakeApp app_with_identifier(std::string identifier) {
    auto fake = make_fake_app();
    auto context = std::make_shared<AppContext>();
    context->config.identifier = std::move(identifier);
    fake.app.shared->context = context;
    return fake;
}

TEST_F(InstanceGuard, FacilityEndsASecondLaunchWithStatusZeroDuringSetup) {
    auto first = app_with_identifier("t.facility");
    int calls = 0;
    auto facility = instance_guard_facility([&](auto...) { ++calls; });
    ASSERT_TRUE(facility.setup(first.app));
    EXPECT_TRUE(fs::is_socket(root / "t.facility" / "t.facility-siw.sock"));

    auto second = app_with_identifier("t.facility");
    auto second_facility = instance_guard_facility([](auto...) {});
    // EXPECT_EXIT runs the block in a child process; the second setup must end that child with
    // status 0 itself, because _Exit(7) is reached only if setup returns.
    EXPECT_EXIT(
        {
            (void)second_facility.setup(second.app);
            std::_Exit(7);  // reached only when the setup returns
        },
        testing::ExitedWithCode(0), "");
    // The child's hand-off reached the handler registered in this process.
    EXPECT_EQ(calls, 1) << "the running instance's handler saw the launch";
    release_instance(first.app);
}

TEST_F(InstanceGuard, ReleaseByAnAppWithoutClaimLeavesTheRunningClaimAlone) {
    auto first = make_fake_app();
    int calls = 0;
    ASSERT_EQ(claim_instance(first.app, "t.guard", [&](auto...) { ++calls; }), InstanceRole::First);
    auto unclaimed = make_fake_app();
    // A release from an app that never claimed must leave the first claim alone: its socket stays
    // and later launches still reach it.
    release_instance(unclaimed.app);

    EXPECT_TRUE(fs::is_socket(root / "t.guard" / "t.guard-siw.sock"));
    auto second = make_fake_app();
    EXPECT_EQ(claim_instance(second.app, "t.guard", [](auto...) {}), InstanceRole::Sender);
    EXPECT_EQ(calls, 1) << "the first instance no longer receives launches";
    release_instance(first.app);
}

}  // namespace
