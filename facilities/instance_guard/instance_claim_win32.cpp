#include "instance_claim.h"
#include "instance_transport_win32.h"

// The hand-off window delivers on the thread that made it, so nothing is posted.
InstanceClaim claim_this_instance(std::string_view identifier, HandoffSink sink, EventLoopPost) {
    return claim_instance_win32(identifier, std::move(sink));
}
