#include "instance_transport_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "utf8_text.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds ACCEPT_BACKOFF{100};

// Shared between the accept thread and the closures it posts to the event loop.
struct ReceiverState {
    std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;
    std::uint64_t handled = 0;
    uid_t uid = 0;
    HandoffSink sink;
    EventLoopPost post;
};

void close_fd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

std::optional<sockaddr_un> socket_address(const std::string& path) {
    sockaddr_un address{};
    if (path.size() >= sizeof(address.sun_path)) return std::nullopt;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

std::string frame_message(std::string_view message) {
    std::string frame;
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) frame += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put32(HANDOFF_TAG);
    put32(static_cast<std::uint32_t>(message.size()));
    frame += message;
    return frame;
}

std::uint32_t get32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Reads exactly `size` bytes unless the deadline passes, the peer closes or `wake` fires.
bool read_exact(int fd, int wake, unsigned char* out, std::size_t size,
                SteadyClock::time_point deadline) {
    while (size > 0) {
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
        if (left.count() <= 0) return false;
        std::array<pollfd, 2> fds{{{fd, POLLIN, 0}, {wake, POLLIN, 0}}};
        int ready = poll(fds.data(), fds.size(), static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || fds[1].revents != 0) return false;
        ssize_t n = read(fd, out, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        out += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool peer_is_user(int fd, uid_t uid) {
    ucred cred{};
    socklen_t length = sizeof(cred);
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0) return false;
    return cred.uid == uid;
}

// Runs the sink on the event-loop thread and waits for it. False when the receiver is being
// released before the sink could run.
bool deliver_on_event_loop(const std::shared_ptr<ReceiverState>& state, HandoffMessage message,
                           std::uint64_t ticket) {
    state->post([state, message = std::move(message), ticket]() mutable {
        bool stopping = false;
        {
            std::lock_guard lock(state->mutex);
            stopping = state->stopping;
        }
        if (!stopping) state->sink(std::move(message));
        std::lock_guard lock(state->mutex);
        state->handled = ticket;
        state->changed.notify_all();
    });
    std::unique_lock lock(state->mutex);
    state->changed.wait(lock, [&] { return state->handled >= ticket || state->stopping; });
    return state->handled >= ticket;
}

void serve_connection(int fd, int wake, const std::shared_ptr<ReceiverState>& state,
                      std::uint64_t ticket) {
    if (!peer_is_user(fd, state->uid)) return;
    auto deadline = SteadyClock::now() + HANDOFF_READ_TIMEOUT;
    std::array<unsigned char, 8> header{};
    if (!read_exact(fd, wake, header.data(), header.size(), deadline)) return;
    if (get32(header.data()) == HANDOFF_TAG) {
        std::uint32_t length = get32(header.data() + 4);
        if (length > HANDOFF_MAX_BYTES) return;
        std::vector<unsigned char> bytes(length);
        if (!read_exact(fd, wake, bytes.data(), bytes.size(), deadline)) return;
        std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (!deliver_on_event_loop(state, decode_handoff(text), ticket)) return;
    }
    write_all(fd, "\x01");
}

void accept_loop(int listen_fd, int wake, std::shared_ptr<ReceiverState> state) {
    std::uint64_t ticket = 0;
    for (;;) {
        std::array<pollfd, 2> fds{{{listen_fd, POLLIN, 0}, {wake, POLLIN, 0}}};
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents != 0) return;
        int fd = accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // Out of descriptors: the connection stays queued, so do not spin on it.
            if (errno == EMFILE || errno == ENFILE) std::this_thread::sleep_for(ACCEPT_BACKOFF);
            continue;
        }
        serve_connection(fd, wake, state, ++ticket);
        close(fd);
    }
}

}  // namespace

struct InstanceHold {
    int lock_fd = -1;
    int listen_fd = -1;
    int wake_read = -1;
    int wake_write = -1;
    std::string socket_file;
    std::shared_ptr<ReceiverState> receiver;
    std::thread acceptor;

