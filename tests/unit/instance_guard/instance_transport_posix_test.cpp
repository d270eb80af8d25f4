/*
 * Tests claim_instance_posix and its helpers against a real lock file and Unix socket in a fresh
 * temporary folder for each test. Each test claims a first instance with a sink that records what
 * arrives. It then makes further claims, or writes frames by hand, and checks the role each claim
 * gets and what the sink saw. TestLoop runs hand-offs in order on one thread, while inline_post
 * runs them at once on the posting thread. A claim is released by resetting its hold, and forked
 * children play instances that die or belong to another user.
 */
#include "instance_transport_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// A small body reused by the hand-written frames; the s suffix keeps the trailing NUL, so its size
// is 4, not 3.
const std::string SMALL = "W|p\0"s;

// Stands in for the event loop: one thread that runs posted functions in order.
struct TestLoop {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::function<void()>> queue;
    bool done = false;
    // Declared last so that mutex, changed, queue and done are constructed before the thread
    // starts using them; moved above them, run could touch members not yet built.
    std::thread thread{[this] { run(); }};

    // Setting done under the lock and then notifying lets run see it once its current function
    // returns; functions still queued run first, because run returns only when the queue is empty.
    ~TestLoop() {
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        changed.notify_all();
        thread.join();
    }
    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            // The predicate covers spurious wakeups and a notify sent before this thread began
            // waiting.
            changed.wait(lock, [&] { return done || !queue.empty(); });
            // An empty queue here means done is set, so queued work always drains before the
            // thread exits.
            if (queue.empty()) return;
            auto fn = std::move(queue.front());
            queue.pop_front();
            // The lock is dropped while fn runs so that fn, or any other thread, can post without
            // deadlocking on mutex.
            lock.unlock();
            fn();
            lock.lock();
        }
    }
    // Each posted function is queued and later run on thread in posting order, whatever thread
    // posted it.
    EventLoopPost post() {
        return [this](std::function<void()> fn) {
            std::lock_guard lock(mutex);
            queue.push_back(std::move(fn));
            changed.notify_all();
        };
    }
};

// What a first instance's handler has received.
struct Received {
    std::mutex mutex;
    std::vector<HandoffMessage> messages;
    // Records the thread each message arrived on, so a test can check that hand-offs ran on the
    // loop thread.
    std::vector<std::thread::id> threads;

    HandoffSink sink() {
        return [this](HandoffMessage message) {
            std::lock_guard lock(mutex);
            messages.push_back(std::move(message));
            threads.push_back(std::this_thread::get_id());
        };
    }
    // Returns a copy taken under the lock, since the sink may still be appending from another
    // thread.
    std::vector<HandoffMessage> snapshot() {
        std::lock_guard lock(mutex);
        return messages;
    }
};

// Runs each posted function at once on the posting thread, so the sink has already run when a
// sender's claim returns and tests can check received straight away.
EventLoopPost inline_post() {
    return [](std::function<void()> fn) { fn(); };
}

class InstanceTransport : public testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the Xs in place with a unique name and creates the folder, so no test
        // sees another test's lock or socket.
        char pattern[] = "/tmp/corvel-ig-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        auto made = instance_paths("t.ig", root.string(), geteuid());
        ASSERT_TRUE(made) << made.error().message;
        paths = *made;
    }
    void TearDown() override { fs::remove_all(root); }

    // Claims for the current user; without a loop, the default inline_post runs the handler as
    // soon as the receiver posts it.
    Result<InstanceClaim> claim(std::string_view message, HandoffSink sink,
                                EventLoopPost post = inline_post()) {
        return claim_instance_posix(paths, geteuid(), message, std::move(sink), std::move(post));
    }

    // A socket file at the instance path with nobody listening, as a crash leaves it.
    void leave_stale_socket() {
        ASSERT_EQ(mkdir(paths.folder.c_str(), 0700), 0);
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, paths.socket_file.c_str());
        // bind creates the socket file; closing without unlink leaves it in place with nobody
        // listening, so a connect to it is refused.
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        close(fd);
    }

    fs::path root;
    InstancePaths paths;
};

