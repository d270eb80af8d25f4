// The UI's side of the messages a window's web process sends
// (web_process/extension/view_messages.h): each known message goes to its handler.
#pragma once

#include "gtk_runtime.h"

// Event-loop thread, from the view's "user-message-received". TRUE when the message was one of
// the extension's (and handled); FALSE leaves an unknown one to WebKit.
gboolean handle_web_process_message(WindowState& state, WebKitUserMessage* message);
