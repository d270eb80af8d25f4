// Commands whose subject this platform does not have (mobile windows, the macOS application
// menus): they answer so, distinct from a command this runtime has not built.
#pragma once

#include "command_dispatch.h"

CommandHandler not_on_this_platform(std::string command);

// window.activity-name and window.scene-identifier.
void add_platform_answers(CommandTable& commands);
