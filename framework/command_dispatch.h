// The UI process's side of the page-to-native channel: a call's message goes in, the reply for
// the page's promise comes out. Runs on the event-loop thread.
#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "app.h"
#include "error.h"

// The web view a call came through, as the UI process knows it; never from the message.
struct CallReceiver {
    std::string_view window;
    std::string_view webview;
    // The address of the page last committed in that web view; empty before the first.
    std::string_view committed_address;
};

struct CommandRequest {
    const AppRef& app;
    const CallReceiver& receiver;
    std::string_view address;    // stamped on the call: the document that made it
    const nlohmann::json& args;  // an object
};

using CommandHandler = std::function<Result<nlohmann::json>(const CommandRequest&)>;
using CommandTable = std::map<std::string, CommandHandler, std::less<>>;

// Decodes the call, refuses it unless its stamped address is of the committed page's origin and
// the access check lets it run, then runs its handler. The reply is JSON text: {"id", "ok": true,
// "result"} or {"id", "ok": false, "error", "kind"}, with a null id when the message did not
// decode. The kind is one of "refused", "bad-arguments", "not-on-this-platform",
// "not-in-this-runtime" (a granted command with no handler) and "failed". Never throws.
std::string answer_command_call(const AppRef& app, const CommandTable& commands,
                                const CallReceiver& receiver, std::string_view message);

// Test builds only: told of every call just before its command runs, on the event-loop thread.
using CommandObserver = std::function<void(std::string_view command, const CallReceiver& receiver,
                                           std::string_view address)>;
void observe_commands_for_testing(CommandObserver observer);
