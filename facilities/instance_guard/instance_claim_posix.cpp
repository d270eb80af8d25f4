#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "instance_claim.h"
#include "instance_transport_posix.h"

InstanceClaim claim_this_instance(std::string_view identifier, HandoffSink sink,
                                  EventLoopPost post) {
    const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
    auto dir = runtime_dir ? std::optional<std::string_view>(runtime_dir) : std::nullopt;
    auto paths = instance_paths(identifier, dir, geteuid());
    if (!paths) return InstanceClaim{};
    auto claim = claim_instance_posix(*paths, geteuid(), current_launch_message(), std::move(sink),
                                      std::move(post));
    return claim ? std::move(*claim) : InstanceClaim{};
}
