#include "shell_facilities.h"

#include "deep_links.h"
#include "instance_guard.h"
#include "link_registry.h"
#include "placement_store.h"
#include "update_task.h"

void add_shell_facilities(AppBuilder& builder, const std::vector<std::string>& args) {
    add_facility(builder, instance_guard_facility(handle_second_instance));
    add_facility(builder, updater_facility(args));
    add_facility(builder, link_registry_facility(args));
    add_facility(builder, placement_store_facility(placement_settings()));
}

// Only "main" takes part: its size, position and maximized state; the splash is never kept.
PlacementSettings placement_settings() {
    PlacementSettings settings;
    settings.flags = PLACEMENT_FLAGS;
    settings.denylist.assign(std::begin(PLACEMENT_DENYLIST), std::end(PLACEMENT_DENYLIST));
    return settings;
}
