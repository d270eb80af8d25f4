// The instance check of this platform, for this process's own launch.
#pragma once

#include <string_view>

#include "instance_transport.h"

// Claims the instance of `identifier` for this process and, when another instance runs, hands
// it this process's working directory and command line. A platform failure that leaves no
// lock to take counts as a first instance without a hold. Runs on the event-loop thread;
// `post` is how a receiver thread reaches that thread where the platform needs one.
InstanceClaim claim_this_instance(std::string_view identifier, HandoffSink sink,
                                  EventLoopPost post);
