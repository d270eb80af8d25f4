/*
 * Turns a call message's text into a CommandCall, and refuses anything but an object with exactly
 * the four members of the expected types. decode_command_call checks the size first. It then
 * parses once, with a callback that both caps nesting and records the top-level member names,
 * because the parsed object alone cannot show that a name was given twice. check_members then
 * checks the shape. The command key and the address length are checked only after the values are
 * copied out.
 */
#include "command_call.h"

#include <algorithm>
#include <array>

namespace {

using json = nlohmann::json;

// MEMBERS serves both as the allow-list of names and as the list of required ones, so a call has
// these four members and no others.
constexpr std::array MEMBERS = {"command", "args", "id", "address"};
// Page call numbers are JavaScript numbers: integers above this lose precision there.
constexpr std::uint64_t MAX_CALL_ID = (std::uint64_t{1} << 53) - 1;

// Parses without exceptions; notes nesting beyond the limit and top-level names given twice.
struct ParseNotes {
    bool too_deep = false;
    bool repeated = false;
    std::vector<std::string> top_names;
};

json parse_noting(std::string_view text, ParseNotes& notes) {
    // The depth is the container nesting where the event happens. The call object itself starts at
    // 0 and its member names come at 1, so the members of args are at 2 and only the call's own
    // names are recorded. Once too_deep is set, every later event returns false, so the parser
    // keeps refusing values.
    auto note = [&notes](int depth, json::parse_event_t event, json& parsed) {
        if ((event == json::parse_event_t::object_start ||
             event == json::parse_event_t::array_start) &&
            depth > MAX_ARGS_DEPTH) {
            notes.too_deep = true;
        }
        if (event == json::parse_event_t::key && depth == 1 && parsed.is_string()) {
            auto name = parsed.get<std::string>();
            notes.repeated = notes.repeated || std::ranges::count(notes.top_names, name) > 0;
            notes.top_names.push_back(std::move(name));
        }
        return !notes.too_deep;
    };
    // With exceptions off, text that does not parse comes back as a discarded value instead of
    // throwing.
    return json::parse(text, note, false);
}

bool valid_command_key(std::string_view key) {
    return !key.empty() && key.size() <= MAX_COMMAND_KEY_BYTES &&
           std::ranges::all_of(key, [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
           });
}

Result<> check_members(const json& value) {
    if (!value.is_object()) return fail("bad call: not a JSON object");
    for (const auto& [name, member] : value.items()) {
        if (std::ranges::find(MEMBERS, name) == MEMBERS.end()) {
            return fail("bad call: unknown member \"" + name + "\"");
        }
    }
    for (const auto* name : MEMBERS) {
        if (!value.contains(name)) return fail(std::string("bad call: missing \"") + name + "\"");
    }
    if (!value["command"].is_string()) return fail("bad call: \"command\" is not a string");
    if (!value["args"].is_object()) return fail("bad call: \"args\" is not an object");
    // is_number_unsigned holds only for a non-negative integer literal, so -1 and 1.0 are refused;
    // the cap is 2^53 - 1, that is 9007199254740991.
    if (!value["id"].is_number_unsigned() || value["id"].get<std::uint64_t>() > MAX_CALL_ID) {
        return fail("bad call: \"id\" is not a call number");
    }
    if (!value["address"].is_string()) return fail("bad call: \"address\" is not a string");
    return {};
}

}  // namespace

Result<CommandCall> decode_command_call(std::string_view text) {
    if (text.size() > MAX_CALL_BYTES) return fail("bad call: larger than 16 MiB");
    ParseNotes notes;
    json value = parse_noting(text, notes);
    // This is checked before anything else about the parsed value, because the callback refused
    // values once the limit was passed.
    if (notes.too_deep) return fail("bad call: nested too deeply");
    if (value.is_discarded()) return fail("bad call: not JSON");
    if (notes.repeated) return fail("bad call: a member is given twice");
    if (auto checked = check_members(value); !checked) return std::unexpected(checked.error());
    CommandCall call{
        .command = value["command"].get<std::string>(),
        .args = std::move(value["args"]),
        .id = value["id"].get<std::uint64_t>(),
        .address = value["address"].get<std::string>(),
    };
    if (!valid_command_key(call.command)) return fail("bad call: malformed command key");
    if (call.address.size() > MAX_ADDRESS_BYTES) return fail("bad call: address too long");
    return call;
}
