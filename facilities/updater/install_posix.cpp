/*
 * Replaces the running AppImage on Linux with a new package's bytes. install_package requires the
 * package to be recognised as an AppImage and the request to describe a running AppImage.
 * running_appimage derives the target from the request's environment map, not the process's.
 * replace_file writes the bytes to a temporary file in the same directory and renames it over the
 * target.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "install.h"

namespace {

std::optional<std::string> variable(const InstallRequest& request, const char* name) {
    auto it = request.environment.find(name);
    // An empty value counts as unset.
    if (it == request.environment.end() || it->second.empty()) return std::nullopt;
    return it->second;
}

// Both canonical: every component of `folder` starts `path`.
bool lies_inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    // Compares whole path components, not text. For the folder /tmp/.mount_A, the path
    // /tmp/.mount_A/usr/bin/app lies inside, but /tmp/.mount_AB/app does not. The folder itself
    // does not count either, because p would reach the end of path.
    auto [f, p] = std::ranges::mismatch(folder, path);
    return f == folder.end() && p != path.end();
}

// An AppImage sets APPDIR and APPIMAGE for everything it starts, so inherited ones alone would
// name another program's file. The running one executes from inside its own APPDIR mount.
std::optional<std::filesystem::path> running_appimage(const InstallRequest& request) {
    auto appdir = variable(request, "APPDIR");
    auto appimage = variable(request, "APPIMAGE");
    if (request.running_kind != PackageKind::AppImage || !appdir || !appimage) return std::nullopt;
    std::error_code ec;
    auto folder = std::filesystem::canonical(*appdir, ec);
    if (ec) return std::nullopt;
    auto program = std::filesystem::canonical(request.executable_path, ec);
    if (ec || !lies_inside(program, folder)) return std::nullopt;
    std::filesystem::path path(*appimage);
    // APPIMAGE must be absolute and name a regular file. canonical then resolves symlinks, so the
    // rename replaces the real file and not a link to it.
    if (!path.is_absolute() || !std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    auto target = std::filesystem::canonical(path, ec);
    if (ec) return std::nullopt;
    return target;
}

Result<void> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        // A write interrupted by a signal is retried. A short write leaves the rest in bytes for
        // the next round.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::unexpected(errno_error("cannot write the new AppImage"));
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

// Written beside the target, made executable and renamed over it, so the file is never partial.
Result<void> replace_file(const std::filesystem::path& target, std::string_view bytes) {
    // For /home/u/App.AppImage the template is /home/u/.App.AppImage.XXXXXX. mkstemp fills in the
    // Xs in place, which is why temp is a mutable string. Staying in the target's directory keeps
    // the rename within one file system.
    std::string temp =
        (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return std::unexpected(errno_error("cannot create a file beside " + target.string()));
    auto written = write_all(fd, bytes);
    // Mode and fsync are applied before the rename, so the file that takes the target's name is
    // already executable and flushed.
    if (written && (::fchmod(fd, 0755) != 0 || ::fsync(fd) != 0)) {
        written = std::unexpected(errno_error("cannot finish the new AppImage"));
    }
    // The descriptor is closed on every path. A close error is reported only when no earlier step
    // failed.
    if (::close(fd) != 0 && written)
        written = std::unexpected(errno_error("cannot close the new AppImage"));
    if (written && ::rename(temp.c_str(), target.c_str()) != 0) {
        written = std::unexpected(errno_error("cannot replace " + target.string()));
    }
    // On any failure the temporary file is removed and the target is left untouched.
    if (!written) ::unlink(temp.c_str());
    return written;
}

}  // namespace

Result<void> install_package(std::string_view package, const InstallRequest& request) {
    auto format = recognise_package(package);
    if (!format) return std::unexpected(format.error());
    auto target = running_appimage(request);
    if (*format != PackageFormat::AppImage || !target)
        return fail("this package kind cannot be installed on Linux");
    return replace_file(*target, package);
}