    ~InstanceHold() {
        if (acceptor.joinable()) {
            {
                std::lock_guard lock(receiver->mutex);
                receiver->stopping = true;
            }
            receiver->changed.notify_all();
            [[maybe_unused]] auto n = write(wake_write, "x", 1);
            acceptor.join();
        }
        if (receiver) receiver->sink = nullptr;
        close_fd(wake_read);
        close_fd(wake_write);
        if (listen_fd >= 0) unlink(socket_file.c_str());
        close_fd(listen_fd);
        close_fd(lock_fd);
    }
};

namespace {

// Binds the socket in place of any left by a crashed instance (the lock says none runs).
Result<int> listen_on(const std::string& socket_file) {
    auto address = socket_address(socket_file);
    if (!address) return fail("socket path too long: " + socket_file);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return std::unexpected(errno_error("socket"));
    unlink(socket_file.c_str());
    if (bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0 ||
        listen(fd, 16) != 0) {
        auto error = errno_error("bind " + socket_file);
        close(fd);
        return std::unexpected(error);
    }
    return fd;
}

// Without a receiver the first instance still holds the lock; later launches then find no
// socket and run independently, as they would find no hand-off window on Windows.
void start_receiver(InstanceHold& hold, uid_t uid, HandoffSink sink, EventLoopPost post) {
    auto fd = listen_on(hold.socket_file);
    if (!fd) return;
    hold.listen_fd = *fd;
    std::array<int, 2> wake{};
    if (pipe2(wake.data(), O_CLOEXEC) != 0) return;
    hold.wake_read = wake[0];
    hold.wake_write = wake[1];
    hold.receiver = std::make_shared<ReceiverState>();
    hold.receiver->uid = uid;
    hold.receiver->sink = std::move(sink);
    hold.receiver->post = std::move(post);
    try {
        hold.acceptor = std::thread(accept_loop, hold.listen_fd, hold.wake_read, hold.receiver);
    } catch (const std::system_error&) {
        hold.receiver.reset();
    }
}

}  // namespace

Result<InstanceClaim> claim_instance_posix(const InstancePaths& paths, uid_t uid,
                                           std::string_view message, HandoffSink sink,
                                           EventLoopPost post) {
    if (auto ready = prepare_instance_folder(paths, uid); !ready) {
        return std::unexpected(ready.error());
    }
    int lock_fd = open(paths.lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock_fd < 0) return std::unexpected(errno_error("open " + paths.lock_file));
    if (flock(lock_fd, LOCK_EX | LOCK_NB) != 0) {
        bool held = errno == EWOULDBLOCK;
        auto error = errno_error("flock " + paths.lock_file);
        close(lock_fd);
        if (!held) return std::unexpected(error);
        bool handed_over = send_handoff(paths.socket_file, message).has_value();
        return InstanceClaim{handed_over ? InstanceRole::Sender : InstanceRole::Independent, {}};
    }
    auto hold = std::make_shared<InstanceHold>();
    hold->lock_fd = lock_fd;
    hold->socket_file = paths.socket_file;
    start_receiver(*hold, uid, std::move(sink), std::move(post));
    return InstanceClaim{InstanceRole::First, std::move(hold)};
}

Result<> send_handoff(const std::string& socket_file, std::string_view message) {
    auto address = socket_address(socket_file);
    if (!address) return fail("socket path too long: " + socket_file);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::unexpected(errno_error("socket"));
    if (connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0) {
        auto error = errno_error("connect " + socket_file);
        close(fd);
        return std::unexpected(error);
    }
    // Whether or not the receiver answers, the launch has been handed over.
    if (write_all(fd, frame_message(message))) {
        char answer = 0;
        while (read(fd, &answer, 1) < 0 && errno == EINTR) {
        }
    }
    close(fd);
    return {};
}

namespace {

std::string working_directory_text() {
    std::vector<char> buffer(4096);
    while (!getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE) return {};
        buffer.resize(buffer.size() * 2);
    }
    std::string dir(buffer.data());
    return is_valid_utf8(dir) ? dir : std::string();
}

}  // namespace

std::string current_launch_message() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::string cmdline{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::vector<std::string> args;
    std::string_view rest = cmdline;
    while (!rest.empty()) {
        auto end = rest.find('\0');
        args.push_back(utf8_lossy(rest.substr(0, end)));
        rest = end == std::string_view::npos ? "" : rest.substr(end + 1);
    }
    return encode_handoff(working_directory_text(), args);
}
