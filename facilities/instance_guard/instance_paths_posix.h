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

// What decides where this user's launches meet.
struct InstanceEnvironment {
    std::optional<std::string> runtime_dir;  // $XDG_RUNTIME_DIR
    std::optional<std::string> cache_home;   // $XDG_CACHE_HOME
    std::optional<std::string> home;         // $HOME
};

// Where every launch of this user looks, so that they all find the same instance:
// <runtime dir>/<identifier> while the runtime folder is usable (an existing directory of uid's
// that gives group and others no access, as the XDG base directory rules ask), otherwise, as
// GLib does, under the cache folder: <cache>/<identifier>-instance, with <cache> from
// $XDG_CACHE_HOME or $HOME/.cache; /tmp/<identifier>-<uid> when neither is absolute or the
// socket path would not fit.
Result<InstancePaths> locate_instance(std::string_view identifier, const InstanceEnvironment& env,
                                      uid_t uid);

// Creates the folder with mode 0700 when it is missing (and its parent, when that is missing),
// then refuses it unless it is a real directory (not a link) owned by uid that gives group and
// others no access.
Result<> prepare_instance_folder(const InstancePaths& paths, uid_t uid);
