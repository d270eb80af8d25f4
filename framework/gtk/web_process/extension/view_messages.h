// The web process's side of the messages to the UI process: the one place that builds and sends
// them, so that the page's halves of the runtime share one way of speaking to their views.
#pragma once

#include <webkit2/webkit-web-extension.h>

// Web-process main thread. Sends a message that expects no reply to the UI process's web view
// of the page. Takes the parameters when they are floating (a fresh GVariant).
void send_to_view(WebKitWebPage* page, const char* name, GVariant* parameters);
