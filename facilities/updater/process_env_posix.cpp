/*
 * Fills an UpdaterEnv from the running process on Linux: the given name, version and arguments,
 * the package kind marker, each environment variable, the executable's path from /proc/self/exe
 * and the system's temporary folder. Fails if either path cannot be found.
 */
#include <unistd.h>

#include "updater.h"

extern char** environ;

Result<UpdaterEnv> updater_env_for_this_process(std::string product_name, SemVer current_version,
                                                std::vector<std::string> process_args,
                                                InstallHooks hooks) {
    UpdaterEnv env;
    env.current_version = std::move(current_version);
    env.product_name = std::move(product_name);
    env.os = "linux";
    env.package_kind = running_package_kind();
    env.process_args = std::move(process_args);
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string_view text(*entry);
        // Splitting at the first '=' keeps any later '=' in the value. Entries without '=' are
        // skipped, and on a repeated name emplace keeps the first.
        auto equals = text.find('=');
        if (equals != std::string_view::npos) {
            env.environment.emplace(text.substr(0, equals), text.substr(equals + 1));
        }
    }
    std::error_code ec;
    env.executable_path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return fail("the program's own path is unknown: " + ec.message());
    env.temp_root = std::filesystem::temp_directory_path(ec);
    if (ec) return fail("no folder for temporary files: " + ec.message());
    env.hooks = std::move(hooks);
    return env;
}
