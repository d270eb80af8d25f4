// The UI process's side of the page-to-native channel on GTK
// (web_process/extension/command_channel.h is the page's): calls from a window's page are answered,
// and events go to listening pages.
#pragma once

#include "command_dispatch.h"
#include "native_window_gtk.h"

// What the channel keeps of one window: the address of the page last committed in its web view,
// the one whose calls may run.
struct PageChannel {
    std::string committed_address;
};

// Event-loop thread, from the web view's "load-changed" when a load commits: notes the page as
// the one whose calls may run, and drops what the previous page held.
void note_committed_page(const NativeWindow& window, PageChannel& channel);

// Event-loop thread: a call made by the page of the window, answered through the message's reply.
// The window label is the window's that received the message.
void answer_page_call(const NativeWindow& window, const PageChannel& channel,
                      WebKitUserMessage* message, const char* call);

// Once, when the application is built: events emitted by native code or by pages reach the
// pages that listen for them, through their web processes.
void serve_page_events(const AppRef& app);

// The commands this runtime runs; a granted command missing here is not supported.
const CommandTable& gtk_commands();
