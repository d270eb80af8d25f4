/*
 * Provides the updater as an application facility and runs the once-per-launch update check. The
 * facility's setup stores the updater settings with the process arguments, and updater_get reads
 * that stored state back, so setup must run before any client is made. check_for_update gets a
 * client, checks for a newer version and installs it. It restarts only while the boot is still
 * running. The install hooks read the shared BOOTED flag to decide which window comes back.
 */
#include "update_task.h"

#include "app_context.h"
#include "boot.h"
#include "boot_state.h"
#include "fatal.h"

namespace {

// Stored per application by set_facility and read back through facility<UpdaterFacility>; args go
// into the updater environment for this process.
struct UpdaterFacility {
    UpdaterSettings settings;
    std::vector<std::string> args;
};

void hide_every_window(const AppRef& app) {
    for (auto& label : window_labels(app)) (void)hide_window(WindowRef{app, label});
}

// Shows again what the boot would show: the splash while booting, "main" once booted.
void show_windows_again(const AppRef& app) {
    auto label = BOOTED.load() ? MAIN_LABEL : SPLASH_LABEL;
    if (auto window = find_window(app, label)) (void)show_window(*window);
}

}  // namespace

InstallHooks shell_install_hooks(const AppRef& app) {
    return InstallHooks{
        .before_exit = [app] { hide_every_window(app); },
        .windows_back = [app] { show_windows_again(app); },
        .exit_process = [](int status) { exit_process(status); },
    };
}

Facility updater_facility(std::vector<std::string> args) {
    auto setup = [args = std::move(args)](AppRef app) -> Result<> {
        auto& all = app_context(app).config.facility_settings;
        auto entry = all.find("updater");
        // A missing "updater" entry is read as an empty JSON object, so only a settings parse
        // error fails the start.
        auto settings = updater_settings_from_json(entry == all.end() ? nlohmann::json::object()
                                                                      : entry->second);
        if (!settings) return std::unexpected(settings.error());
        set_facility(app, std::make_shared<UpdaterFacility>(UpdaterFacility{*settings, args}));
        return {};
    };
    return Facility{"updater", std::move(setup), {}};
}

Result<UpdateClient> updater_get(const AppRef& app) {
    auto facility_state = facility<UpdaterFacility>(app);
    // This happens when updater_facility's setup has not run for this application.
    if (!facility_state) return fail("the updater is not set up");
    auto& context = app_context(app);
    auto env = updater_env_for_this_process(context.config.product_name, context.package.version,
                                            facility_state->args, shell_install_hooks(app));
    if (!env) return std::unexpected(env.error());
    return updater_get(facility_state->settings, std::move(*env));
}

void check_for_update(AppRef app) {
    auto client = updater_get(app);
    if (!client) return;
    auto offer = updater_check(*client);
    // A failed check and a check that finds no newer version both end the task here.
    if (!offer || !*offer) return;
    splash_stage(app, STAGE_UPDATING_SHELL_JS);
    auto installed = updater_download_and_install(
        **offer, [](std::size_t, auto) {}, [] {});
    if (!installed) return;
    // After a successful install, the app restarts only while the boot is still running; once
    // BOOTED is set, the task just returns.
    if (!BOOTED.load()) restart_app(app);
}
