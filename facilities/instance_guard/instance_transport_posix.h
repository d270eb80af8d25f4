// The Linux instance check. The running instance holds an flock on its lock file and listens
// on a Unix stream socket next to it, which plays the part of the Windows hand-off window.
//
// On the socket a hand-off is the tag (4 bytes, little-endian), the length of the message
// (4 bytes, little-endian) and the message bytes of encode_handoff. The receiver answers with
// one byte once the handler has returned; it closes without answering a peer of another uid,
// a message longer than HANDOFF_MAX_BYTES or one that does not arrive in time.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "error.h"
#include "instance_paths_posix.h"
#include "instance_transport.h"

inline constexpr std::size_t HANDOFF_MAX_BYTES = 1024 * 1024;
// How long the receiver waits for a connected sender's bytes before dropping it.
inline constexpr std::chrono::milliseconds HANDOFF_READ_TIMEOUT{5000};
// Connections the receiver keeps open at once; at the bound the oldest that is still being
// read is closed for a new one.
inline constexpr std::size_t HANDOFF_MAX_CONNECTIONS = 64;

// How often the running instance checks that its lock and socket are still where a new launch
// looks, and claims them again there when they are not (the folder was removed, the runtime
// folder went away or came back).
inline constexpr std::chrono::milliseconds CLAIM_CHECK_INTERVAL{1000};

// Where a launch would look for the instance now; called again at every check.
using InstanceLocator = std::function<Result<InstancePaths>()>;

// Runs once per process on the event-loop thread. With the lock free it takes it, replaces
// whatever socket a crashed instance left and listens on a thread of its own, which reads all
// open connections at once; each complete message goes through `post` to the event-loop
// thread, one at a time in the order they completed, and reaches `sink` there. With the lock held
// it sends `message` to the socket and waits for the answer (Sender), or, when nothing accepts the
// connection, returns Independent. An error means no lock could be had at all (unusable folder or
// lock file); the caller runs as a first instance that receives nothing. A first instance checks
// its claim every CLAIM_CHECK_INTERVAL against `locate` (by default the same paths) on the
// receiving thread.
Result<InstanceClaim> claim_instance_posix(const InstancePaths& paths, uid_t uid,
                                           std::string_view message, HandoffSink sink,
                                           EventLoopPost post, InstanceLocator locate = {});

// Connects to the socket and sends one message, then waits until the receiver answers or
// closes. Fails only when no receiver accepts the connection.
Result<> send_handoff(const std::string& socket_file, std::string_view message);

// This process's hand-off message: its working directory (empty when unreadable or not
// UTF-8) and its command line from /proc/self/cmdline, converted to UTF-8 lossily.
std::string current_launch_message();
