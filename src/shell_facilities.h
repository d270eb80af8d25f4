// The platform facilities, registered in the order in which they must set up: a later launch
// is handed over before anything else happens.
#pragma once

#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "app.h"
#include "placement_store.h"

inline constexpr PlacementFlags PLACEMENT_FLAGS = PLACE_SIZE | PLACE_POSITION | PLACE_MAXIMIZED;
inline constexpr std::string_view PLACEMENT_DENYLIST[] = {"splashscreen"};

PlacementSettings placement_settings();

void add_shell_facilities(AppBuilder& builder, const std::vector<std::string>& args);
