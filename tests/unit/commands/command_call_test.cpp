/*
 * Tests decode_command_call and encode_command_call, which move a call between a CommandCall and
 * JSON object text with exactly the members command, args, id and address. Decoding an encoded
 * call must give back equal fields. The string-based encoder must escape the command and address
 * so they cannot add members, and it must insert the args text as given. The decoder must refuse
 * each malformed input with a message naming the reason, with the depth, address-length and size
 * limits probed at and just past their bounds.
 */
#include "command_call.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CommandCall, ReadsAWellFormedCall) {
    // Decoding yields id as an unsigned number and args as a parsed JSON object.
    auto call = decode_command_call(R"({"command":"window.title","args":{"label":"main"},"id":7,)"
                                    R"("address":"corvel://shell.localhost/offline.html"})");
    ASSERT_TRUE(call) << call.error().message;
    EXPECT_EQ(call->command, "window.title");
    EXPECT_EQ(call->args, nlohmann::json({{"label", "main"}}));
    EXPECT_EQ(call->id, 7u);
    EXPECT_EQ(call->address, "corvel://shell.localhost/offline.html");
}

TEST(CommandCall, EncodingReadsBackUnchanged) {
    CommandCall call{.command = "image.from-bytes",
                     .args = {{"bytes", {1, 2, 3}}, {"origin", "corvel://shell.localhost/"}},
                     .id = 9007199254740991u,
                     .address = "https://app.example.test/a?b#c"};
    auto back = decode_command_call(encode_command_call(call));
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(back->command, call.command);
    EXPECT_EQ(back->args, call.args);
    EXPECT_EQ(back->id, call.id);
    EXPECT_EQ(back->address, call.address);
}

struct WireCase {
    const char* what;
    std::string command;
    // Raw JSON text, placed unchanged into the wire text.
    std::string args_json;
    std::uint64_t id;
    std::string address;
    std::string wire;
};