TEST_F(InstanceTransport, SecondLaunchHandsOffAndReturnsAfterTheHandler) {
    Received received;
    auto first = claim(encode_handoff("/first", {"prog"}), received.sink());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->role, InstanceRole::First);
    EXPECT_TRUE(fs::is_socket(paths.socket_file));

    auto second = claim(encode_handoff("/work", {"prog", "vizuvoziv://a|b"}),
                        [](auto) { ADD_FAILURE() << "a sender receives nothing"; });
    ASSERT_TRUE(second);
    EXPECT_EQ(second->role, InstanceRole::Sender);
    EXPECT_EQ(second->hold, nullptr);
    // No waiting: the sender returns only after the receiver's handler has returned.
    ASSERT_EQ(received.snapshot().size(), 1u);
    // The expectation fixes that an argument containing | arrives as two arguments.
    EXPECT_EQ(received.snapshot()[0], (HandoffMessage{"/work", {"prog", "vizuvoziv://a", "b"}}));
}

TEST_F(InstanceTransport, ConcurrentLaunchesAreHandledOneAtATimeOnTheLoopThread) {
    TestLoop loop;
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    Received received;
    // inside counts handlers running right now and most keeps the highest count seen; the 5 ms
    // sleep widens each call, so overlapping calls would push most above 1.
    auto sink = [&, record = received.sink()](HandoffMessage message) {
        most = std::max(most.load(), ++inside);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        record(std::move(message));
        --inside;
    };
    // The first instance posts every hand-off to loop, so handlers must run on loop.thread.
    auto first = claim("", sink, loop.post());
    ASSERT_TRUE(first && first->role == InstanceRole::First);

    std::vector<std::thread> senders;
    std::atomic<int> sent{0};
    for (int i = 0; i < 6; ++i) {
        // Six threads claim at once and each must end as a sender, not as a first or independent
        // instance.
        senders.emplace_back([&, i] {
            auto role = claim(encode_handoff("/w", {"prog", std::to_string(i)}), nullptr);
            if (role && role->role == InstanceRole::Sender) ++sent;
        });
    }
    for (auto& t : senders) t.join();
    EXPECT_EQ(sent, 6);
    // Only one handler at a time, although six connections came in together.
    EXPECT_EQ(most, 1);
    ASSERT_EQ(received.snapshot().size(), 6u);
    for (auto id : received.threads) EXPECT_EQ(id, loop.thread.get_id());
    first->hold.reset();
}

TEST_F(InstanceTransport, LockHeldWithoutReceiverMakesAnIndependentInstance) {
    ASSERT_TRUE(prepare_instance_folder(paths, geteuid()));
    // flock locks belong to the open file description, so this second open in the same process
    // holds the lock against the claim below just as another process would.
    int lock = open(paths.lock_file.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);

    // The lock is taken and no socket exists, so there is nobody to hand off to and the claim
    // becomes independent.
    auto claimed = claim(encode_handoff("/w", {"prog"}), nullptr);
    ASSERT_TRUE(claimed);
    EXPECT_EQ(claimed->role, InstanceRole::Independent);
    EXPECT_EQ(claimed->hold, nullptr);
    close(lock);
}

TEST_F(InstanceTransport, LockHeldAndStaleSocketMakesAnIndependentInstance) {
    // A socket file that refuses connections together with a held lock: the claim can neither hand
    // off nor take over, so it runs independently.
    leave_stale_socket();
    int lock = open(paths.lock_file.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
    auto claimed = claim(encode_handoff("/w", {"prog"}), nullptr);
    ASSERT_TRUE(claimed);
    EXPECT_EQ(claimed->role, InstanceRole::Independent);
    close(lock);
}

TEST_F(InstanceTransport, NextFirstInstanceReplacesACrashedInstancesSocket) {
    leave_stale_socket();
    Received received;
    auto first = claim("", received.sink());
    ASSERT_TRUE(first && first->role == InstanceRole::First);
    auto second = claim(encode_handoff("/w", {"prog"}), nullptr);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->role, InstanceRole::Sender);
    EXPECT_EQ(received.snapshot().size(), 1u);
}

