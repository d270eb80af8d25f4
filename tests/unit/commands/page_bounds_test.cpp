// What one page may hold on the native side: listeners and resources up to their bounds, with a
// clear error past them, and room again once some are let go or a new page commits.
#include "page_bounds.h"

#include <gtest/gtest.h>

#include <limits>

#include "app_commands.h"
#include "command_test_app.h"
#include "event_commands.h"
#include "page_holdings.h"

namespace {

using json = nlohmann::json;

// Exact refusal text that every listening command must return once a page is full.
const char* TOO_MANY_LISTENERS =
    "this page already has 1000 event listeners, the most it may have; remove one first";

// Each test gets a fresh fake app and a command table with the app and event commands, so every
// bound starts from zero.
struct PageBounds : ::testing::Test {
    FakeApp fake = command_test_app();
    CommandTable commands = command_table({add_app_commands, add_event_commands});

    json run(std::string command, json args) {
        return local_page_reply(fake, commands, std::move(command), std::move(args));
    }
};

TEST_F(PageBounds, ListenersStopAtTheBoundAndOnlyForThatPage) {
    std::vector<json> ids;
    // Fills main to exactly MAX_PAGE_LISTENERS; ASSERT stops at the first refusal, so the later
    // checks never run on a half-filled page.
    for (std::size_t i = 0; i < MAX_PAGE_LISTENERS; ++i) {
        // Both commands that listen draw on the same bound.
        auto reply = run(i % 2 ? "event.listen" : "app.register-listener", {{"event", "e"}});
        ASSERT_EQ(reply["ok"], true) << i << " " << reply.dump();
        ids.push_back(reply["result"]);
    }
    // Once the page is full, each listening command is refused with the same message.
    for (const char* command : {"event.listen", "app.register-listener"}) {
        EXPECT_EQ(run(command, {{"event", "e"}})["error"], TOO_MANY_LISTENERS) << command;
    }
    // A listener for window "other" is still accepted, which shows the bound is counted per page
    // and not across the app.
    EXPECT_TRUE(add_page_listener(fake.app, PageListener{"e", "other", local_page()}));

    std::size_t delivered = 0;
    page_holdings(fake.app).send = [&](std::uint64_t, const PageListener& listener,
                                       std::string_view, const std::string&) {
        // The bool adds 1 only for main's listeners, so the other page's listener is left out of
        // the count, and the total shows every listener main holds was reached.
        delivered += listener.window == "main";
    };
    send_to_page_listeners(fake.app, "e", "1");
    EXPECT_EQ(delivered, MAX_PAGE_LISTENERS);

    // Removing one listener frees exactly one slot: the next listen fills it and the one after is
    // refused again.
    EXPECT_EQ(run("event.unlisten", {{"id", ids.back()}})["ok"], true);
    EXPECT_EQ(run("event.listen", {{"event", "e"}})["ok"], true);
    EXPECT_EQ(run("event.listen", {{"event", "e"}})["error"], TOO_MANY_LISTENERS);
    // Dropping main's holdings clears its listener count, so listening succeeds again.
    drop_page_holdings(fake.app, "main");  // a new page committed in main
    EXPECT_EQ(run("event.listen", {{"event", "e"}})["ok"], true);
}

TEST_F(PageBounds, AnEmitCarriesAtMostItsBoundToAllListenersTogether) {
    for (std::size_t i = 0; i < MAX_PAGE_LISTENERS; ++i) {
        ASSERT_EQ(run("event.listen", {{"event", "e"}})["ok"], true) << i;
    }
    std::size_t delivered = 0;
    page_holdings(fake.app).send = [&](std::uint64_t, const PageListener&, std::string_view,
                                       const std::string&) { ++delivered; };
    // Routes page-side emits back into send_to_page_listeners, so event.emit reaches the send hook
    // above.
    fake.app.shared->page_event_sink = [](const AppRef& app, std::string_view event,
                                          const std::string& payload) {
        send_to_page_listeners(app, event, payload);
    };
    // The payload's JSON text is two bytes longer than the string: its quotes.
    const std::size_t fits = MAX_EMIT_FANOUT_BYTES / MAX_PAGE_LISTENERS - 2;
    for (const char* command : {"event.emit", "event.emit-to"}) {
        json args = {{"event", "e"}, {"target", "main"}, {"payload", std::string(fits + 1, 'x')}};
        auto refused = run(command, args);
        EXPECT_EQ(refused["error"],
                  "event \"e\" would carry 67109 bytes to each of 1000 listeners, more than "
                  "64 MiB in all")
            << command;
        // A refused emit reaches no listener at all, not just some of them.
        EXPECT_EQ(delivered, 0u) << command;
        args["payload"] = std::string(fits, 'x');
        EXPECT_EQ(run(command, args)["ok"], true) << command;
        EXPECT_EQ(delivered, MAX_PAGE_LISTENERS) << command;
        delivered = 0;
    }
    // Where nobody listens, the payload is only bounded by the call.
    EXPECT_EQ(
        run("event.emit", {{"event", "quiet"}, {"payload", std::string(fits * 10, 'x')}})["ok"],
        true);
}

TEST_F(PageBounds, ResourcesStopAtTheirCountAndBytes) {
    std::uint64_t first = 0;
    for (std::size_t i = 0; i < MAX_PAGE_RESOURCES; ++i) {
        // Null resources of zero bytes test the count bound on its own.
        auto id = hold_resource(fake.app, "main", nullptr, 0);
        ASSERT_TRUE(id) << i;
        if (i == 0) first = *id;
    }
    auto refused = hold_resource(fake.app, "main", nullptr, 0);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message,
              "this page already holds 1000 resources, the most it may hold; close one first");
    // Closing one resource frees a slot, so exactly one more hold succeeds.
    EXPECT_EQ(run("resources.close", {{"rid", first}})["ok"], true);
    EXPECT_TRUE(hold_resource(fake.app, "main", nullptr, 0));

    // Clearing main resets both its count and its bytes before the byte checks.
    drop_page_holdings(fake.app, "main");
    const std::size_t half = MAX_PAGE_RESOURCE_BYTES / 2;
    EXPECT_TRUE(hold_resource(fake.app, "main", nullptr, half));
    // The two halves sum to exactly MAX_PAGE_RESOURCE_BYTES, so the page sits at its bound, which
    // is still allowed.
    EXPECT_TRUE(hold_resource(fake.app, "main", nullptr, MAX_PAGE_RESOURCE_BYTES - half));
    // At the bound even one more byte is refused, and so is the largest size_t, whose sum with the
    // held total would wrap past zero.
    for (std::size_t bytes : {std::size_t{1}, std::numeric_limits<std::size_t>::max()}) {
        auto over = hold_resource(fake.app, "main", nullptr, bytes);
        ASSERT_FALSE(over) << bytes;
        EXPECT_EQ(over.error().message,
                  "this page's resources would pass 256 MiB, the most it may hold; close some "
                  "first");
    }
    // Another page still gets the whole byte bound, so bytes are counted per page.
    EXPECT_TRUE(hold_resource(fake.app, "other", nullptr, MAX_PAGE_RESOURCE_BYTES));
}

}  // namespace