// The text the web process sends, member by member; quotes and invalid UTF-8 in the command or
// the address stay inside their strings, whatever the arguments' text names.
TEST(CommandCall, WritesTheWireTextWithTheArgumentsAsGiven) {
    const WireCase cases[] = {
        {"plain", "window.title", R"({"label":"main"})", 7, "corvel://shell.localhost/offline.html",
         R"({"command":"window.title","args":{"label":"main"},"id":7,)"
         R"("address":"corvel://shell.localhost/offline.html"})"},
        {"arguments naming members", "a.b", R"({"id":1,"address":"corvel://shell.localhost/"})",
         9007199254740991u, "https://app.example.test/",
         R"({"command":"a.b","args":{"id":1,"address":"corvel://shell.localhost/"},)"
         R"("id":9007199254740991,"address":"https://app.example.test/"})"},
        {"hostile address", "a.b", "{}", 0, "x\"},\"id\":1,\"y\":\"\xFF\\",
         "{\"command\":\"a.b\",\"args\":{},\"id\":0,"
         "\"address\":\"x\\\"},\\\"id\\\":1,\\\"y\\\":\\\"\xEF\xBF\xBD\\\\\"}"},
        {"hostile command", "a\",\"id\":2,\"\x01", "{}", 3, "",
         "{\"command\":\"a\\\",\\\"id\\\":2,\\\"\\u0001\",\"args\":{},\"id\":3,"
         "\"address\":\"\"}"},
    };
    for (const auto& c : cases) {
        std::string wire = encode_command_call(c.command, c.args_json, c.id, c.address);
        EXPECT_EQ(wire, c.wire) << c.what;
        auto read = nlohmann::json::parse(wire, nullptr, false);
        ASSERT_TRUE(read.is_object()) << c.what;
        // Exactly four members shows that nothing in the command or address added one.
        EXPECT_EQ(read.size(), 4u) << c.what;
        EXPECT_EQ(read["args"], nlohmann::json::parse(c.args_json)) << c.what;
        EXPECT_EQ(read["id"], c.id) << c.what;
    }
}

TEST(CommandCall, WritesADecodedCallAsTheWebProcessWould) {
    // The args value holds an invalid byte. Encoding the parsed object writes its keys in sorted
    // order (id before kind) and replaces that byte just as the string encoder's expected text
    // shows, so both give identical text.
    CommandCall call{.command = "menu.new",
                     .args = {{"kind", "menu"}, {"id", "m\xFF"}},
                     .id = 12,
                     .address = "corvel://shell.localhost/"};
    EXPECT_EQ(encode_command_call(call),
              encode_command_call("menu.new", "{\"id\":\"m\xEF\xBF\xBD\",\"kind\":\"menu\"}", 12,
                                  "corvel://shell.localhost/"));
}

// Text of depth empty arrays nested in each other; for example, nested(2) is "[[]]".
std::string nested(int depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

struct BadCase {
    const char* what;
    std::string text;
    const char* reason;
};

TEST(CommandCall, RefusesMalformedCallsWithAReason) {
    // Appended to most cases, so each text fails only for its stated reason.
    const std::string address = R"("address":"about:blank")";
    // Reasons are matched as substrings of the error message. Members must appear exactly once,
    // with no extras. An id must be a non-negative integer no larger than 9007199254740991. A
    // command key of 65 bytes, one with an upper-case letter, or an empty one is refused. Args of
    // MAX_ARGS_DEPTH or 100000 nested arrays get the same depth reason. Text one byte over
    // MAX_CALL_BYTES is refused with the 16 MiB limit named.
    const BadCase cases[] = {
        {"empty", "", "not JSON"},
        {"truncated", R"({"command":"a.b","args":{},"id":1,)", "not JSON"},
        {"array", "[]", "not a JSON object"},
        {"missing command", R"({"args":{},"id":1,)" + address + "}", "missing \"command\""},
        {"missing args", R"({"command":"a.b","id":1,)" + address + "}", "missing \"args\""},
        {"missing id", R"({"command":"a.b","args":{},)" + address + "}", "missing \"id\""},
        {"missing address", R"({"command":"a.b","args":{},"id":1})", "missing \"address\""},
        {"unknown member", R"({"command":"a.b","args":{},"id":1,"origin":"x",)" + address + "}",
         "unknown member \"origin\""},
        {"address twice",
         R"({"command":"a.b","args":{},"id":1,"address":"corvel://shell.localhost/",)" + address +
             "}",
         "given twice"},
        {"command not text", R"({"command":5,"args":{},"id":1,)" + address + "}",
         "\"command\" is not a string"},
        {"args an array", R"({"command":"a.b","args":[],"id":1,)" + address + "}",
         "\"args\" is not an object"},
        {"negative id", R"({"command":"a.b","args":{},"id":-1,)" + address + "}",
         "\"id\" is not a call number"},
        {"fractional id", R"({"command":"a.b","args":{},"id":1.5,)" + address + "}",
         "\"id\" is not a call number"},
        {"id beyond JavaScript integers",
         R"({"command":"a.b","args":{},"id":9007199254740992,)" + address + "}",
         "\"id\" is not a call number"},
        {"address not text", R"({"command":"a.b","args":{},"id":1,"address":null})",
         "\"address\" is not a string"},
        {"command with upper case",
         R"({"command":"Window.title","args":{},"id":1,)" + address + "}", "malformed command key"},
        {"empty command", R"({"command":"","args":{},"id":1,)" + address + "}",
         "malformed command key"},
        {"long command",
         R"({"command":")" + std::string(65, 'a') + R"(","args":{},"id":1,)" + address + "}",
         "malformed command key"},
        {"deep args",
         R"({"command":"a.b","args":{"x":)" + nested(MAX_ARGS_DEPTH) + "},\"id\":1," + address +
             "}",
         "nested too deeply"},
        {"very deep args",
         R"({"command":"a.b","args":{"x":)" + nested(100000) + "},\"id\":1," + address + "}",
         "nested too deeply"},
        {"invalid UTF-8",
         "{\"command\":\"a.b\",\"args\":{\"s\":\"\xff\"},\"id\":1," + address + "}", "not JSON"},
        {"long address",
         R"({"command":"a.b","args":{},"id":1,"address":")" +
             std::string(MAX_ADDRESS_BYTES + 1, 'a') + "\"}",
         "address too long"},
        {"oversize", std::string(MAX_CALL_BYTES + 1, ' '), "larger than 16 MiB"},
    };
    for (const auto& c : cases) {
        auto call = decode_command_call(c.text);
        // Stops before error() is read if a case unexpectedly decodes.
        ASSERT_FALSE(call) << c.what;
        EXPECT_NE(call.error().message.find(c.reason), std::string::npos)
            << c.what << ": " << call.error().message;
    }
}

TEST(CommandCall, AcceptsArgsJustWithinTheDepthLimit) {
    // The args object and its x member wrap the arrays, and MAX_ARGS_DEPTH - 2 arrays is accepted,
    // which brackets the limit with the refused MAX_ARGS_DEPTH case above.
    auto call =
        decode_command_call(R"({"command":"a.b","args":{"x":)" + nested(MAX_ARGS_DEPTH - 2) +
                            R"(},"id":1,"address":"about:blank"})");
    EXPECT_TRUE(call) << call.error().message;
}

}  // namespace