TEST_F(InstanceTransport, InstanceThatDiedWithoutReleaseIsReplaced) {
    // The child claims and leaves through _exit, which skips destructors, so its hold is never
    // released; the kernel drops its flock at exit, but the socket file stays.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto first = claim("", [](auto) {});
        _exit(first && first->role == InstanceRole::First ? 0 : 1);  // no release: a crash
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(fs::is_socket(paths.socket_file)) << "the dead instance left its socket";

    Received received;
    // The next claim finds the lock free and a socket with no listener, and must take over as
    // first instead of handing off to the dead one.
    auto next = claim("", received.sink());
    ASSERT_TRUE(next);
    EXPECT_EQ(next->role, InstanceRole::First);
    auto sender = claim(encode_handoff("/w", {"prog"}), nullptr);
    ASSERT_TRUE(sender);
    EXPECT_EQ(sender->role, InstanceRole::Sender);
    EXPECT_EQ(received.snapshot().size(), 1u);
}

TEST_F(InstanceTransport, ReleaseFreesLockSocketAndHandler) {
    // Only the handler owns the token, so watch expiring after the release shows the claim
    // destroyed its handler.
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    auto first = claim("", [token = std::move(token)](auto) {});
    ASSERT_TRUE(first && first->role == InstanceRole::First);
    // Resetting hold releases the claim: the handler is destroyed, the socket file removed and the
    // lock freed, so the next claim below is first again.
    first->hold.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(fs::exists(paths.socket_file));

    auto next = claim("", [](auto) {});
    ASSERT_TRUE(next);
    EXPECT_EQ(next->role, InstanceRole::First);
}

TEST_F(InstanceTransport, ReleaseWhileAHandOffWaitsForTheLoopDoesNotHang) {
    std::vector<std::function<void()>> parked;
    std::mutex mutex;
    // This post parks each hand-off instead of running it, so the handler stays pending while the
    // sender waits for its answer.
    auto first = claim(
        "", [](auto) { ADD_FAILURE() << "released before it ran"; },
        [&](std::function<void()> fn) {
            std::lock_guard lock(mutex);
            parked.push_back(std::move(fn));
        });
    ASSERT_TRUE(first);
    // send_handoff waits for the receiver to answer or close, so it runs on its own thread while
    // the test releases; the expectation requires it to report true even then.
    std::thread sender([&] { EXPECT_TRUE(send_handoff(paths.socket_file, SMALL)); });
    // Polls every 2 ms until the receiver has posted the hand-off, which means the sender's frame
    // was read and the sender is now waiting.
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::lock_guard lock(mutex);
        if (!parked.empty()) break;
    }
    // Released with the hand-off still parked: the receiver must close the sender's connection and
    // not leave it waiting on work that never runs.
    first->hold.reset();
    sender.join();  // the connection closed without an answer
    // Running the parked functions after the release must not reach the handler, whose ADD_FAILURE
    // would fire.
    for (auto& fn : parked) fn();
}

// Sends a hand-off frame by hand and returns what the receiver answered: 1 for the
// acknowledgement, 0 when it closed without one.
int send_raw_frame(const std::string& socket_file, std::uint32_t tag, std::uint32_t length,
                   std::string_view body) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket_file.c_str());
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) return -1;
    unsigned char header[8];
    // Tag and length are written as four bytes each, lowest byte first; a length of 4 becomes 04
    // 00 00 00.
    for (int i = 0; i < 4; ++i) {
        header[i] = (tag >> (8 * i)) & 0xFF;
        header[4 + i] = (length >> (8 * i)) & 0xFF;
    }
    send(fd, header, sizeof(header), MSG_NOSIGNAL);
    send(fd, body.data(), body.size(), MSG_NOSIGNAL);
    // Half-closing the write side ends the frame, so a receiver that wants more bytes sees end of
    // stream instead of waiting.
    shutdown(fd, SHUT_WR);
    char answer = 0;
    ssize_t n = read(fd, &answer, 1);
    close(fd);
    // A close with no answer gives 0, and a read error also maps to 0; any byte that was read is
    // returned as it is.
    return n == 1 ? answer : 0;
}

