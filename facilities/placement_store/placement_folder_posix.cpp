/*
 * Finds the placement folder from XDG_CONFIG_HOME, or from HOME when that variable is unset or
 * relative.
 */
#include <cstdlib>
#include <string>

#include "placement_folder.h"

namespace {

std::filesystem::path absolute_env(const char* name) {
    const char* value = std::getenv(name);
    // Unset or relative values give an empty path, which the caller tests for.
    if (!value || value[0] != '/') return {};
    return value;
}

}  // namespace

Result<std::filesystem::path> placement_folder(std::string_view identifier) {
    auto config = absolute_env("XDG_CONFIG_HOME");
    if (config.empty()) {
        auto home = absolute_env("HOME");
        if (home.empty()) return fail("neither XDG_CONFIG_HOME nor HOME is set");
        // Example: HOME=/home/u and identifier app give /home/u/.config/app.
        config = home / ".config";
    }
    return config / std::string(identifier);
}
