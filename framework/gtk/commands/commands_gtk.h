// The commands that need the toolkit: queries of the calling window and web view, the display's
// monitors, and images decoded with gdk-pixbuf. They run on the event-loop thread, where the
// channel answers calls. Positions and sizes are physical pixels.
#pragma once

#include "command_dispatch.h"
#include "native_window_gtk.h"

void add_window_commands(CommandTable& commands);
void add_webview_commands(CommandTable& commands);
void add_image_commands(CommandTable& commands);
// On only in builds that enable developer tools (debug builds, or CORVEL_DEVTOOLS).
void add_devtools_command(CommandTable& commands);

// The calling window's state, or an error when it has closed meanwhile.
Result<NativeWindow*> calling_window(const CommandRequest& request);

// A command that reads the calling window.
CommandHandler on_calling_window(std::function<Result<nlohmann::json>(NativeWindow&)> read);
