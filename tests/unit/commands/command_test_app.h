// An application on the fake runtime with this build's context, a call's message text, and the
// reply to a call from a local page.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>

#include "app_context.h"
#include "app_shared.h"
#include "command_call.h"
#include "command_dispatch.h"
#include "fake_runtime.h"
#include "local_origin.h"

inline FakeApp command_test_app() {
    FakeApp fake = make_fake_app();
    static const auto context =
        std::make_shared<const AppContext>(*build_app_context(embedded_page_table()));
    fake.app.shared->context = context;
    return fake;
}

inline std::string local_page(std::string_view path = "/offline.html") {
    return local_origin() + std::string(path);
}

inline std::string call_text(std::string command, nlohmann::json args, std::string address,
                             std::uint64_t id = 1) {
    return encode_command_call({std::move(command), std::move(args), id, std::move(address)});
}

// The table of these command groups.
inline CommandTable command_table(std::initializer_list<void (*)(CommandTable&)> groups) {
    CommandTable table;
    for (auto add : groups) add(table);
    return table;
}

// The reply that a call from the local page in `window` gets, parsed.
inline nlohmann::json local_page_reply(const FakeApp& fake, const CommandTable& commands,
                                       std::string command, nlohmann::json args,
                                       const std::string& window = "main") {
    std::string page = local_page();
    CallReceiver receiver{window, window, page};
    return nlohmann::json::parse(answer_command_call(
        fake.app, commands, receiver, call_text(std::move(command), std::move(args), page)));
}
