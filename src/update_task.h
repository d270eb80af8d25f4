// The once-per-launch update check, and the update facility as the application holds it.
#pragma once

#include <string>
#include <vector>

#include "app.h"
#include "updater.h"

// The facility: its setup reads the "updater" settings (an endpoint that is not https fails
// the start) and keeps them with the process's arguments.
Facility updater_facility(std::vector<std::string> args);

// What the updater calls around an installer start: hide every window, show again what the
// boot would show, and end the process.
InstallHooks shell_install_hooks(const AppRef& app);

// An update client for this process: settings, running version, product name and the hooks
// that hide and restore the windows around an installer start. Needs no network.
Result<UpdateClient> updater_get(const AppRef& app);

// Checks once; installs a newer version when there is one. Every failure ends it silently.
void check_for_update(AppRef app);
