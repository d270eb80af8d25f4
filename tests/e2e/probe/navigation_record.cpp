// The test build's record of the navigations the shell hands to the runtime. The engine drops a
// navigation that a later one replaces before its request leaves, so neither the server nor the
// page loads can show that every routed link arrived; this record can. The program is linked
// with --wrap for change_window: each window change goes through here, and when
// CORVEL_E2E_NAVIGATIONS names a file, one line "label address" is appended to it for each
// navigation once the runtime has taken it.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <variant>

#include "app.h"

Result<> real_change_window(const WindowRef& window, WindowChange change) __asm__(
    "__real__Z13change_windowRK9WindowRef12WindowChange");
Result<> recorded_change_window(const WindowRef& window, WindowChange change) __asm__(
    "__wrap__Z13change_windowRK9WindowRef12WindowChange");

namespace {

// One write per line on a file opened for appending: lines from several threads never mix.
void append_line(const char* path, const std::string& line) {
    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    (void)!write(fd, line.data(), line.size());
    close(fd);
}

}  // namespace

Result<> recorded_change_window(const WindowRef& window, WindowChange change) {
    const auto* navigation = std::get_if<NavigateWindow>(&change.operation);
    std::string line = navigation ? window.label + " " + url_href(navigation->url) + "\n" : "";
    auto taken = real_change_window(window, std::move(change));
    const char* path = std::getenv("CORVEL_E2E_NAVIGATIONS");
    if (taken && path && navigation) append_line(path, line);
    return taken;
}
