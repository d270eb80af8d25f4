/*
 * Implements the Linux claim and hand-off. A first launch takes an exclusive flock on the lock
 * file, binds a Unix socket beside it and starts a receiver thread. A later launch that finds the
 * lock held connects to that socket, sends one framed message and waits for a one-byte answer.
 * InstanceHold owns the lock descriptor, the listening socket and the receiver; its destructor
 * stops the receiver before it removes the socket file and closes both descriptors. Meanwhile
 * keep_claim runs on the receiving thread and retakes the lock or rebinds the socket when either
 * file is no longer where a launch would look.
 */
#include "instance_transport_posix.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "handoff_receiver_posix.h"
#include "utf8_decoder.h"

namespace {

// Setting the field to -1 makes a later close_fd on it do nothing.
void close_fd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

std::optional<sockaddr_un> socket_address(const std::string& path) {
    sockaddr_un address{};
    // The path and its closing NUL must fit, so a path as long as sun_path or longer is refused.
    if (path.size() >= sizeof(address.sun_path)) return std::nullopt;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

// The header is little-endian: four bytes of HANDOFF_TAG, then four of the message length, then
// the message, in the byte order the receiver's get32 reads. A 5-byte message gives a 13-byte
// frame.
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

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL makes a receiver that has gone away an EPIPE error, not a SIGPIPE that
        // would end the process.
        ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        // A send of zero bytes counts as failure, so the loop cannot spin.
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// lstat compares a link found at the path as itself, not its target.
bool names_file(const std::string& path, const struct stat& id) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && same_file(st, id);
}

}  // namespace

struct InstanceHold {
    int lock_fd = -1;
    int listen_fd = -1;
    InstancePaths paths;
    struct stat socket_id {};  // of the socket file this instance bound
    // Set by the first failed retake, so the loss notice prints once until the lock is taken
    // again.
    bool told_of_loss = false;
    std::unique_ptr<HandoffReceiver> receiver;

    ~InstanceHold() {
        // The receiver goes first: its thread may still be running keep_claim, which reads and
        // changes the fields below.
        receiver.reset();
        // The file is removed only while it is still the socket this instance bound, so a socket
        // bound there since by another process is left in place.
        if (listen_fd >= 0 && names_file(paths.socket_file, socket_id)) {
            unlink(paths.socket_file.c_str());
        }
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
    // bind fails on a path that already exists, so a leftover socket file is removed first.
    unlink(socket_file.c_str());
    if (bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0 ||
        listen(fd, static_cast<int>(HANDOFF_MAX_CONNECTIONS)) != 0) {
        auto error = errno_error("bind " + socket_file);
        close(fd);
        return std::unexpected(error);
    }
    return fd;
}

// Replaces the hold's socket with one bound at `socket_file`; false when it cannot be bound.
bool bind_socket(InstanceHold& hold, const std::string& socket_file) {
    auto fd = listen_on(socket_file);
    if (!fd) return false;
    // The new socket is bound before the old one is touched, so a failed bind leaves the old
    // socket listening; the old file is unlinked only while it is still this hold's own.
    if (hold.listen_fd >= 0 && names_file(hold.paths.socket_file, hold.socket_id)) {
        unlink(hold.paths.socket_file.c_str());
    }
    close_fd(hold.listen_fd);
    hold.listen_fd = *fd;
    // Records the device and inode of the new socket file for the ownership checks.
    lstat(socket_file.c_str(), &hold.socket_id);
    return true;
}

// The lock file at `paths`, locked; -1 when another process holds it or it cannot be had.
int take_lock(const InstancePaths& paths, uid_t uid) {
    if (!prepare_instance_folder(paths, uid)) return -1;
    int fd = open(paths.lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // LOCK_NB makes a held lock fail at once instead of blocking the receiving thread.
    if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) close_fd(fd);
    return fd;
}

// Runs on the receiving thread. Claims the instance again where a launch would look now when
// the lock file or the socket is no longer there: removing the folder must not let a second
// instance start.
int keep_claim(InstanceHold& hold, uid_t uid, const InstanceLocator& locate) {
    auto wanted = locate();
    // When the locator fails, the current socket is kept as it is.
    if (!wanted) return hold.listen_fd;
    struct stat lock_id {};
    // The held descriptor's identity is compared with the file at the path, so a lock file that
    // was deleted and recreated counts as moved.
    fstat(hold.lock_fd, &lock_id);
    bool lock_in_place =
        wanted->lock_file == hold.paths.lock_file && names_file(hold.paths.lock_file, lock_id);
    bool socket_in_place = wanted->socket_file == hold.paths.socket_file && hold.listen_fd >= 0 &&
                           names_file(hold.paths.socket_file, hold.socket_id);
    if (lock_in_place && socket_in_place) return hold.listen_fd;
    if (!lock_in_place) {
        int fd = take_lock(*wanted, uid);
        if (fd < 0) {
            // exchange returns the previous flag, so only the first failure in a row prints.
            if (std::exchange(hold.told_of_loss, true)) return hold.listen_fd;
            std::fprintf(stderr, "%s is held by another instance; later launches go to it\n",
                         wanted->lock_file.c_str());
            return hold.listen_fd;
        }
        close_fd(hold.lock_fd);
        hold.lock_fd = fd;
        hold.told_of_loss = false;
    }
    // hold.paths moves to the wanted paths only when the new socket binds.
    if (bind_socket(hold, wanted->socket_file)) hold.paths = *wanted;
    return hold.listen_fd;
}

// Without a receiver the first instance still holds the lock; later launches then find no
// socket and run independently, as they would find no hand-off window on Windows.
void start_receiver(InstanceHold& hold, uid_t uid, HandoffSink sink, EventLoopPost post,
                    InstanceLocator locate) {
    // Without a socket no receiver starts, and the lock stays held.
    if (!bind_socket(hold, hold.paths.socket_file)) return;
    // keep holds the hold by reference; the receiver lives inside the hold and is destroyed first
    // in its destructor, so the hold outlives every call.
    auto keep = [&hold, uid, locate = std::move(locate)] { return keep_claim(hold, uid, locate); };
    auto receiver = start_handoff_receiver(hold.listen_fd, uid, std::move(sink), std::move(post),
                                           std::move(keep));
    if (receiver) {
        hold.receiver = std::move(*receiver);
        return;
    }
    // The socket file is removed so that later launches cannot connect to a socket that nobody
    // accepts on.
    unlink(hold.paths.socket_file.c_str());
    close_fd(hold.listen_fd);
}

}  // namespace

