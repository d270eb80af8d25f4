// The UI process's side of the page-to-native channel on GTK
// (web_process/extension/command_channel.h is the page's): calls from a window's page are answered,
// and events go to listening pages.
#pragma once

#include "command_dispatch.h"
#include "gtk_runtime.h"

// Event-loop thread, once per window with its other signals. Notes each page that commits in
// the web view as the one whose calls may run, and drops what the previous page held.
void connect_command_channel(WindowState& state);

// Event-loop thread: a call made by the page of the window, answered through the message's reply.
// The window label is the window's that received the message.
void answer_page_call(WindowState& state, WebKitUserMessage* message, const char* call);

// Once, when the application is built: events emitted by native code or by pages reach the
// pages that listen for them, through their web processes.
void serve_page_events(const AppRef& app);

// The commands this runtime runs; a granted command missing here is not supported.
const CommandTable& gtk_commands();
