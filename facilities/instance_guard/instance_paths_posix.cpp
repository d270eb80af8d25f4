/*
 * Chooses and checks the folder where a user's launches meet. It takes the runtime directory when
 * that is a private directory of the user's, else a cache folder from XDG_CACHE_HOME or HOME, else
 * a uid-named folder under /tmp. paths_in names the lock and socket files and rejects identifiers
 * that are not plain file names or give socket paths too long for sockaddr_un.
 * prepare_instance_folder creates the folder and accepts only a private directory owned by the
 * user.
 */
#include "instance_paths_posix.h"

#include <sys/stat.h>
#include <sys/un.h>

#include <cerrno>

namespace {

Result<InstancePaths> paths_in(std::string_view identifier, std::string folder) {
    if (identifier.empty() || identifier == "." || identifier == ".." ||
        identifier.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
        return fail("identifier cannot name a file: " + std::string(identifier));
    }
    std::string id(identifier);
    InstancePaths paths;
    paths.folder = std::move(folder);
    paths.lock_file = paths.folder + "/" + id + "-sim.lock";
    paths.socket_file = paths.folder + "/" + id + "-siw.sock";
    // sun_path must also hold the closing NUL, hence the greater-or-equal test.
    if (paths.socket_file.size() >= sizeof(sockaddr_un::sun_path)) {
        return fail("instance socket path too long: " + paths.socket_file);
    }
    return paths;
}

bool absolute(const std::optional<std::string>& dir) {
    return dir && dir->starts_with('/');
}

bool usable_runtime_dir(const std::optional<std::string>& dir, uid_t uid) {
    struct stat st {};
    // Masking with 077 leaves any group or other permission bits; the folder is usable only when
    // none are set.
    return absolute(dir) && stat(dir->c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == uid && (st.st_mode & 077) == 0;
}

std::string tmp_folder(std::string_view identifier, uid_t uid) {
    return "/tmp/" + std::string(identifier) + "-" + std::to_string(uid);
}

}  // namespace

Result<InstancePaths> instance_paths(std::string_view identifier,
                                     std::optional<std::string_view> runtime_dir, uid_t uid) {
    if (runtime_dir && runtime_dir->starts_with('/')) {
        return paths_in(identifier, std::string(*runtime_dir) + "/" + std::string(identifier));
    }
    return paths_in(identifier, tmp_folder(identifier, uid));
}

Result<InstancePaths> locate_instance(std::string_view identifier, const InstanceEnvironment& env,
                                      uid_t uid) {
    if (usable_runtime_dir(env.runtime_dir, uid)) {
        return instance_paths(identifier, *env.runtime_dir, uid);
    }
    std::optional<std::string> cache = absolute(env.cache_home) ? env.cache_home
                                       : absolute(env.home) ? std::optional(*env.home + "/.cache")
                                                            : std::nullopt;
    if (cache) {
        // A cache path whose socket name is too long falls through to /tmp instead of failing.
        auto paths = paths_in(identifier, *cache + "/" + std::string(identifier) + "-instance");
        if (paths) return paths;
    }
    return paths_in(identifier, tmp_folder(identifier, uid));
}

Result<> prepare_instance_folder(const InstancePaths& paths, uid_t uid) {
    // For "/home/u/.cache/app-instance" the parent is "/home/u/.cache"; only that one level is
    // made, and its result is ignored because the checks below decide.
    auto parent = paths.folder.substr(0, paths.folder.rfind('/'));
    if (!parent.empty()) mkdir(parent.c_str(), 0700);  // a fresh home may have no cache folder
    if (mkdir(paths.folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return std::unexpected(errno_error("mkdir " + paths.folder));
    }
    struct stat st {};
    // lstat does not follow links, so a symbolic link in the folder's place fails the directory
    // check.
    if (lstat(paths.folder.c_str(), &st) != 0) {
        return std::unexpected(errno_error("lstat " + paths.folder));
    }
    if (!S_ISDIR(st.st_mode)) return fail(paths.folder + " is not a directory");
    if (st.st_uid != uid) return fail(paths.folder + " belongs to another user");
    if ((st.st_mode & 077) != 0) return fail(paths.folder + " is open to other users");
    return {};
}
