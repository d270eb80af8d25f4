// A second launch of the program, started by instance_guard_test as a process of its own: a
// forked copy of the test, whose first instance has a thread running, can deadlock in the
// sanitizers' allocator before it gets to exit.
#include <memory>

#include "app_context.h"
#include "app_shared.h"
#include "fake_runtime.h"
#include "instance_guard.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    auto fake = make_fake_app();
    auto context = std::make_shared<AppContext>();
    context->config.identifier = argv[1];
    fake.app.shared->context = context;
    auto facility = instance_guard_facility([](auto...) {});
    (void)facility.setup(fake.app);
    return 7;  // reached only when the setup returns
}
