#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "file_replace.h"

namespace {

// mkstemp's six letters and digits after the target's own hidden name.
constexpr std::string_view TEMP_SUFFIX = "XXXXXX";

bool is_temp_of(std::string_view name, std::string_view target_name) {
    std::string prefix = "." + std::string(target_name) + ".";
    if (name.size() != prefix.size() + TEMP_SUFFIX.size() || !name.starts_with(prefix)) {
        return false;
    }
    for (char c : name.substr(prefix.size())) {
        bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum) return false;
    }
    return true;
}

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A writer holds the lock on its new file until it has renamed it; a killed writer's lock went
// with it. Only a regular file of ours, unlocked and still under that name, is removed.
void remove_if_abandoned(int dir_fd, const char* name) {
    int fd = openat(dir_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat opened {};
    struct stat named {};
    if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == geteuid() &&
        flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        fstatat(dir_fd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && same_file(opened, named)) {
        unlinkat(dir_fd, name, 0);
    }
    close(fd);
}

// New files that killed writers left beside the target would otherwise pile up.
void remove_abandoned_temps(const std::filesystem::path& target) {
    DIR* dir = opendir(target.parent_path().c_str());
    if (!dir) return;
    auto target_name = target.filename().string();
    while (dirent* entry = readdir(dir)) {
        if (is_temp_of(entry->d_name, target_name)) remove_if_abandoned(dirfd(dir), entry->d_name);
    }
    closedir(dir);
}

// Without lock support nobody can tell an abandoned file from ours, so none is removed; a lock
// held elsewhere, or our name gone, means another writer took the file for abandoned.
Result<> claim(int fd, const std::string& temp) {
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        return std::unexpected(errno_error("flock " + temp));
    }
    struct stat opened {};
    struct stat named {};
    if (fstat(fd, &opened) != 0 || lstat(temp.c_str(), &named) != 0 || !same_file(opened, named)) {
        return fail(temp + " was removed before it was written");
    }
    return {};
}

Result<> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::unexpected(errno_error("write"));
        bytes.remove_prefix(std::size_t(n));
    }
    return {};
}

// The rename itself reaches the disk only with the folder.
void sync_folder(const std::filesystem::path& folder) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

Result<> replace_file(const std::filesystem::path& target, std::string_view text) {
    auto folder = target.parent_path();
    std::string temp = folder / ("." + target.filename().string() + "." + std::string(TEMP_SUFFIX));
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return std::unexpected(errno_error("mkstemp " + temp));
    Result<> done = claim(fd, temp);
    if (done) done = write_all(fd, text);
    if (done && (fchmod(fd, 0644) != 0 || fsync(fd) != 0)) {
        done = std::unexpected(errno_error(temp));
    }
    // The lock is held until the new file has its final name; fsync has reported any write
    // error, so closing afterwards has nothing left to report.
    if (done && rename(temp.c_str(), target.c_str()) != 0) {
        done = std::unexpected(errno_error("rename " + target.string()));
    }
    if (!done) unlink(temp.c_str());
    close(fd);
    if (!done) return done;
    sync_folder(folder);
    remove_abandoned_temps(target);
    return {};
}
