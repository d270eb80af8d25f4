/*
 * Tests answer_command_call, which takes a call's text, the receiving window and the address its
 * page has committed, and returns reply text carrying the call's id, ok, and either result or
 * error. The Dispatch fixture pairs the fake app holding this build's context with a small handler
 * table that counts runs, so refused calls can be shown to run nothing.
 */
#include "command_dispatch.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "command_test_app.h"

namespace {

using json = nlohmann::json;

const std::string REMOTE_APP = "https://app.example.test/";

struct Dispatch : ::testing::Test {
    FakeApp fake = command_test_app();
    int ran = 0;
    // window.title answers "T" and window.set-size answers 0, each after bumping ran through the
    // comma operator; app.version throws so a handler exception can be turned into a reply.
    CommandTable commands{
        {"window.title", [this](const CommandRequest&) -> Result<json> { return ++ran, "T"; }},
        {"window.set-size", [this](const CommandRequest&) -> Result<json> { return ++ran, 0; }},
        {"app.version",
         [](const CommandRequest&) -> Result<json> { throw std::runtime_error("boom"); }},
    };

    json answer(std::string_view window, std::string_view committed, const std::string& text) {
        // Window and web view share one label. committed is the address the page holds, kept apart
        // from the address stamped into the call text.
        CallReceiver receiver{window, window, committed};
        return json::parse(answer_command_call(fake.app, commands, receiver, text));
    }
};

TEST_F(Dispatch, AGrantedCallFromTheCommittedLocalPageRuns) {
    auto reply = answer("main", local_page("/offline.html?to=x"),
                        call_text("window.title", json::object(), local_page(), 41));
    EXPECT_EQ(reply, json({{"id", 41}, {"ok", true}, {"result", "T"}}));
    EXPECT_EQ(ran, 1);
}

struct RefusedCase {
    const char* what;
    std::string window;
    std::string committed;
    std::string command;
    json args;
    std::string stamped;
};

TEST_F(Dispatch, RefusedCallsRejectNamingTheCommandAndRunNothing) {
    // In each case, stamped is the address written into the call and committed is the one the
    // receiver holds. A mismatch is refused in both directions, as is a call before anything is
    // committed, and origin or address members inside args change nothing. Every refusal names the
    // command, and ran stays 0.
    const RefusedCase cases[] = {
        {"remote app", "main", REMOTE_APP, "window.title", json::object(), REMOTE_APP},
        {"splash", "splashscreen", local_page("/splash.html"), "window.title", json::object(),
         local_page("/splash.html")},
        {"window-changing command", "main", local_page(), "window.set-size", json::object(),
         local_page()},
        {"document replaced by a remote one", "main", REMOTE_APP, "window.title", json::object(),
         local_page()},
        {"remote document replaced by a local one", "main", local_page(), "window.title",
         json::object(), REMOTE_APP},
        {"nothing committed yet", "main", "", "window.title", json::object(), local_page()},
        {"forged origin argument",
         "main",
         REMOTE_APP,
         "window.title",
         {{"origin", local_origin()}, {"address", local_page()}},
         REMOTE_APP},
    };
    for (const auto& c : cases) {
        auto reply = answer(c.window, c.committed, call_text(c.command, c.args, c.stamped, 5));
        EXPECT_EQ(reply["id"], 5) << c.what;
        EXPECT_EQ(reply["ok"], false) << c.what;
        EXPECT_EQ(reply["error"], "command " + c.command + " is not allowed here") << c.what;
    }
    EXPECT_EQ(ran, 0);
}

TEST_F(Dispatch, AGrantedCommandWithoutHandlerIsNotSupported) {
    // tray.new passes the access check but has no handler in this fixture's table.
    auto reply = answer("main", local_page(), call_text("tray.new", json::object(), local_page()));
    EXPECT_EQ(reply["error"], "command tray.new is not supported by this runtime");
}

TEST_F(Dispatch, BadMessagesAndFailingHandlersRejectWithoutCrashing) {
    // Undecodable text has no id to echo, so the reply carries null and kind bad-arguments.
    auto undecodable = answer("main", local_page(), "{\"command\":");
    EXPECT_EQ(undecodable, json({{"id", nullptr},
                                 {"ok", false},
                                 {"error", "bad call: not JSON"},
                                 {"kind", "bad-arguments"}}));
    auto thrown =
        answer("main", local_page(), call_text("app.version", json::object(), local_page()));
    // The exception's text is appended to the failure message.
    EXPECT_EQ(thrown["error"], "command app.version failed: boom");
}

}  // namespace
