/*
 * Answers one call message in order: decode it, refuse it unless it comes from the committed page
 * and passes the access check, find its handler, run it, and wrap the outcome in a reply. Decode
 * errors, refusals, missing handlers and std::exception from handlers all become replies rather
 * than escaping as exceptions. The reply echoes the call's id, or null when the message did not
 * decode.
 */
#include "command_dispatch.h"

#include "app_context.h"
#include "command_access.h"
#include "command_call.h"

namespace {

using json = nlohmann::json;

CommandObserver& observer() {
    // A single observer for the process: observe_commands_for_testing sets it, and run_call reads
    // it before each command runs.
    static CommandObserver observer;
    return observer;
}

Error refused(std::string_view command) {
    return Error{"command " + std::string(command) + " is not allowed here", ErrorKind::Refused};
}

// A document replaced since it made the call must not have it run, whatever it was granted.
bool from_committed_page(const CommandCall& call, const CallReceiver& receiver) {
    // If either address yields no origin, the call is refused; otherwise the two origins must be
    // equal.
    auto stamped = origin_of_address(call.address);
    auto committed = origin_of_address(receiver.committed_address);
    return stamped && committed && *stamped == *committed;
}

Result<json> run_call(const AppRef& app, const CommandTable& commands, const CallReceiver& receiver,
                      const CommandCall& call) {
    // Because of this order, a command that is not granted answers "refused" even when no handler
    // exists; only granted commands can get the "not-in-this-runtime" reply.
    if (!from_committed_page(call, receiver)) return std::unexpected(refused(call.command));
    // The origin comes from the stamped address, which the previous check has tied to the
    // committed page's origin.
    Invoker invoker{receiver.window, receiver.webview, page_origin_of(call.address)};
    if (check_command_access(app_context(app).permissions, call.command, invoker) != Access::Run) {
        return std::unexpected(refused(call.command));
    }
    auto handler = commands.find(call.command);
    if (handler == commands.end()) {
        return std::unexpected(
            Error{"command " + call.command + " is not supported by this runtime",
                  ErrorKind::NotInThisRuntime});
    }
    // The observer is told only of calls that passed both checks and found a handler.
    if (observer()) observer()(call.command, receiver, call.address);
    try {
        return handler->second(CommandRequest{app, receiver, call.address, call.args});
    } catch (const std::exception& error) {
        return fail("command " + call.command + " failed: " + error.what());
    }
}

const char* kind_name(ErrorKind kind) {
    switch (kind) {
        case ErrorKind::BadArguments:
            return "bad-arguments";
        case ErrorKind::Refused:
            return "refused";
        case ErrorKind::NotOnThisPlatform:
            return "not-on-this-platform";
        case ErrorKind::NotInThisRuntime:
            return "not-in-this-runtime";
        case ErrorKind::Failed:
            // Failed, and any value not listed above, falls through to "failed".
            break;
    }
    return "failed";
}

// The result is moved into the reply: an image's pixels are tens of megabytes.
std::string reply_text(const json& id, Result<json> outcome) {
    // Example: a handler that returns 42 for call 7 gives {"id":7,"ok":true,"result":42}.
    json reply = outcome ? json{{"id", id}, {"ok", true}, {"result", std::move(*outcome)}}
                         : json{{"id", id},
                                {"ok", false},
                                {"error", outcome.error().message},
                                {"kind", kind_name(outcome.error().kind)}};
    return reply.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

void observe_commands_for_testing(CommandObserver told) {
    observer() = std::move(told);
}

std::string answer_command_call(const AppRef& app, const CommandTable& commands,
                                const CallReceiver& receiver, std::string_view message) {
    auto call = decode_command_call(message);
    if (!call) {
        // A message that did not decode has no id that can be relied on, so the reply carries null
        // and reports the decoder's message as bad-arguments.
        return reply_text(nullptr,
                          std::unexpected(Error{call.error().message, ErrorKind::BadArguments}));
    }
    return reply_text(call->id, run_call(app, commands, receiver, *call));
}