Result<InstanceClaim> claim_instance_posix(const InstancePaths& paths, uid_t uid,
                                           std::string_view message, HandoffSink sink,
                                           EventLoopPost post, InstanceLocator locate) {
    // The folder must be a private directory before the lock file is created inside it.
    if (auto ready = prepare_instance_folder(paths, uid); !ready) {
        return std::unexpected(ready.error());
    }
    int lock_fd = open(paths.lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock_fd < 0) return std::unexpected(errno_error("open " + paths.lock_file));
    // EWOULDBLOCK means another process holds the lock and this launch tries the hand-off; any
    // other error is returned.
    if (flock(lock_fd, LOCK_EX | LOCK_NB) != 0) {
        bool held = errno == EWOULDBLOCK;
        auto error = errno_error("flock " + paths.lock_file);
        close(lock_fd);
        if (!held) return std::unexpected(error);
        bool handed_over = send_handoff(paths.socket_file, message).has_value();
        // When no socket accepts the launch, the holder is taken as not answering and this launch
        // runs as Independent.
        return InstanceClaim{handed_over ? InstanceRole::Sender : InstanceRole::Independent, {}};
    }
    auto hold = std::make_shared<InstanceHold>();
    hold->lock_fd = lock_fd;
    hold->paths = paths;
    // Without a locator every later check looks at these same paths.
    if (!locate) locate = [paths] { return Result<InstancePaths>(paths); };
    start_receiver(*hold, uid, std::move(sink), std::move(post), std::move(locate));
    return InstanceClaim{InstanceRole::First, std::move(hold)};
}

Result<> send_handoff(const std::string& socket_file, std::string_view message) {
    auto address = socket_address(socket_file);
    if (!address) return fail("socket path too long: " + socket_file);
    // The socket is blocking, so the read below waits for the receiver's answer.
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
        // Waits until the one-byte answer arrives or the receiver closes; either ends the wait,
        // and the byte itself is not checked.
        while (read(fd, &answer, 1) < 0 && errno == EINTR) {
        }
    }
    close(fd);
    return {};
}

namespace {

std::string working_directory_text() {
    // getcwd fails with ERANGE when the buffer is too small; the buffer then doubles, 4096 to 8192
    // and so on, until the path fits. Any other error gives an empty directory.
    std::vector<char> buffer(4096);
    while (!getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE) return {};
        buffer.resize(buffer.size() * 2);
    }
    std::string dir(buffer.data());
    // A directory that is not valid UTF-8 is sent empty instead of repaired, since a repaired path
    // would name a different folder.
    return is_valid_utf8(dir) ? dir : std::string();
}

}  // namespace

std::string current_launch_message() {
    // /proc/self/cmdline holds each argument followed by a NUL, so "app\0-x\0" becomes the
    // arguments "app" and "-x", each repaired to UTF-8.
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::string cmdline{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::vector<std::string> args;
    std::string_view rest = cmdline;
    while (!rest.empty()) {
        auto end = rest.find('\0');
        args.push_back(repair_utf8(rest.substr(0, end)));
        rest = end == std::string_view::npos ? "" : rest.substr(end + 1);
    }
    return encode_handoff(working_directory_text(), args);
}
