// The web process's messages to the UI process that expect no reply. A command call, which waits
// for its reply, is sent by the command channel (command_channel.cpp) itself.
#pragma once

#include <webkit2/webkit-web-extension.h>

// Web-process main thread. Sends a message that expects no reply to the UI process's web view
// of the page. Takes the parameters when they are floating (a fresh GVariant).
void send_to_view(WebKitWebPage* page, const char* name, GVariant* parameters);
