/*
 * Opens a URL with xdg-open: find_on_path walks the PATH entries in order and returns the first
 * executable match, then posix_spawn starts it with the URL as its only argument and the current
 * environment. A detached thread reaps the child so that the caller returns at once. A missing
 * program or a failed spawn comes back as an error.
 */
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "external_opener.h"

extern char** environ;

namespace {

Result<std::string> find_on_path(std::string_view program) {
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "";
    while (!dirs.empty()) {
        auto end = dirs.find(':');
        auto dir = dirs.substr(0, end);
        dirs = end == std::string_view::npos ? "" : dirs.substr(end + 1);
        // An empty PATH entry, as in "a::b", is skipped rather than taken as the current
        // directory.
        if (dir.empty()) continue;
        auto candidate = std::string(dir) + "/" + std::string(program);
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return fail(std::string(program) + " not found on PATH");
}

}  // namespace

Result<> open_externally(std::string_view url) {
    auto program = find_on_path("xdg-open");
    if (!program) return std::unexpected(program.error());
    std::string arg(url);
    char* argv[] = {program->data(), arg.data(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawn(&pid, program->c_str(), nullptr, nullptr, argv, environ);
    if (rc != 0) return fail(std::string("cannot start xdg-open: ") + std::strerror(rc));
    // Reaped on a thread of its own so that the caller never waits for the browser.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return {};
}
