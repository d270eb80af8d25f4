#include "instance_paths_posix.h"

#include <sys/stat.h>
#include <sys/un.h>

#include <cerrno>

Result<InstancePaths> instance_paths(std::string_view identifier,
                                     std::optional<std::string_view> runtime_dir, uid_t uid) {
    if (identifier.empty() || identifier == "." || identifier == ".." ||
        identifier.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
        return fail("identifier cannot name a file: " + std::string(identifier));
    }
    std::string id(identifier);
    InstancePaths paths;
    if (runtime_dir && runtime_dir->starts_with('/')) {
        paths.folder = std::string(*runtime_dir) + "/" + id;
    } else {
        paths.folder = "/tmp/" + id + "-" + std::to_string(uid);
    }
    paths.lock_file = paths.folder + "/" + id + "-sim.lock";
    paths.socket_file = paths.folder + "/" + id + "-siw.sock";
    if (paths.socket_file.size() >= sizeof(sockaddr_un::sun_path)) {
        return fail("instance socket path too long: " + paths.socket_file);
    }
    return paths;
}

Result<> prepare_instance_folder(const InstancePaths& paths, uid_t uid) {
    if (mkdir(paths.folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return std::unexpected(errno_error("mkdir " + paths.folder));
    }
    struct stat st {};
    if (lstat(paths.folder.c_str(), &st) != 0) {
        return std::unexpected(errno_error("lstat " + paths.folder));
    }
    if (!S_ISDIR(st.st_mode)) return fail(paths.folder + " is not a directory");
    if (st.st_uid != uid) return fail(paths.folder + " belongs to another user");
    if ((st.st_mode & 077) != 0) return fail(paths.folder + " is open to other users");
    return {};
}
