#include "shell_plugins.h"

#include "deep_links.h"
#include "instance_guard.h"
#include "link_registry.h"
#include "update_task.h"

void add_shell_plugins(AppBuilder& builder, const std::vector<std::string>& args) {
    add_plugin(builder, instance_guard_plugin(handle_second_instance));
    add_plugin(builder, updater_plugin(args));
    add_plugin(builder, link_registry_plugin(args));
}
