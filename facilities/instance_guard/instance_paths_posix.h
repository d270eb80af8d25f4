// Where a running instance keeps its lock file and hand-off socket on Linux: a folder of the
// user's that nobody else can enter, named after the application identifier.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "error.h"

struct InstancePaths {
    std::string folder;       // <runtime dir>/<identifier>, or /tmp/<identifier>-<uid>
    std::string lock_file;    // folder/<identifier>-sim.lock, flock'ed by the running instance
    std::string socket_file;  // folder/<identifier>-siw.sock, where it receives hand-offs
};

// The paths for the identifier. runtime_dir is $XDG_RUNTIME_DIR; when it is unset, empty or
// relative the folder goes under /tmp with the uid in its name. Fails for an identifier that
// cannot be a file name or a socket path that does not fit a sockaddr_un.
Result<InstancePaths> instance_paths(std::string_view identifier,
                                     std::optional<std::string_view> runtime_dir, uid_t uid);

// Creates the folder with mode 0700 when it is missing, then refuses it unless it is a real
// directory (not a link) owned by uid that gives group and others no access.
Result<> prepare_instance_folder(const InstancePaths& paths, uid_t uid);
