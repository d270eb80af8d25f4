// The platform side of the single-instance check: who holds the instance lock, and how a
// second launch reaches the holder. Free of the framework so that it builds on every target.
#pragma once

#include <functional>
#include <memory>

#include "handoff_message.h"

enum class InstanceRole {
    First,        // holds the lock and receives hand-offs
    Sender,       // found the running instance and has handed its launch over
    Independent,  // the lock is held but nobody receives: runs on its own, receives nothing
};

// Called with each received hand-off on the event-loop thread; the sender waits until it
// returns.
using HandoffSink = std::function<void(HandoffMessage)>;

// Queues a function on the event-loop thread.
using EventLoopPost = std::function<void(std::function<void()>)>;

// A first instance's lock and receiving end, platform-defined. Destroying it (on the thread
// that claimed, since the Windows hand-off window belongs to that thread) releases the lock
// and the receiver, with the sink and everything the sink holds.
struct InstanceHold;

struct InstanceClaim {
    InstanceRole role = InstanceRole::First;
    std::shared_ptr<InstanceHold> hold;  // set only for a first instance that got its lock
};