int connect_to(const std::string& socket_file) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket_file.c_str());
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Whether the receiver has closed the connection within `wait`.
bool closed_by_receiver(int fd, std::chrono::milliseconds wait) {
    pollfd p{fd, POLLIN, 0};
    // No ready descriptor within wait, or a poll error, counts as not closed.
    if (poll(&p, 1, static_cast<int>(wait.count())) != 1) return false;
    char byte = 0;
    // On a readable socket, recv returning 0 means the peer closed; a byte of data or an error
    // counts as not closed.
    return recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

// Connections that sent nothing, or half a frame, are read beside the others: a launch that
// comes after them is handed over at once.
TEST_F(InstanceTransport, IdleConnectionsHoldUpNoHandOff) {
    TestLoop loop;
    Received received;
    auto first = claim("", received.sink(), loop.post());
    ASSERT_TRUE(first && first->role == InstanceRole::First);
    std::vector<int> idle;
    // Thirty-two connections that never send anything.
    for (int i = 0; i < 32; ++i) idle.push_back(connect_to(paths.socket_file));
    // Before the connect: the receiver's deadline for it cannot start earlier.
    auto half_connected = std::chrono::steady_clock::now();
    int half = connect_to(paths.socket_file);
    const std::string half_frame = "\x06\x06\0\0\x64\0\0\0W|p"s;  // says 100 bytes
    // The header announces more bytes than the 11 sent, so the receiver keeps this connection
    // open, waiting for the rest.
    ASSERT_EQ(send(half, half_frame.data(), half_frame.size(), MSG_NOSIGNAL), 11);

    auto start = std::chrono::steady_clock::now();
    auto sender = claim(encode_handoff("/w", {"prog", "vizuvoziv://open/x"}), nullptr);
    auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(sender);
    EXPECT_EQ(sender->role, InstanceRole::Sender);
    // A hand-off queued behind 33 silent or partial connections must finish within 1 s, so they
    // are read side by side, not one after another.
    EXPECT_LT(took, std::chrono::seconds(1));
    ASSERT_EQ(received.snapshot().size(), 1u);
    EXPECT_EQ(received.snapshot()[0], (HandoffMessage{"/w", {"prog", "vizuvoziv://open/x"}}));

    // The half frame still has its own deadline of 5 s, and is dropped unheard when it passes.
    EXPECT_TRUE(closed_by_receiver(half, std::chrono::seconds(8)));
    EXPECT_GE(std::chrono::steady_clock::now() - half_connected, std::chrono::seconds(5));
    EXPECT_EQ(received.snapshot().size(), 1u);
    for (int fd : idle) close(fd);
    close(half);
}

// At the bound the oldest connection still being read is closed for a new one, so that idle
// connections can never lock launches out.
TEST_F(InstanceTransport, AtTheBoundTheOldestIdleConnectionMakesRoom) {
    Received received;
    auto first = claim("", received.sink());
    ASSERT_TRUE(first && first->role == InstanceRole::First);
    std::vector<int> idle;
    // Fills every connection slot with silent connections before the real sender arrives.
    for (std::size_t i = 0; i < HANDOFF_MAX_CONNECTIONS; ++i)
        idle.push_back(connect_to(paths.socket_file));
    // The new frame is still acknowledged with 1, which needs a slot to be freed for it.
    EXPECT_EQ(send_raw_frame(paths.socket_file, HANDOFF_TAG, SMALL.size(), SMALL), 1);
    EXPECT_EQ(received.snapshot().size(), 1u);
    // idle[0], the oldest connection, is the one closed to make room.
    EXPECT_TRUE(closed_by_receiver(idle[0], std::chrono::seconds(2)));
    // A zero wait only looks at the present state: the next oldest is still open, so making room
    // took only the oldest.
    EXPECT_FALSE(closed_by_receiver(idle[1], std::chrono::milliseconds(0)));
    for (int fd : idle) close(fd);
}

TEST_F(InstanceTransport, MessagesUpToOneMebibyteArriveLongerOnesAreDropped) {
    Received received;
    auto first = claim("", received.sink());
    ASSERT_TRUE(first);

    // 2 + (HANDOFF_MAX_BYTES − 3) + 1 bytes add up to exactly HANDOFF_MAX_BYTES, the largest body
    // taken.
    std::string at_bound = "W|" + std::string(HANDOFF_MAX_BYTES - 3, 'x') + '\0';
    ASSERT_EQ(at_bound.size(), HANDOFF_MAX_BYTES);
    EXPECT_EQ(send_raw_frame(paths.socket_file, HANDOFF_TAG, at_bound.size(), at_bound), 1);
    ASSERT_EQ(received.snapshot().size(), 1u);
    // The run of x arrives whole as the first argument.
    EXPECT_EQ(received.snapshot()[0].args[0].size(), HANDOFF_MAX_BYTES - 3);

    std::string over = at_bound + "y";
    // One byte over the bound: the receiver closes without an acknowledgement.
    EXPECT_EQ(send_raw_frame(paths.socket_file, HANDOFF_TAG, over.size(), over), 0);
    // send_handoff still reports true for the oversized message; the count below shows the handler
    // never got it.
    EXPECT_TRUE(send_handoff(paths.socket_file, over));
    EXPECT_EQ(received.snapshot().size(), 1u);
}

TEST_F(InstanceTransport, OtherTagsAreAnsweredWithoutCallingTheHandler) {
    Received received;
    auto first = claim("", received.sink());
    ASSERT_TRUE(first);
    // A well-formed frame with another tag is acknowledged like a hand-off but never reaches the
    // sink.
    EXPECT_EQ(send_raw_frame(paths.socket_file, HANDOFF_TAG + 1, SMALL.size(), SMALL), 1);
    EXPECT_TRUE(received.snapshot().empty());
}

TEST_F(InstanceTransport, TruncatedMessageIsDropped) {
    Received received;
    auto first = claim("", received.sink());
    ASSERT_TRUE(first);
    // Says 100 bytes, sends 4, then half-closes: the receiver gives up at end of stream.
    EXPECT_EQ(send_raw_frame(paths.socket_file, HANDOFF_TAG, 100, SMALL), 0);
    EXPECT_TRUE(received.snapshot().empty());
}

TEST_F(InstanceTransport, PeerOfAnotherUserIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to start a peer as nobody";
    Received received;
    auto first = claim("", received.sink());
    ASSERT_TRUE(first);
    // Open the way to the socket so that only the peer check stands between.
    ASSERT_EQ(chmod(paths.folder.c_str(), 0711), 0);
    ASSERT_EQ(chmod(paths.socket_file.c_str(), 0777), 0);
    // mkdtemp created root as 0700, so it must be opened too for another user to reach the socket
    // below it.
    ASSERT_EQ(chmod(root.c_str(), 0711), 0);

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // setgid comes first because once setuid drops root the process can no longer change its
        // group; exit code 3 marks that failure.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        // Passing means being connected and then closed without an answer; a refused connect gives
        // -1 and so exit code 4.
        _exit(send_raw_frame(paths.socket_file, HANDOFF_TAG, SMALL.size(), SMALL) == 0 ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: no setuid, 4: answered or not connected";
    EXPECT_TRUE(received.snapshot().empty());

    // The same bytes from the same user are taken.
    EXPECT_EQ(send_raw_frame(paths.socket_file, HANDOFF_TAG, SMALL.size(), SMALL), 1);
    EXPECT_EQ(received.snapshot().size(), 1u);
}

// One folder setup: the mode and owner of a folder made in advance, and whether a claim should
// accept it.
struct FolderCase {
    const char* name;
    mode_t mode;
    uid_t owner;  // 0: the user's
    bool accepted;
};

class InstanceFolder : public InstanceTransport, public testing::WithParamInterface<FolderCase> {};

TEST_P(InstanceFolder, OnlyAPrivateFolderOfTheUserIsUsed) {
    const auto& c = GetParam();
    if (c.owner != 0 && geteuid() != 0) GTEST_SKIP() << "needs root to chown";
    // mkdir's mode is reduced by the umask, so chmod then sets exactly the mode the case names.
    ASSERT_EQ(mkdir(paths.folder.c_str(), c.mode), 0);
    ASSERT_EQ(chmod(paths.folder.c_str(), c.mode), 0);
    if (c.owner != 0) {
        ASSERT_EQ(chown(paths.folder.c_str(), c.owner, c.owner), 0);
    }
    auto claimed = claim("", [](auto) {});
    EXPECT_EQ(bool(claimed), c.accepted);
    if (!c.accepted) {
        // A refused folder is left untouched: no lock file is created in it.
        EXPECT_FALSE(fs::exists(paths.lock_file));
    }
}

// Only a 0700 folder owned by the user is accepted; group bits, other bits or another owner are
// refused.
INSTANTIATE_TEST_SUITE_P(Modes, InstanceFolder,
                         testing::Values(FolderCase{"Private", 0700, 0, true},
                                         FolderCase{"GroupReadable", 0750, 0, false},
                                         FolderCase{"WorldOpen", 0777, 0, false},
                                         FolderCase{"OtherOwner", 0700, 65534, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InstanceTransport, SymlinkInPlaceOfTheFolderIsRefused) {
    fs::create_directory(root / "elsewhere");
    // paths.folder is a symlink to a real directory of the same user, and a claim must not follow
    // it.
    fs::create_directory_symlink(root / "elsewhere", paths.folder);
    EXPECT_FALSE(claim("", [](auto) {}));
}

TEST(InstancePaths, NamesDeriveFromTheIdentifier) {
    // With a runtime folder, the instance folder is that folder joined with the identifier, and
    // the lock and socket files inside it are named from the identifier with fixed suffixes.
    auto under_runtime = instance_paths("ai.bremholt.desktop", "/run/user/1000", 1000);
    ASSERT_TRUE(under_runtime);
    EXPECT_EQ(under_runtime->folder, "/run/user/1000/ai.bremholt.desktop");
    EXPECT_EQ(under_runtime->lock_file,
              "/run/user/1000/ai.bremholt.desktop/ai.bremholt.desktop-sim.lock");
    EXPECT_EQ(under_runtime->socket_file,
              "/run/user/1000/ai.bremholt.desktop/ai.bremholt.desktop-siw.sock");

    // A runtime folder that is absent, empty or relative falls back to /tmp/<identifier>-<uid>,
    // with 1000 as the uid here.
    for (auto dir : {std::optional<std::string_view>(), std::optional<std::string_view>(""),
                     std::optional<std::string_view>("relative/dir")}) {
        auto in_tmp = instance_paths("ai.bremholt.desktop", dir, 1000);
        ASSERT_TRUE(in_tmp);
        EXPECT_EQ(in_tmp->folder, "/tmp/ai.bremholt.desktop-1000");
    }
}

TEST(InstancePaths, RefusesNamesThatAreNotOneFileName) {
    // Identifiers that are empty, dot names or hold a slash are refused, so the identifier is
    // always one file name inside its folder.
    for (auto id : {"", ".", "..", "a/b"}) EXPECT_FALSE(instance_paths(id, "/run/u", 1)) << id;
    // A 121-character runtime folder is refused even with a one-letter identifier, so
    // instance_paths also bounds the length of the paths it builds.
    EXPECT_FALSE(instance_paths("x", "/" + std::string(120, 'd'), 1));
}

TEST(CurrentLaunch, CarriesWorkingDirectoryAndCommandLine) {
    // Sends this process's own launch through decode_handoff: the working directory and arguments
    // must survive, with args[0] naming the test binary.
    auto message = decode_handoff(current_launch_message());
    EXPECT_EQ(message.cwd, fs::current_path().string());
    ASSERT_FALSE(message.args.empty());
    EXPECT_NE(message.args[0].find("instance_transport_posix_test"), std::string::npos);
}

}  // namespace
