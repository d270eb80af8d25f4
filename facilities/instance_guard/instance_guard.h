// InstanceGuard: one running instance per user. A later launch hands its working directory and
// arguments to the running instance, whose second-instance handler receives them, and ends.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app.h"
#include "instance_transport.h"

// Called on the event-loop thread of the running instance; args holds the new process's
// program first, then its arguments. The new process waits until it returns.
using SecondInstanceHandler =
    std::function<void(AppRef app, std::vector<std::string> args, std::string cwd)>;

// The instance check, once per process on the event-loop thread while the application is
// built. First and Independent return to carry on; Sender means the launch has been handed to
// the running instance and the caller must end the process with status 0 at once.
InstanceRole claim_instance(const AppRef& app, std::string_view identifier,
                            SecondInstanceHandler handler);

// Releases the lock and the receiver (and with it the handler and its AppRef); on the
// event-loop thread, at the application's final exit. Does nothing without a claim.
void release_instance(const AppRef& app);

// The facility, to register first: its setup claims the instance named by the context's
// identifier and ends a sending process with status 0 before anything else is set up. The
// claim is released on the final exit notice, after the facilities registered later.
Facility instance_guard_facility(SecondInstanceHandler handler);
