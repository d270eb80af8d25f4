// One instance holds when the runtime folder is missing at start or goes away while the
// instance runs: launches meet in a private fallback folder, and the running instance claims
// its lock and socket again wherever a new launch would look.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "instance_transport_posix.h"

namespace fs = std::filesystem;

namespace {

// Identifier that the expected folder and socket names below are built from, such as
// "t.ig-instance" and "t.ig-siw.sock".
const char* ID = "t.ig";

// Collects the messages the running instance's sink receives; the mutex keeps count consistent if
// the sink runs on another thread.
struct Launches {
    std::mutex mutex;
    std::vector<HandoffMessage> received;

    HandoffSink sink() {
        return [this](HandoffMessage message) {
            std::lock_guard lock(mutex);
            received.push_back(std::move(message));
        };
    }
    std::size_t count() {
        std::lock_guard lock(mutex);
        return received.size();
    }
};

// Runs posted work at once on the calling thread, so handed-off messages reach the sink without an
// event loop.
EventLoopPost inline_post() {
    return [](std::function<void()> fn) { fn(); };
}

// Waits for the running instance's next checks to have put its socket there.
bool socket_appears(const std::string& path) {
    // Allows five check intervals, polling every 20 ms, so the test does not fail on a single
    // missed check.
    auto deadline = std::chrono::steady_clock::now() + 5 * CLAIM_CHECK_INTERVAL;
    while (std::chrono::steady_clock::now() < deadline) {
        if (fs::is_socket(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Fixture with a fresh temporary root containing run, cache and home paths. Only run exists at the
// start, created owner-only. Everything under root is removed in TearDown.
class InstanceFolderMoves : public testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/corvel-if-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        env = {(root / "run").string(), (root / "cache").string(), (root / "home").string()};
        // Mode 0700 because the runtime folder is used only while it is private, as the "open to
        // others" case below shows.
        ASSERT_EQ(mkdir(env.runtime_dir->c_str(), 0700), 0);
    }
    void TearDown() override { fs::remove_all(root); }

    InstanceLocator locator() {
        // Captures env by value when a claim is made; the running instance uses this locator to
        // find where a new launch would now look.
        return [env = env] { return locate_instance(ID, env, geteuid()); };
    }
    // A launch as the program makes it: it looks where the environment says, now.
    Result<InstanceClaim> launch(HandoffSink sink) {
        // Locates afresh at each launch, as a new process would from its own environment.
        auto paths = locate_instance(ID, env, geteuid());
        if (!paths) return std::unexpected(paths.error());
        // Every launch sends the same message, so the first side's count measures launches only.
        return claim_instance_posix(*paths, geteuid(), encode_handoff("/w", {"prog"}),
                                    std::move(sink), inline_post(), locator());
    }

    fs::path root;
    InstanceEnvironment env;
};

// The cases trace the fallback order. First comes the runtime folder if it is absolute, present
// and owner-only. Next is the cache folder with "-instance". Next is home/.cache. Last is /tmp
// with the user id, used when no absolute path is usable or the cache path would make the socket
// path too long.
TEST(LocateInstance, TheRuntimeFolderOnlyWhileItIsUsableThenThePrivateFallback) {
    char pattern[] = "/tmp/corvel-li-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    fs::path root = pattern;
    fs::create_directory(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directory(root / "open");
    fs::permissions(root / "open", fs::perms::all, fs::perm_options::replace);
    std::string uid = std::to_string(geteuid());
    std::string r = root.string();
    // A 90-character path component is too long for a socket address, which forces the /tmp
    // fallback.
    std::string long_cache = r + "/" + std::string(90, 'c');
    struct Case {
        const char* name;
        InstanceEnvironment env;
        std::string folder;
    };
    const Case cases[] = {
        {"usable runtime folder", {r + "/run", r + "/cache", r}, r + "/run/t.ig"},
        {"missing runtime folder", {r + "/gone", r + "/cache", r}, r + "/cache/t.ig-instance"},
        {"runtime folder open to others",
         {r + "/open", r + "/cache", r},
         r + "/cache/t.ig-instance"},
        {"relative runtime folder", {"run", r + "/cache", r}, r + "/cache/t.ig-instance"},
        {"no runtime folder, no cache", {{}, {}, r + "/home"}, r + "/home/.cache/t.ig-instance"},
        {"nothing absolute", {{}, "cache", "home"}, "/tmp/t.ig-" + uid},
        {"cache too long for a socket", {{}, long_cache, r}, "/tmp/t.ig-" + uid},
    };
    for (const auto& c : cases) {
        auto paths = locate_instance(ID, c.env, geteuid());
        ASSERT_TRUE(paths) << c.name;
        EXPECT_EQ(paths->folder, c.folder) << c.name;
    }
    fs::remove_all(root);
}

// With the runtime folder missing, both launches fall back to the same cache folder and meet
// there; that folder is created owner-only.
TEST_F(InstanceFolderMoves, WithTheRuntimeFolderMissingTwoLaunchesStillMeet) {
    env.runtime_dir = (root / "missing").string();
    Launches first_side;
    auto first = launch(first_side.sink());
    ASSERT_TRUE(first) << first.error().message;
    EXPECT_EQ(first->role, InstanceRole::First);
    // The second launch passes no sink because it only sends.
    auto second = launch(nullptr);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->role, InstanceRole::Sender);
    EXPECT_EQ(first_side.count(), 1u);
    auto folder = fs::status(root / "cache" / "t.ig-instance");
    EXPECT_EQ(folder.permissions(), fs::perms::owner_all);
}

TEST_F(InstanceFolderMoves, ARemovedFolderIsClaimedAgainInPlace) {
    Launches first_side;
    auto first = launch(first_side.sink());
    ASSERT_TRUE(first && first->role == InstanceRole::First);
    // Removes only this identifier's folder; the running instance must rebuild it and bind its
    // socket again at the same path.
    fs::remove_all(root / "run" / ID);
    ASSERT_TRUE(socket_appears((root / "run" / ID / "t.ig-siw.sock").string()));
    auto second = launch(nullptr);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->role, InstanceRole::Sender);
    EXPECT_EQ(first_side.count(), 1u);
}

TEST_F(InstanceFolderMoves, TheClaimFollowsTheRuntimeFolderAwayAndBack) {
    Launches first_side;
    auto first = launch(first_side.sink());
    ASSERT_TRUE(first && first->role == InstanceRole::First);

    fs::remove_all(root / "run");  // the whole runtime folder, as at the end of a session
    // While the runtime folder is gone, the claim moves to the fallback folder where a new launch
    // would look.
    ASSERT_TRUE(socket_appears((root / "cache" / "t.ig-instance" / "t.ig-siw.sock").string()));
    auto second = launch(nullptr);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->role, InstanceRole::Sender);

    ASSERT_EQ(mkdir(env.runtime_dir->c_str(), 0700), 0);  // a new session makes it again
    ASSERT_TRUE(socket_appears((root / "run" / ID / "t.ig-siw.sock").string()));
    auto third = launch(nullptr);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->role, InstanceRole::Sender);
    // Two hand-offs in all: one met in the fallback folder and one after the runtime folder
    // returned.
    EXPECT_EQ(first_side.count(), 2u);
    // When the claim moves back, the fallback socket is removed.
    EXPECT_FALSE(fs::exists(root / "cache" / "t.ig-instance" / "t.ig-siw.sock"));
}

TEST_F(InstanceFolderMoves, ARemovedSocketAloneIsBoundAgain) {
    Launches first_side;
    auto first = launch(first_side.sink());
    ASSERT_TRUE(first && first->role == InstanceRole::First);
    std::string socket = (root / "run" / ID / "t.ig-siw.sock").string();
    fs::remove(socket);  // as a cleaner of old files would
    ASSERT_TRUE(socket_appears(socket));
    auto second = launch(nullptr);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->role, InstanceRole::Sender);
    // Dropping the hold ends the claim and removes the socket it had bound again.
    first->hold.reset();
    EXPECT_FALSE(fs::exists(socket));
}

}  // namespace
