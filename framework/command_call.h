// One call of a facility command as the web process sends it to the UI process: a JSON object
// with exactly the members "command" (the command key), "args" (an object), "id" (the page's
// call number) and "address" (the address of the document that made the call, stamped by the
// web process, never by the page).
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "error.h"

inline constexpr std::size_t MAX_CALL_BYTES = 16 * 1024 * 1024;
inline constexpr std::size_t MAX_COMMAND_KEY_BYTES = 64;
inline constexpr std::size_t MAX_ADDRESS_BYTES = 64 * 1024;
inline constexpr int MAX_ARGS_DEPTH = 32;

struct CommandCall {
    std::string command;
    nlohmann::json args;  // always an object
    std::uint64_t id = 0;
    std::string address;
};

// Fails, with a message that says what is wrong, on text that is not such an object: oversize,
// not JSON, nested deeper than MAX_ARGS_DEPTH, a member missing, repeated, unknown or of the
// wrong type, a command key that is not lower-case letters, digits, "." and "-". Never throws.
Result<CommandCall> decode_command_call(std::string_view text);

// The message text for a call whose arguments are JSON text already, one value as a JSON
// serialiser wrote it (the engine's, in the web process). That text is spliced in as it stands;
// the command and the address are escaped here, so no text of theirs can add a member.
std::string encode_command_call(std::string_view command, std::string_view args_json,
                                std::uint64_t id, std::string_view address);

// The message text for a call; decode_command_call reads it back unchanged.
std::string encode_command_call(const CommandCall& call);
