/*
 * Registers handlers for commands this platform has no subject for; each fails with a
 * NotOnThisPlatform error that names the command.
 */
#include "platform_answers.h"

CommandHandler not_on_this_platform(std::string command) {
    return [command = std::move(command)](const CommandRequest&) -> Result<nlohmann::json> {
        return std::unexpected(Error{"command " + command + " is not supported on this platform",
                                     ErrorKind::NotOnThisPlatform});
    };
}

void add_platform_answers(CommandTable& commands) {
    for (const char* command : {"window.activity-name", "window.scene-identifier"}) {
        commands[command] = not_on_this_platform(command);
    }
}
