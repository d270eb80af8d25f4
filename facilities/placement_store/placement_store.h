// PlacementStore: windows reopen with the size, position and maximized state they had at the
// last normal exit. The table is read once at set-up and written once, on the final exit
// notice; everything in between follows the framework's window notices.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app.h"
#include "placement_record.h"

struct PlacementSettings {
    PlacementFlags flags = PLACE_SIZE | PLACE_POSITION | PLACE_MAXIMIZED;
    // Windows with these labels are never restored, tracked or written.
    std::vector<std::string> denylist;
    std::string file_name = ".window-state.json";
};

// During build_app, before any window exists: loads the table from `file` (none: the folder
// is unknown, so nothing is read or written) and listens to the window notices and the final
// exit notice. Every failure is silent.
void set_up_placement_store(const AppRef& app, PlacementSettings settings,
                            std::optional<std::filesystem::path> file);

// The facility: its set-up finds the file in the placement folder of the context's identifier.
Facility placement_store_facility(PlacementSettings settings);
