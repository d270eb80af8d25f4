#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "install.h"

namespace {

// The running program is an AppImage when the packager said so and APPIMAGE names an existing
// file by an absolute path; an APPIMAGE inherited from another program alone is not enough.
Result<std::filesystem::path> running_appimage(const InstallRequest& request) {
    auto it = request.environment.find("APPIMAGE");
    if (request.running_kind != PackageKind::AppImage || it == request.environment.end()) {
        return fail("the running program is not an AppImage");
    }
    std::filesystem::path path(it->second);
    std::error_code ec;
    if (!path.is_absolute() || !std::filesystem::is_regular_file(path, ec)) {
        return fail("APPIMAGE does not name the running file: " + it->second);
    }
    auto target = std::filesystem::canonical(path, ec);
    if (ec) return fail("cannot resolve " + it->second + ": " + ec.message());
    return target;
}

Result<void> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::unexpected(errno_error("cannot write the new AppImage"));
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

// Written beside the target, made executable and renamed over it, so the file is never partial.
Result<void> replace_file(const std::filesystem::path& target, std::string_view bytes) {
    std::string temp =
        (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return std::unexpected(errno_error("cannot create a file beside " + target.string()));
    auto written = write_all(fd, bytes);
    if (written && (::fchmod(fd, 0755) != 0 || ::fsync(fd) != 0)) {
        written = std::unexpected(errno_error("cannot finish the new AppImage"));
    }
    if (::close(fd) != 0 && written)
        written = std::unexpected(errno_error("cannot close the new AppImage"));
    if (written && ::rename(temp.c_str(), target.c_str()) != 0) {
        written = std::unexpected(errno_error("cannot replace " + target.string()));
    }
    if (!written) ::unlink(temp.c_str());
    return written;
}

}  // namespace

Result<void> install_package(std::string_view package, const InstallRequest& request) {
    auto format = recognise_package(package);
    if (!format) return std::unexpected(format.error());
    if (*format != PackageFormat::AppImage)
        return fail("this package kind cannot be installed on Linux");
    auto target = running_appimage(request);
    if (!target)
        return fail("this package kind cannot be installed on Linux: " + target.error().message);
    return replace_file(*target, package);
}
