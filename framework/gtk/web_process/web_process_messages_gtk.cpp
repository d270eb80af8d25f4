/*
 * Sorts a message from a web process by its name into one of the extension's messages and checks
 * its parameter against the protocol's type. A known name with the wrong payload becomes
 * MalformedMessage; an unknown name gives none.
 */
#include "web_process_messages_gtk.h"

#include "web_process_protocol.h"

namespace {

// The message's string parameter when it has the given type, else null.
const char* string_parameter(WebKitUserMessage* message, const char* type) {
    GVariant* parameters = webkit_user_message_get_parameters(message);
    if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(type))) return nullptr;
    // Borrowed from the message's parameters, not copied.
    return g_variant_get_string(parameters, nullptr);
}

}  // namespace

std::optional<WebProcessMessage> read_web_process_message(WebKitUserMessage* message) {
    const char* name = webkit_user_message_get_name(message);
    if (g_strcmp0(name, REFUSED_NAVIGATION_MESSAGE) == 0) {
        const char* uri = string_parameter(message, REFUSED_NAVIGATION_TYPE);
        if (!uri) return MalformedMessage{};
        return RefusedNavigation{uri};
    }
    if (g_strcmp0(name, COMMAND_CALL_MESSAGE) == 0) {
        const char* call = string_parameter(message, COMMAND_CALL_TYPE);
        if (!call) return MalformedMessage{};
        return CommandCall{call};
    }
    return std::nullopt;
}
