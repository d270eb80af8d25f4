// The test build's record of the navigations the shell hands to the runtime. The engine drops a
// navigation that a later one replaces before its request leaves, so neither the server nor the
// page loads can show that every routed link arrived; this record can. The program is linked
// with --wrap for navigate_window: each call goes through here, and when CORVEL_E2E_NAVIGATIONS
// names a file, one line "label address" is appended to it once the runtime has taken the call.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "app.h"

Result<> real_navigate_window(const WindowRef& window, const Url& url) __asm__(
    "__real__Z15navigate_windowRK9WindowRefRK3Url");
Result<> recorded_navigate_window(const WindowRef& window, const Url& url) __asm__(
    "__wrap__Z15navigate_windowRK9WindowRefRK3Url");

namespace {

// One write per line on a file opened for appending: lines from several threads never mix.
void append_line(const char* path, const std::string& line) {
    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    (void)!write(fd, line.data(), line.size());
    close(fd);
}

}  // namespace

Result<> recorded_navigate_window(const WindowRef& window, const Url& url) {
    auto taken = real_navigate_window(window, url);
    const char* path = std::getenv("CORVEL_E2E_NAVIGATIONS");
    if (taken && path) append_line(path, window.label + " " + url_href(url) + "\n");
    return taken;
}
