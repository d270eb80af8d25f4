/*
 * Handlers for the event group. A page can register a listener for its window and the calling
 * document's address, remove one by id, or emit an event with a payload to every listener or to
 * the listeners of one target window. Event names are checked against a character set that allows
 * ":" and "/", so facility events can be listened to. Emitting, however, refuses any name that
 * contains "://". A payload is serialised once, then refused when the copies for all matching
 * listeners would together exceed MAX_EMIT_FANOUT_BYTES.
 */
#include "event_commands.h"

#include <algorithm>

#include "command_args.h"
#include "page_bounds.h"
#include "page_holdings.h"

namespace {

using json = nlohmann::json;

bool valid_event_name(std::string_view name) {
    return !name.empty() && name.size() <= MAX_EVENT_NAME_BYTES &&
           std::ranges::all_of(name, [](char c) {
               // Only letters, digits, "-", "_", ".", "/" and ":" are allowed, from 1 to
               // MAX_EVENT_NAME_BYTES bytes.
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_' || c == '.' || c == '/' || c == ':';
           });
}

Result<std::string> event_arg(const json& args) {
    auto name = string_arg(args, "event");
    if (!name) return std::unexpected(name.error());
    if (!valid_event_name(*name)) return fail("argument \"event\" is not an event name");
    return name;
}

Result<std::string> emittable_event_arg(const json& args) {
    auto name = event_arg(args);
    // An error from event_arg passes through unchanged via the return below.
    if (name && name->find("://") != std::string::npos) {
        return fail("event \"" + *name + "\" belongs to a facility; pages cannot emit it");
    }
    return name;
}

std::string payload_text(const json& args) {
    auto found = args.find("payload");
    // A missing payload is sent as the JSON text null; invalid UTF-8 in strings is replaced rather
    // than thrown on.
    return found == args.end() ? "null"
                               : found->dump(-1, ' ', false, json::error_handler_t::replace);
}

Result<json> listen(const CommandRequest& request) {
    auto name = event_arg(request.args);
    if (!name) return std::unexpected(name.error());
    // The listener records the receiver's window and the document's stamped address, not anything
    // the page itself sent.
    auto id = add_page_listener(
        request.app,
        PageListener{*name, std::string(request.receiver.window), std::string(request.address)});
    if (!id) return std::unexpected(id.error());
    return json(*id);
}

Result<json> unlisten(const CommandRequest& request) {
    auto id = unsigned_arg(request.args, "id");
    if (!id) return std::unexpected(id.error());
    auto& holdings = page_holdings(request.app);
    std::lock_guard lock(holdings.mutex);
    auto found = holdings.listeners.find(*id);
    // An unknown id, or an id registered by another window, is ignored and still answers null, so
    // unlisten can be repeated.
    if (found != holdings.listeners.end() && found->second.window == request.receiver.window) {
        holdings.listeners.erase(found);
    }
    return json(nullptr);
}

// Each listening page gets its own copy of the payload, so the copies together are bounded.
Result<std::string> bounded_payload(const CommandRequest& request, std::string_view event,
                                    const std::string* only_window) {
    std::string payload = payload_text(request.args);
    // A null only_window counts every listener of the event; otherwise only the target window's
    // listeners are counted.
    std::size_t copies = count_page_listeners(request.app, event, only_window);
    // Dividing the limit avoids overflowing payload.size() * copies. Example: with a limit L and 4
    // listeners, a payload longer than L / 4 is refused. With no listeners, the payload is not
    // bounded here.
    if (copies > 0 && payload.size() > MAX_EMIT_FANOUT_BYTES / copies) {
        return fail_bad_argument("event \"" + std::string(event) + "\" would carry " +
                                 std::to_string(payload.size()) + " bytes to each of " +
                                 std::to_string(copies) + " listeners, more than " +
                                 std::to_string(MAX_EMIT_FANOUT_BYTES >> 20) + " MiB in all");
    }
    return payload;
}

Result<json> emit(const CommandRequest& request) {
    auto name = emittable_event_arg(request.args);
    if (!name) return std::unexpected(name.error());
    // nullptr means every page listening to the event is counted for the bound.
    auto payload = bounded_payload(request, *name, nullptr);
    if (!payload) return std::unexpected(payload.error());
    emit_event(request.app, *name, *payload);
    return json(nullptr);
}

Result<json> emit_to(const CommandRequest& request) {
    auto name = emittable_event_arg(request.args);
    if (!name) return std::unexpected(name.error());
    auto target = string_arg(request.args, "target");
    if (!target) return std::unexpected(target.error());
    // Passing the target means the bound counts only that window's listeners.
    auto payload = bounded_payload(request, *name, &*target);
    if (!payload) return std::unexpected(payload.error());
    send_to_page_listeners(request.app, *name, *payload, &*target);
    return json(nullptr);
}

}  // namespace

void add_event_commands(CommandTable& commands) {
    commands["event.listen"] = listen;
    commands["event.unlisten"] = unlisten;
    commands["event.emit"] = emit;
    commands["event.emit-to"] = emit_to;
    // The app group's listener commands reuse the event group's handlers.
    commands["app.register-listener"] = listen;
    commands["app.remove-listener"] = unlisten;
}
