// The platform facilities, registered in the order in which they must set up: a later launch
// is handed over before anything else happens.
#pragma once

#include <string>
#include <vector>

#include "app.h"

void add_shell_plugins(AppBuilder& builder, const std::vector<std::string>& args);
