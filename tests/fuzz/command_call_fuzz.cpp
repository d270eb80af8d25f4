// Any bytes as a call message from the web process, against the decoder's contract read here on
// its own: the text is accepted exactly when it is a JSON object whose names are "command",
// "args", "id" and "address", once each; "command" a key of 1 to 64 of a-z, 0-9, "." and "-";
// "args" an object nested at most 32 deep; "id" an integer written without a sign, at most
// 2^53 - 1; "address" a string of at most 64 KiB. The call decoded must hold the document's
// values, and encode to text that decodes to the same call. The access check for it, from a
// window and web view drawn from the id, must agree with a plain reading of the permission table.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "command_access.h"
#include "command_call.h"
#include "local_origin.h"
#include "settings.h"
#include "url.h"

namespace {

using nlohmann::json;

[[noreturn]] void finding(const std::string& what) {
    std::fprintf(stderr, "command_call_fuzz: %s\n", what.c_str());
    std::abort();
}

// The deepest nesting of the document (the top-level object is 1) and its top-level names.
struct Shape final : nlohmann::json_sax<json> {
    int depth = 0;
    int deepest = 0;
    std::vector<std::string> names;

    bool open() {
        deepest = std::max(deepest, ++depth);
        return true;
    }
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return open(); }
    bool start_array(std::size_t) override { return open(); }
    bool end_object() override { return --depth, true; }
    bool end_array() override { return --depth, true; }
    bool key(string_t& name) override {
        if (depth == 1) names.push_back(name);
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }
};

bool well_formed_key(const std::string& key) {
    if (key.empty() || key.size() > 64) return false;
    for (char c : key) {
        bool allowed = ('a' <= c && c <= 'z') || ('0' <= c && c <= '9') || c == '.' || c == '-';
        if (!allowed) return false;
    }
    return true;
}

// Why the contract refuses the text, or "" when it accepts it.
std::string refusal(std::string_view text, const json& document, const Shape& shape) {
    if (document.is_discarded()) return "not JSON";
    if (!document.is_object()) return "not an object";
    std::vector<std::string> names = shape.names;
    std::sort(names.begin(), names.end());
    if (names != std::vector<std::string>{"address", "args", "command", "id"})
        return "not the four members once each";
    if (!document["command"].is_string() ||
        !well_formed_key(document["command"].get<std::string>()))
        return "no well-formed command key";
    if (!document["args"].is_object()) return "args not an object";
    if (shape.deepest > 1 + MAX_ARGS_DEPTH) return "args nested too deep";
    const json& id = document["id"];
    if (!id.is_number_unsigned() || id.get<std::uint64_t>() > (std::uint64_t{1} << 53) - 1)
        return "id not a call number";
    if (!document["address"].is_string()) return "address not a string";
    if (document["address"].get<std::string>().size() > 64 * 1024) return "address too long";
    if (text.size() > 16 * 1024 * 1024) return "too large";
    return "";
}

void check_fields(const CommandCall& call, const json& document) {
    if (call.command != document["command"].get<std::string>() || call.args != document["args"] ||
        call.id != document["id"].get<std::uint64_t>() ||
        call.address != document["address"].get<std::string>())
        finding("decoded fields differ from the document's");
    auto again = decode_command_call(encode_command_call(call));
    if (!again || again->command != call.command || again->args != call.args ||
        again->id != call.id || again->address != call.address)
        finding("the encoded call does not decode to itself");
}

// The local pages' origin read off the address: its scheme and host, no port.
bool local_address(std::string_view address) {
    auto url = parse_url(address);
    return url && url->scheme == LOCAL_PAGE_SCHEME && url->host == LOCAL_PAGE_HOST && !url->port;
}

// A pattern of this table is a plain label: a glob character would need a reading of its own.
bool plain_match(const GlobPattern& pattern, std::string_view label) {
    if (pattern.source.find_first_of("*?[\\") != std::string::npos)
        finding("the table holds a glob pattern: " + pattern.source);
    return pattern.source == label;
}

bool grant_for(const CommandGrant& grant, bool local, std::string_view address) {
    if (std::holds_alternative<LocalGrant>(grant.origin)) return local;
    return !local && plain_match(std::get<RemoteGrant>(grant.origin).url, address);
}

Access expected_access(const PermissionTable& table, const CommandCall& call,
                       const Invoker& invoker) {
    bool local = local_address(call.address);
    if (auto denied = table.denied.find(call.command); denied != table.denied.end()) {
        for (const auto& grant : denied->second) {
            if (grant_for(grant, local, call.address)) return Access::Refuse;
        }
    }
    auto allowed = table.allowed.find(call.command);
    if (allowed == table.allowed.end()) return Access::Refuse;
    for (const auto& grant : allowed->second) {
        if (!grant_for(grant, local, call.address)) continue;
        for (const auto& p : grant.windows) {
            if (plain_match(p, invoker.window)) return Access::Run;
        }
        for (const auto& p : grant.webviews) {
            if (plain_match(p, invoker.webview)) return Access::Run;
        }
    }
    return Access::Refuse;
}

void check_access(const CommandCall& call) {
    static const PermissionTable table = *build_permission_table();
    static const std::array<std::string_view, 6> labels = {"main",  "splash", "Main",
                                                           "main ", "mainx",  ""};
    Invoker invoker{labels[call.id % 6], labels[call.id / 6 % 6], page_origin_of(call.address)};
    if (check_command_access(table, call.command, invoker) !=
        expected_access(table, call, invoker)) {
        finding("access to " + call.command + " from window \"" + std::string(invoker.window) +
                "\" at " + call.address + " is not what the table grants");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto call = decode_command_call(text);
    json document = json::parse(text, nullptr, false);
    Shape shape;
    json::sax_parse(text.begin(), text.end(), &shape);
    std::string why = refusal(text, document, shape);
    if (call && !why.empty()) finding("accepted a call the contract refuses: " + why);
    if (!call && why.empty())
        finding("refused a call the contract accepts: " + call.error().message);
    if (!call) return 0;
    check_fields(*call, document);
    check_access(*call);
    return 0;
}
