#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "file_replace.h"

namespace {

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
    std::string temp = folder / ("." + target.filename().string() + ".XXXXXX");
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return std::unexpected(errno_error("mkstemp " + temp));
    Result<> done = write_all(fd, text);
    if (done && (fchmod(fd, 0644) != 0 || fsync(fd) != 0)) {
        done = std::unexpected(errno_error(temp));
    }
    if (close(fd) != 0 && done) done = std::unexpected(errno_error("close " + temp));
    if (done && rename(temp.c_str(), target.c_str()) != 0) {
        done = std::unexpected(errno_error("rename " + target.string()));
    }
    if (!done) {
        unlink(temp.c_str());
        return done;
    }
    sync_folder(folder);
    return {};
}
