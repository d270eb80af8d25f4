#include "shell_plugins.h"

#include "deep_links.h"
#include "instance_guard.h"
#include "link_registry.h"
#include "placement_store.h"
#include "update_task.h"

void add_shell_plugins(AppBuilder& builder, const std::vector<std::string>& args) {
    add_plugin(builder, instance_guard_plugin(handle_second_instance));
    add_plugin(builder, updater_plugin(args));
    add_plugin(builder, link_registry_plugin(args));
    add_plugin(builder, placement_store_plugin(placement_settings()));
}

// Only "main" takes part: its size, position and maximized state; the splash is never kept.
PlacementSettings placement_settings() {
    PlacementSettings settings;
    settings.flags = PLACEMENT_FLAGS;
    settings.denylist.assign(std::begin(PLACEMENT_DENYLIST), std::end(PLACEMENT_DENYLIST));
    return settings;
}
