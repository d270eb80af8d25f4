// The event group (and the app group's listener commands): pages listen to and emit events
// between themselves and native code. A page never emits a facility's event, whose name holds
// "://" (the opened-links event among them).
#pragma once

#include "command_dispatch.h"

inline constexpr std::size_t MAX_EVENT_NAME_BYTES = 128;

void add_event_commands(CommandTable& commands);
