// The UI's side of the messages a window's web process sends (web_process/extension/
// view_messages.h): which one a message is, with its payload checked against its type.
#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <variant>

// A top-frame request the extension stopped, with its address.
struct RefusedNavigation {
    const char* uri;
};
// A page's command call, as its JSON text.
struct CommandCall {
    const char* call;
};
// One of the extension's messages whose payload is not of the message's type.
struct MalformedMessage {};

using WebProcessMessage = std::variant<RefusedNavigation, CommandCall, MalformedMessage>;

// Event-loop thread, from the view's "user-message-received". None when the message is not one
// of the extension's. The strings belong to the message.
std::optional<WebProcessMessage> read_web_process_message(WebKitUserMessage* message);
