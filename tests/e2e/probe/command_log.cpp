// Linked into the commands probe program only: every command that runs is written to standard
// error with the address stamped on the call and the page committed in its web view as it runs,
// so a test can count what reached the native side and under which page.
#include <cstdio>
#include <string>

#include "command_dispatch.h"

namespace {

const bool logging = [] {
    observe_commands_for_testing([](std::string_view command, const CallReceiver& receiver,
                                    std::string_view address) {
        std::fprintf(stderr, "command ran: %s in %s from %s on %s\n", std::string(command).c_str(),
                     std::string(receiver.window).c_str(), std::string(address).c_str(),
                     std::string(receiver.committed_address).c_str());
    });
    return true;
}();

}  // namespace
