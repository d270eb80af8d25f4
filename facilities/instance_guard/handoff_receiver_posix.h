// The running instance's end of the hand-off socket on Linux: one thread that reads every open
// connection at once, so that a stuck or silent launch holds up nobody but itself.
#pragma once

#include <sys/types.h>

#include <memory>
#include <thread>

#include "error.h"
#include "instance_transport.h"

struct HandoffReceiverShared;
struct HandoffReceiverLoop;

// Owns the receiving thread. Destroying it stops the thread and closes every connection it
// held open, unanswered; a message posted but not yet run no longer reaches the sink, and the
// sink (with everything it holds) is released.
struct HandoffReceiver {
    std::shared_ptr<HandoffReceiverShared> shared;
    // The thread's own state, owned here so that it outlives the thread.
    std::unique_ptr<HandoffReceiverLoop> state;
    std::thread thread;

    HandoffReceiver();
    ~HandoffReceiver();
};

// Called once by the first instance on the event-loop thread, with a listening socket that
// stays open (and owned by the caller) until the receiver is destroyed. Accepts connections of
// `uid` only. Each complete message goes through `post` to the event-loop thread, one at a
// time in the order they completed, and its sender is answered once the sink has returned.
// An error means no thread could be started: nothing is received. When given, `keep` runs on
// the receiving thread every CLAIM_CHECK_INTERVAL and returns the socket to accept on from then
// on (-1: none).
using ClaimKeeper = std::function<int()>;
[[nodiscard]] Result<std::unique_ptr<HandoffReceiver>> start_handoff_receiver(
    int listen_fd, uid_t uid, HandoffSink sink, EventLoopPost post, ClaimKeeper keep = {});
