/*
 * Runs the Linux instance check for this launch. It reads the XDG and HOME variables once, works
 * out where this user's launches meet, and claims the lock there, handing the working directory
 * and command line to an instance that already holds it. A failure to locate or claim, and a
 * holder that does not answer, is reported on stderr, and this process carries on alone.
 */
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "instance_claim.h"
#include "instance_transport_posix.h"

namespace {

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

InstanceEnvironment this_environment() {
    return {variable("XDG_RUNTIME_DIR"), variable("XDG_CACHE_HOME"), variable("HOME")};
}

// A launch that runs beside another instance says so: two main windows never appear silently.
void say_why_alone(std::string_view identifier, const std::string& why) {
    std::fprintf(stderr, "%.*s: cannot keep to one instance (%s); this one runs on its own\n",
                 int(identifier.size()), identifier.data(), why.c_str());
}

}  // namespace

InstanceClaim claim_this_instance(std::string_view identifier, HandoffSink sink,
                                  EventLoopPost post) {
    uid_t uid = geteuid();
    // Read once: the checks run on another thread, where reading the environment is not safe.
    auto env = this_environment();
    auto paths = locate_instance(identifier, env, uid);
    if (!paths) {
        say_why_alone(identifier, paths.error().message);
        // A default claim has role First and no hold, so the launch runs without receiving
        // hand-offs.
        return InstanceClaim{};
    }
    // The locator carries its own copies of the identifier and environment, so the receiving
    // thread can work out the paths again without reading the environment.
    auto locate = [id = std::string(identifier), env, uid] {
        return locate_instance(id, env, uid);
    };
    auto claim = claim_instance_posix(*paths, uid, current_launch_message(), std::move(sink),
                                      std::move(post), std::move(locate));
    if (!claim) {
        say_why_alone(identifier, claim.error().message);
        return InstanceClaim{};
    }
    if (claim->role == InstanceRole::Independent) {
        say_why_alone(identifier, "the instance holding " + paths->lock_file + " does not answer");
    }
    return std::move(*claim);
}
