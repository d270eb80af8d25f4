#include "handoff_receiver_posix.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "instance_transport_posix.h"

using SteadyClock = std::chrono::steady_clock;

// Between the receiving thread and the deliveries it posts to the event loop.
struct HandoffReceiverShared {
    std::mutex mutex;
    bool stopping = false;
    std::uint64_t delivered = 0;
    HandoffSink sink;
    int wake_fd = -1;  // an eventfd: a delivery has run, or the receiver stops

    ~HandoffReceiverShared() {
        if (wake_fd >= 0) close(wake_fd);
    }
    void wake() { [[maybe_unused]] auto n = eventfd_write(wake_fd, 1); }
};

namespace {

constexpr std::size_t HEADER_BYTES = 8;
constexpr std::chrono::milliseconds ACCEPT_BACKOFF{100};

struct Connection {
    int fd;
    SteadyClock::time_point deadline;
    std::string bytes;      // the frame as far as it has arrived
    bool complete = false;  // read whole: waits for its turn, then for its handler
};

enum class Progress { More, Complete, AnswerNow, Drop };

std::uint32_t get32(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

std::size_t frame_size(const Connection& c) {
    if (c.bytes.size() < HEADER_BYTES) return HEADER_BYTES;
    return HEADER_BYTES + get32(c.bytes, 4);
}

// What the bytes so far make of the frame: another tag is answered at once, unheard.
Progress judge(const Connection& c) {
    if (c.bytes.size() < HEADER_BYTES) return Progress::More;
    if (get32(c.bytes, 0) != HANDOFF_TAG) return Progress::AnswerNow;
    if (get32(c.bytes, 4) > HANDOFF_MAX_BYTES) return Progress::Drop;
    return c.bytes.size() == frame_size(c) ? Progress::Complete : Progress::More;
}

// Reads what is there without waiting; the end of the stream before the frame is complete
// drops it.
Progress read_some(Connection& c) {
    std::array<char, 65536> buffer;
    for (;;) {
        std::size_t want = std::min(buffer.size(), frame_size(c) - c.bytes.size());
        ssize_t n = read(c.fd, buffer.data(), want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Progress::More;
        if (n <= 0) return Progress::Drop;
        c.bytes.append(buffer.data(), static_cast<std::size_t>(n));
        if (auto p = judge(c); p != Progress::More) return p;
    }
}

bool peer_is_user(int fd, uid_t uid) {
    ucred cred{};
    socklen_t length = sizeof(cred);
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0) return false;
    return cred.uid == uid;
}

void answer(int fd) {
    [[maybe_unused]] auto n = send(fd, "\x01", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
}

}  // namespace

// The receiving thread's own state; it alone touches the connections.
struct HandoffReceiverLoop {
    int listen_fd;
    uid_t uid;
    std::shared_ptr<HandoffReceiverShared> shared;
    EventLoopPost post;
    ClaimKeeper keep;
    SteadyClock::time_point next_check;
    std::vector<Connection> open;  // in the order they were accepted
    std::deque<int> ready;         // complete messages, in the order they completed
    std::optional<int> in_flight;  // posted to the event loop, not yet answered
    std::uint64_t posted = 0;
    std::vector<pollfd> polled;  // reused by every wait, so that no wait allocates

    ~HandoffReceiverLoop() {
        for (auto& c : open) close(c.fd);
    }
};

namespace {

void close_connection(HandoffReceiverLoop& r, int fd) {
    auto it = std::ranges::find(r.open, fd, &Connection::fd);
    if (it == r.open.end()) return;
    close(it->fd);
    r.open.erase(it);
}

bool has_idle(const HandoffReceiverLoop& r) {
    return std::ranges::any_of(r.open, [](const Connection& c) { return !c.complete; });
}

// At the bound the oldest connection that is still being read makes room for a new one.
void close_oldest_idle(HandoffReceiverLoop& r) {
    auto idle = std::ranges::find(r.open, false, &Connection::complete);
    if (idle != r.open.end()) close_connection(r, idle->fd);
}

void accept_waiting(HandoffReceiverLoop& r) {
    while (r.open.size() < HANDOFF_MAX_CONNECTIONS || has_idle(r)) {
        int fd = accept4(r.listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0 && errno == EINTR) continue;
        if (fd < 0) {
            // Out of descriptors: the connection stays queued, so do not spin on it.
            if (errno == EMFILE || errno == ENFILE) std::this_thread::sleep_for(ACCEPT_BACKOFF);
            return;
        }
        if (!peer_is_user(fd, r.uid)) {
            close(fd);
            continue;
        }
        if (r.open.size() >= HANDOFF_MAX_CONNECTIONS) close_oldest_idle(r);
        r.open.push_back({fd, SteadyClock::now() + HANDOFF_READ_TIMEOUT, {}, false});
    }
}

void read_connection(HandoffReceiverLoop& r, Connection& c) {
    switch (read_some(c)) {
        case Progress::More:
            return;
        case Progress::Complete:
            c.complete = true;
            r.ready.push_back(c.fd);
            return;
        case Progress::AnswerNow:
            answer(c.fd);
            [[fallthrough]];
        case Progress::Drop:
            close_connection(r, c.fd);
    }
}

// Runs the sink on the event-loop thread, then wakes the receiver to answer the sender.
void deliver_next(HandoffReceiverLoop& r) {
    if (r.in_flight || r.ready.empty()) return;
    int fd = r.ready.front();
    r.ready.pop_front();
    auto it = std::ranges::find(r.open, fd, &Connection::fd);
    if (it == r.open.end()) return;
    HandoffMessage message = decode_handoff(std::string_view(it->bytes).substr(HEADER_BYTES));
    it->bytes = std::string();
    r.in_flight = fd;
    ++r.posted;
    r.post([shared = r.shared, message = std::move(message)]() mutable {
        HandoffSink sink;
        {
            std::lock_guard lock(shared->mutex);
            if (!shared->stopping) sink = shared->sink;
        }
        if (sink) sink(std::move(message));
        {
            std::lock_guard lock(shared->mutex);
            ++shared->delivered;
        }
        shared->wake();
    });
}

// False once the receiver stops.
bool take_wake(HandoffReceiverLoop& r) {
    eventfd_t count = 0;
    [[maybe_unused]] auto n = eventfd_read(r.shared->wake_fd, &count);
    std::lock_guard lock(r.shared->mutex);
    if (r.shared->stopping) return false;
    if (r.in_flight && r.shared->delivered == r.posted) {
        answer(*r.in_flight);
        close_connection(r, *r.in_flight);
        r.in_flight.reset();
    }
    return true;
}

void drop_expired(HandoffReceiverLoop& r) {
    auto now = SteadyClock::now();
    std::vector<int> expired;
    for (const auto& c : r.open) {
        if (!c.complete && c.deadline <= now) expired.push_back(c.fd);
    }
    for (int fd : expired) close_connection(r, fd);
}

int poll_timeout_ms(const HandoffReceiverLoop& r) {
    std::optional<SteadyClock::time_point> first;
    if (r.keep) first = r.next_check;
    for (const auto& c : r.open) {
        if (!c.complete && (!first || c.deadline < *first)) first = c.deadline;
    }
    if (!first) return -1;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(*first - SteadyClock::now());
    return static_cast<int>(std::max<std::int64_t>(0, left.count()));
}

// One wait for anything to happen, and everything that it made possible. False: stop.
bool serve_once(HandoffReceiverLoop& r) {
    auto& fds = r.polled;
    bool accepting = r.open.size() < HANDOFF_MAX_CONNECTIONS || has_idle(r);
    fds.assign({{r.shared->wake_fd, POLLIN, 0}, {accepting ? r.listen_fd : -1, POLLIN, 0}});
    for (const auto& c : r.open) {
        if (!c.complete) fds.push_back({c.fd, POLLIN, 0});
    }
    if (poll(fds.data(), fds.size(), poll_timeout_ms(r)) < 0 && errno != EINTR) return false;
    if (fds[0].revents != 0 && !take_wake(r)) return false;
    bool listener_ready = fds[1].revents != 0;
    for (std::size_t i = 2; i < fds.size(); ++i) {
        if (fds[i].revents == 0) continue;
        auto it = std::ranges::find(r.open, fds[i].fd, &Connection::fd);
        if (it != r.open.end()) read_connection(r, *it);
    }
    drop_expired(r);
    if (r.keep && SteadyClock::now() >= r.next_check) {
        int listen_fd = r.keep();
        listener_ready = listener_ready && listen_fd == r.listen_fd;
        r.listen_fd = listen_fd;
        r.next_check = SteadyClock::now() + CLAIM_CHECK_INTERVAL;
    }
    if (listener_ready) accept_waiting(r);
    deliver_next(r);
    return true;
}

}  // namespace

HandoffReceiver::HandoffReceiver() = default;

HandoffReceiver::~HandoffReceiver() {
    {
        std::lock_guard lock(shared->mutex);
        shared->stopping = true;
    }
    shared->wake();
    if (thread.joinable()) thread.join();
    std::lock_guard lock(shared->mutex);
    shared->sink = nullptr;
}

Result<std::unique_ptr<HandoffReceiver>> start_handoff_receiver(int listen_fd, uid_t uid,
                                                                HandoffSink sink,
                                                                EventLoopPost post,
                                                                ClaimKeeper keep) {
    auto shared = std::make_shared<HandoffReceiverShared>();
    shared->wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (shared->wake_fd < 0) return std::unexpected(errno_error("eventfd"));
    shared->sink = std::move(sink);
    auto receiver = std::make_unique<HandoffReceiver>();
    receiver->shared = shared;
    auto next_check = SteadyClock::now() + CLAIM_CHECK_INTERVAL;
    receiver->state.reset(new HandoffReceiverLoop{
        listen_fd, uid, shared, std::move(post), std::move(keep), next_check, {}, {}, {}, 0, {}});
    try {
        receiver->thread = std::thread([r = receiver->state.get()] {
            while (serve_once(*r)) {
            }
        });
    } catch (const std::system_error& e) {
        return fail(std::string("cannot start the hand-off receiver: ") + e.what());
    }
    return receiver;
}
