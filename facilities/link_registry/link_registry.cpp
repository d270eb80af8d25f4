/*
 * Keeps the link registry's state as an application facility. Setup parses the optional settings,
 * stores them with the scheme owner, then passes the launch arguments through deliver_link_args.
 * An accepted link is stored as the current one and emitted as an event. The mutex guards only
 * `current`, while settings and owner are written once at start and read without the lock.
 */
#include "link_registry.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "app_context.h"
#include "url.h"

namespace {

struct LinkRegistryState {
    std::optional<LinkSettings> settings;
    SchemeOwner owner;
    std::mutex mutex;
    std::optional<std::string> current;
};

std::string json_string(const std::string& text) {
    // With the replace handler, invalid UTF-8 in the href is replaced instead of making dump
    // throw.
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

void start_link_registry(const AppRef& app, std::optional<LinkSettings> settings,
                         const SchemeOwner& owner) {
    auto state = std::make_shared<LinkRegistryState>();
    state->settings = std::move(settings);
    state->owner = owner;
    set_facility(app, std::move(state));
}

Facility link_registry_facility(std::vector<std::string> argv) {
    Facility facility;
    facility.name = "link-registry";
    facility.setup = [argv = std::move(argv)](AppRef app) -> Result<> {
        const auto& config = app_context(app).config;
        std::optional<LinkSettings> settings;
        if (auto it = config.facility_settings.find(std::string(LINK_SETTINGS_KEY));
            it != config.facility_settings.end()) {
            auto parsed = parse_link_settings(it->second);
            if (!parsed) return std::unexpected(parsed.error());
            settings = std::move(*parsed);
        }
        start_link_registry(app, std::move(settings),
                            SchemeOwner{config.identifier, config.product_name});
        deliver_link_args(app, argv);
        return {};
    };
    return facility;
}

void deliver_link_args(const AppRef& app, const std::vector<std::string>& args) {
    auto state = facility<LinkRegistryState>(app);
    // Without settings every argument list is ignored. Exactly two elements are required, so a
    // bare launch or extra arguments do nothing.
    if (!state || !state->settings || args.size() != 2) return;
    auto url = parse_url(args[1]);
    if (!url) return;
    const auto& schemes = state->settings->schemes;
    // A URL whose scheme is not one of the configured strings is dropped before it becomes
    // current.
    if (std::find(schemes.begin(), schemes.end(), url_scheme(*url)) == schemes.end()) return;
    auto href = url_href(*url);
    {
        std::lock_guard lock(state->mutex);
        // Stored before the event is emitted, so a handler that calls current_link already sees
        // this link.
        state->current = href;
    }
    emit_event(app, OPENED_LINKS_EVENT, "[" + json_string(href) + "]");
}

std::optional<std::string> current_link(const AppRef& app) {
    auto state = facility<LinkRegistryState>(app);
    if (!state) return std::nullopt;
    std::lock_guard lock(state->mutex);
    return state->current;
}

std::vector<std::string> configured_schemes(const AppRef& app) {
    auto state = facility<LinkRegistryState>(app);
    if (!state || !state->settings) return {};
    return state->settings->schemes;
}

Result<> register_url_scheme(const AppRef& app, std::string_view scheme) {
    auto state = facility<LinkRegistryState>(app);
    if (!state) return fail("link registry is not set up");
    return register_scheme_for_user(state->owner, scheme);
}
