/*
 * Registers the running program as the current user's handler of a URL scheme on Linux.
 * register_scheme_for_user reads the program's path from /proc/self/exe and resolves the data and
 * configuration folders. write_scheme_handler then writes the desktop entry, and only after that
 * succeeds does it update mimeapps.list. Both files go through write_atomically, which writes the
 * new text to a hidden file beside the target and renames it over the target, so a reader sees
 * either the old file or the new one.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "desktop_entry.h"
#include "scheme_handler_posix.h"

namespace fs = std::filesystem;

namespace {

// An unset, empty or relative value counts as absent, so such a variable falls back to the
// HOME-based default.
std::optional<fs::path> absolute_env(const char* name) {
    const char* value = std::getenv(name);
    if (!value || value[0] != '/') return std::nullopt;
    return fs::path(value);
}

// Example: XDG_DATA_HOME unset and HOME=/home/u give /home/u/.local/share. HOME is read only when
// the variable itself is unusable.
Result<fs::path> xdg_dir(const char* name, const char* under_home) {
    if (auto dir = absolute_env(name)) return *dir;
    auto home = absolute_env("HOME");
    if (!home) return fail(std::string("neither ") + name + " nor HOME is set");
    return *home / under_home;
}

Result<std::string> program_path() {
    std::vector<char> buffer(4096);
    // readlink adds no terminating NUL; n is the length of the text it placed.
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return std::unexpected(errno_error("readlink /proc/self/exe"));
    // A result that fills the whole buffer may have been cut short, so it is refused rather than
    // used.
    if (static_cast<std::size_t>(n) == buffer.size()) return fail("program path too long");
    return std::string(buffer.data(), static_cast<std::size_t>(n));
}

Result<> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = write(fd, bytes.data(), bytes.size());
        // A write interrupted by a signal is retried, and a short write continues from where it
        // stopped.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::unexpected(errno_error("write"));
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

Result<> write_atomically(const fs::path& target, std::string_view content, mode_t mode) {
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) return fail("cannot create " + target.parent_path().string() + ": " + ec.message());
    // The temporary file sits in the target's own folder so that rename stays within one file
    // system. mkostemp replaces the six X's in place.
    std::string temp = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX"));
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return std::unexpected(errno_error("mkstemp " + temp));
    Result<> done = write_all(fd, content);
    // mkostemp creates the file readable only by its owner, so the wanted mode is set before the
    // rename. fsync puts the contents on disk before the name points at them.
    if (done && (fchmod(fd, mode) != 0 || fsync(fd) != 0)) {
        done = std::unexpected(errno_error(temp));
    }
    // A close error is reported only when nothing failed earlier, so the first error is the one
    // returned.
    if (close(fd) != 0 && done) done = std::unexpected(errno_error("close " + temp));
    if (done && rename(temp.c_str(), target.c_str()) != 0) {
        done = std::unexpected(errno_error("rename " + target.string()));
    }
    // On any failure the target keeps its old contents and the temporary file is removed.
    if (!done) unlink(temp.c_str());
    return done;
}

// The file's contents and mode, or none when it does not exist.
Result<std::optional<std::pair<std::string, mode_t>>> read_existing(const fs::path& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return std::nullopt;
        return std::unexpected(errno_error("stat " + path.string()));
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) return fail("cannot read " + path.string());
    std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // Only the permission bits are kept, so the rewritten file gets the same mode as before.
    return std::pair{std::move(text), st.st_mode & 07777};
}

Result<> update_mimeapps(const fs::path& link, std::string_view mime_type,
                         std::string_view desktop_id) {
    fs::path path = link;
    struct stat st {};
    // When mimeapps.list is a symbolic link, the link's target is rewritten. Renaming onto the
    // link path would replace the link itself with a regular file.
    if (lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        std::error_code ec;
        path = fs::weakly_canonical(link, ec);
        if (ec) return fail("cannot resolve " + link.string() + ": " + ec.message());
    }
    auto existing = read_existing(path);
    if (!existing) return std::unexpected(existing.error());
    std::string text = *existing ? (*existing)->first : std::string();
    // A missing file is created from an empty text with mode 0644.
    mode_t mode = *existing ? (*existing)->second : 0644;
    return write_atomically(path, set_default_application(text, mime_type, desktop_id), mode);
}

}  // namespace

Result<UserDataDirs> user_data_dirs() {
    auto data = xdg_dir("XDG_DATA_HOME", ".local/share");
    if (!data) return std::unexpected(data.error());
    auto config = xdg_dir("XDG_CONFIG_HOME", ".config");
    if (!config) return std::unexpected(config.error());
    return UserDataDirs{*data / "applications", *config / "mimeapps.list"};
}

Result<> write_scheme_handler(const UserDataDirs& dirs, const SchemeOwner& owner,
                              std::string_view scheme, std::string_view program) {
    auto id = desktop_file_id(owner.identifier, scheme);
    if (!id) return std::unexpected(id.error());
    auto entry = desktop_entry_text(owner, scheme, program);
    // The desktop entry is written first; if that fails, mimeapps.list is left untouched.
    if (auto written = write_atomically(dirs.applications / *id, entry, 0644); !written) {
        return written;
    }
    // The scheme's MIME type is x-scheme-handler/<scheme>, e.g. x-scheme-handler/myapp for the
    // scheme myapp.
    return update_mimeapps(dirs.mimeapps, "x-scheme-handler/" + std::string(scheme), *id);
}

Result<> register_scheme_for_user(const SchemeOwner& owner, std::string_view scheme) {
    auto program = program_path();
    if (!program) return std::unexpected(program.error());
    auto dirs = user_data_dirs();
    if (!dirs) return std::unexpected(dirs.error());
    return write_scheme_handler(*dirs, owner, scheme, *program);
}
