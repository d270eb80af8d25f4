// An application on the fake runtime with this build's context, and a call's message text.
#pragma once

#include <memory>
#include <string>

#include "app_context.h"
#include "app_shared.h"
#include "command_call.h"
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
