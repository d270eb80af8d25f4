/*
 * Builds the configuration fixed at build time: identity and version, one splash window created at
 * start, a content security policy, the frontend folder, bundle icons and per-facility JSON
 * settings. The updater's endpoint and public key come from the UPDATE_ENDPOINT and
 * UPDATE_PUBLIC_KEY macros, so they are set when compiled.
 */
#include "app_config.h"

#include "settings.h"

namespace {

// The only window in the list. Its page is served under the key "/splash.html"; it is centred,
// fixed in size, undecorated and kept above other windows.
WindowSettings splash_window() {
    WindowSettings window;
    window.label = "splashscreen";
    window.url = "splash.html";
    window.title = "The Corvel.";
    window.width = 460.0;
    window.height = 340.0;
    window.center = true;
    window.resizable = false;
    window.decorations = false;
    window.always_on_top = true;
    return window;
}

std::map<std::string, nlohmann::json> facility_settings() {
    std::map<std::string, nlohmann::json> settings;
    // Deep links register one scheme, stored as {"desktop": {"schemes": [...]}} under "deep-link".
    auto schemes = nlohmann::json::object({{"schemes", nlohmann::json::array({"vizuvoziv"})}});
    settings.emplace("deep-link", nlohmann::json::object({{"desktop", std::move(schemes)}}));
    auto endpoints = nlohmann::json::array({std::string(UPDATE_ENDPOINT)});
    settings.emplace("updater",
                     nlohmann::json::object({{"endpoints", std::move(endpoints)},
                                             {"pubkey", std::string(UPDATE_PUBLIC_KEY)}}));
    return settings;
}

}  // namespace

AppConfig make_app_config() {
    AppConfig config;
    config.product_name = "The Corvel";
    config.version = "0.5.0";
    config.identifier = "ai.bremholt.desktop";
    config.windows.push_back(splash_window());
    // Scripts and styles may be inline, and images may also come from data: URLs; everything else
    // is limited to the page's own origin.
    config.content_security_policy =
        "default-src 'self'; script-src 'self' 'unsafe-inline'; "
        "style-src 'self' 'unsafe-inline'; img-src 'self' data:";
    config.frontend_dir = "../shell-ui";
    config.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                           "icons/icon.icns", "icons/icon.ico"};
    config.facility_settings = facility_settings();
    config.global_api = false;
    return config;
}
