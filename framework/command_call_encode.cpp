/*
 * Builds the call message text by hand, so that arguments already serialised can be spliced in
 * without being parsed again. The command and the address go through the JSON serialiser, which
 * quotes and escapes them. The replace handler substitutes invalid UTF-8 instead of throwing.
 */
#include <nlohmann/json.hpp>
#include <string>

#include "command_call.h"

// Kept apart from the decoder, so that the web-process extension links the encoder alone.
namespace {

using json = nlohmann::json;

std::string json_text(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

std::string encode_command_call(std::string_view command, std::string_view args_json,
                                std::uint64_t id, std::string_view address) {
    std::string text = "{\"command\":" + json_text(command) + ",\"args\":";
    text += args_json;
    text += ",\"id\":" + std::to_string(id) + ",\"address\":" + json_text(address) + "}";
    return text;
}

std::string encode_command_call(const CommandCall& call) {
    return encode_command_call(call.command, json_text(call.args), call.id, call.address);
}
