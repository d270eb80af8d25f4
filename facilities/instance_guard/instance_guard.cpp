/*
 * Connects the instance check to the application. The second-instance handler becomes a hand-off
 * sink and the event-loop runner becomes a post function, and the claim's hold is kept as a
 * facility. Setup ends a sending launch with status 0, and the final exit releases the hold.
 */
#include "instance_guard.h"

#include <cstdlib>
#include <memory>

#include "app_context.h"
#include "instance_claim.h"

namespace {

struct InstanceGuardState {
    std::shared_ptr<InstanceHold> hold;
};

}  // namespace

InstanceRole claim_instance(const AppRef& app, std::string_view identifier,
                            SecondInstanceHandler handler) {
    auto sink = [app, handler = std::move(handler)](HandoffMessage message) {
        handler(app, std::move(message.args), std::move(message.cwd));
    };
    auto post = [app](std::function<void()> fn) { run_on_event_loop(app, std::move(fn)); };
    auto claim = claim_this_instance(identifier, std::move(sink), std::move(post));
    // Only a first instance that got its lock has a hold; without one no state is stored and
    // release_instance finds nothing.
    if (claim.hold) {
        set_facility(app, std::make_shared<InstanceGuardState>(std::move(claim.hold)));
    }
    return claim.role;
}

void release_instance(const AppRef& app) {
    if (auto state = facility<InstanceGuardState>(app)) state->hold.reset();
}

Facility instance_guard_facility(SecondInstanceHandler handler) {
    Facility facility;
    facility.name = "instance-guard";
    facility.setup = [handler = std::move(handler)](AppRef app) -> Result<> {
        auto role = claim_instance(app, app_context(app).config.identifier, handler);
        if (role == InstanceRole::Sender) std::exit(0);
        listen_final_exit(app, release_instance);
        return {};
    };
    return facility;
}
