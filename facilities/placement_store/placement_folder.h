// Where the placement file lives: the user's roaming (Windows) or configuration (Linux) folder,
// then a folder named by the application identifier.
#pragma once

#include <filesystem>
#include <string_view>

#include "error.h"

// Windows: the known folder FOLDERID_RoamingAppData + "\" + identifier. Linux: $XDG_CONFIG_HOME
// (when absolute; else ~/.config) + "/" + identifier. An error when neither can be determined.
Result<std::filesystem::path> placement_folder(std::string_view identifier);
