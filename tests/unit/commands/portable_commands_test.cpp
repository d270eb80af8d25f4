/*
 * Drives the app, event and path commands end to end: each test sends a command through
 * local_page_reply into a fake app and checks the ok, result or error field of the JSON reply. The
 * Commands fixture builds a fresh app and command table per test, and run sends from window main
 * unless told otherwise. The event tests replace the page-send hook and the page event sink so
 * deliveries can be recorded. ScopedEnv lets the base-directory test change environment variables
 * without leaking them into later tests.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app_commands.h"
#include "command_test_app.h"
#include "event_commands.h"
#include "link_registry.h"
#include "page_holdings.h"
#include "path_commands.h"

namespace {

using json = nlohmann::json;

struct Commands : ::testing::Test {
    FakeApp fake = command_test_app();
    CommandTable commands =
        command_table({add_app_commands, add_event_commands, add_path_commands});

    json run(std::string command, json args, std::string window = "main") {
        return local_page_reply(fake, commands, std::move(command), std::move(args), window);
    }
};

struct CommandCase {
    const char* command;
    json args;
    json result;
};

TEST_F(Commands, QueriesAnswerWithTheirResult) {
    // Path rules by example: normalize folds //, . and .. and drops a trailing slash, so
    // /a//b/./c/../d/ becomes /a/b/d, and empty becomes .; join skips empty pieces, so a, b/../c,
    // d.txt gives a/c/d.txt; resolve restarts at each absolute piece, so /etc wins and z/..
    // cancels out; dirname ignores a trailing slash; extname takes only the last dot and finds
    // none in a leading-dot name.
    const CommandCase cases[] = {
        {"app.name", json::object(), "The Corvel"},
        {"app.version", json::object(), "0.5.0"},
        {"app.identifier", json::object(), "ai.bremholt.desktop"},
        {"app.supports-multiple-windows", json::object(), true},
        {"path.normalize", {{"path", "/a//b/./c/../d/"}}, "/a/b/d"},
        {"path.normalize", {{"path", ""}}, "."},
        {"path.join", {{"paths", {"a", "", "b/../c", "d.txt"}}}, "a/c/d.txt"},
        {"path.resolve", {{"paths", {"/x", "y", "/etc", "z/.."}}}, "/etc"},
        {"path.dirname", {{"path", "/a/b/"}}, "/a"},
        {"path.dirname", {{"path", "file"}}, "."},
        {"path.dirname", {{"path", "/file"}}, "/"},
        {"path.extname", {{"path", "/a/b.tar.gz"}}, ".gz"},
        {"path.extname", {{"path", "/a/.profile"}}, ""},
        {"path.basename", {{"path", "/a/b.txt/"}}, "b.txt"},
        {"path.basename", {{"path", "/a/b.txt"}, {"ext", ".txt"}}, "b"},
        {"path.is-absolute", {{"path", "/a"}}, true},
        {"path.is-absolute", {{"path", "a/b"}}, false},
    };
    for (const auto& c : cases) {
        auto reply = run(c.command, c.args);
        EXPECT_EQ(reply["ok"], true) << c.command << " " << reply.dump();
        EXPECT_EQ(reply["result"], c.result) << c.command << " " << c.args.dump();
    }
}

TEST_F(Commands, ResolveStartsFromTheCurrentDirectory) {
    // With no absolute piece, resolve prefixes the process's current directory.
    EXPECT_EQ(run("path.resolve", {{"paths", {"x"}}})["result"],
              (std::filesystem::current_path() / "x").string());
}

// Sets an environment variable for one test and puts back what was there before.
struct ScopedEnv {
    // Saves the old value before overwriting it, so the destructor can put it back.
    ScopedEnv(const char* name, const char* value) : name(name) {
        if (const char* old = std::getenv(name)) before = old;
        setenv(name, value, 1);
    }
    // Restores the saved value, or unsets the variable if it was absent before.
    ~ScopedEnv() {
        if (before) {
            setenv(name, before->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    // Copying is deleted so only one object restores a given saved value.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    // Keeps the caller's pointer, so the name must outlive this object; the string literals used
    // here do.
    const char* name;
    // Empty when the variable was unset at construction.
    std::optional<std::string> before;
};

TEST_F(Commands, BaseDirectoriesFollowTheXdgVariables) {
    ScopedEnv config("XDG_CONFIG_HOME", "/home/u/conf");
    ScopedEnv home("HOME", "/home/u");
    // An absolute XDG_CONFIG_HOME is used as the config base, and app-config appends the
    // identifier to it.
    EXPECT_EQ(run("path.resolve-directory", {{"directory", "app-config"}})["result"],
              "/home/u/conf/ai.bremholt.desktop");
    // Set directly here, yet config's destructor still restores the value from before the test,
    // since it captured that value at construction.
    setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored
    // With the relative value ignored, config falls back to HOME plus .config.
    EXPECT_EQ(run("path.resolve-directory", {{"directory", "config"}})["result"],
              "/home/u/.config");
    EXPECT_EQ(run("path.resolve-directory", {{"directory", "nowhere"}})["error"],
              "unknown base directory \"nowhere\"");
}

TEST_F(Commands, BadArgumentsRejectClearly) {
    // A missing argument and a mistyped one give different messages; each case also checks that ok
    // is false.
    const CommandCase cases[] = {
        {"path.normalize", json::object(), "argument \"path\" is missing"},
        {"path.normalize", {{"path", 5}}, "argument \"path\" is not a string"},
        {"path.join", {{"paths", "a"}}, "argument \"paths\" is not a list"},
        {"path.join", {{"paths", {"a", 1}}}, "argument \"paths\" holds a non-string"},
        {"event.listen", {{"event", "has space"}}, "argument \"event\" is not an event name"},
        {"event.unlisten", {{"id", -3}}, "argument \"id\" is not a non-negative integer"},
        {"resources.close", {{"rid", 99}}, "no resource 99"},
    };
    for (const auto& c : cases) {
        auto reply = run(c.command, c.args);
        EXPECT_EQ(reply["ok"], false) << c.command;
        EXPECT_EQ(reply["error"], c.result) << c.command << " " << c.args.dump();
    }
}

struct Sent {
    std::uint64_t listener;
    std::string window;
    std::string event;
    std::string payload;
};

TEST_F(Commands, EventsTravelBetweenAPageAndNativeCode) {
    std::vector<Sent> sent;
    // Records every delivery to a page listener instead of sending it.
    page_holdings(fake.app).send = [&](std::uint64_t id, const PageListener& listener,
                                       std::string_view event, const std::string& payload) {
        sent.push_back({id, listener.window, std::string(event), payload});
    };
    // Routes page-emitted events to page listeners, so a page's emit also reaches its own
    // listener.
    fake.app.shared->page_event_sink = [](const AppRef& app, std::string_view event,
                                          const std::string& payload) {
        send_to_page_listeners(app, event, payload);
    };
    std::vector<std::string> native;
    listen_event(fake.app, "ready", [&](AppRef, std::string_view p) { native.emplace_back(p); });

    auto id = run("event.listen", {{"event", "ready"}})["result"];
    ASSERT_TRUE(id.is_number_unsigned());
    // One emit from the page reaches both the native listener, which gets the payload as compact
    // JSON text, and the page listener, which becomes sent[0].
    EXPECT_EQ(run("event.emit", {{"event", "ready"}, {"payload", {{"n", 1}}}})["ok"], true);
    EXPECT_EQ(native, std::vector<std::string>{R"({"n":1})"});
    // A native emit also reaches the page listener, so sent holds two entries and the second
    // carries the raw payload 2.
    emit_event(fake.app, "ready", "2");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].listener, id.get<std::uint64_t>());
    EXPECT_EQ(sent[1].payload, "2");

    // Emitting to another window reaches none of main's listeners.
    run("event.emit-to", {{"event", "ready"}, {"target", "elsewhere"}});
    EXPECT_EQ(sent.size(), 2u);
    // After main's holdings are dropped its page listener is gone, so a native emit sends nothing.
    drop_page_holdings(fake.app, "main");  // a new page committed in main
    emit_event(fake.app, "ready", "3");
    EXPECT_EQ(sent.size(), 2u);
}

TEST_F(Commands, APageNeverEmitsTheOpenedLinksEvent) {
    std::vector<std::string> opened;
    listen_event(fake.app, std::string(OPENED_LINKS_EVENT),
                 [&](AppRef, std::string_view p) { opened.emplace_back(p); });
    // Both emit commands are refused for this event, and the native listener is never called.
    for (const char* command : {"event.emit", "event.emit-to"}) {
        auto reply = run(
            command,
            {{"event", OPENED_LINKS_EVENT}, {"target", "main"}, {"payload", {"vizuvoziv://x"}}});
        EXPECT_EQ(reply["ok"], false) << command;
    }
    EXPECT_TRUE(opened.empty());
}

}  // namespace
