/*
 * Turns the "updater" JSON object into UpdaterSettings and fails with a message naming the first
 * bad setting. The three dangerous flags are read first because the insecure-transport flag
 * decides whether non-https endpoints are accepted. Endpoints, the required pubkey and the
 * optional windows object follow. A missing or null optional entry keeps its default: a false
 * flag, no endpoints, passive install mode or no installer arguments.
 */
#include "updater_settings.h"

#include "url.h"

namespace {

using json = nlohmann::json;

// Absent and null both read as false; any other non-boolean, such as the string "true", is an
// error.
Result<bool> read_flag(const json& settings, const char* name) {
    auto it = settings.find(name);
    if (it == settings.end() || it->is_null()) return false;
    if (!it->is_boolean())
        return fail(std::string("updater setting \"") + name + "\" must be a boolean");
    return it->get<bool>();
}

// One non-string item, as in ["a", 1], fails the whole list rather than being skipped.
Result<std::vector<std::string>> read_strings(const json& value, const std::string& name) {
    if (!value.is_array())
        return fail("updater setting \"" + name + "\" must be a list of strings");
    std::vector<std::string> out;
    for (const auto& item : value) {
        if (!item.is_string())
            return fail("updater setting \"" + name + "\" must be a list of strings");
        out.push_back(item.get<std::string>());
    }
    return out;
}

Result<std::vector<std::string>> read_endpoints(const json& settings, bool insecure_allowed) {
    auto it = settings.find("endpoints");
    if (it == settings.end() || it->is_null()) return std::vector<std::string>{};
    auto texts = read_strings(*it, "endpoints");
    if (!texts) return texts;
    std::vector<std::string> out;
    for (const auto& text : *texts) {
        auto url = parse_url(text);
        if (!url)
            return fail("updater endpoint \"" + text + "\" is not a URL: " + url.error().message);
        // Any scheme other than https, not only http, is refused unless insecure transport is
        // allowed.
        if (url_scheme(*url) != "https" && !insecure_allowed) {
            return fail("updater endpoint \"" + text + "\" does not use https");
        }
        // The parsed URL's href is kept, not the text as written.
        out.push_back(url_href(*url));
    }
    return out;
}

Result<WindowsInstallSettings> read_windows(const json& settings) {
    WindowsInstallSettings out;
    auto it = settings.find("windows");
    if (it == settings.end() || it->is_null()) return out;
    if (!it->is_object()) return fail("updater setting \"windows\" must be an object");
    if (auto mode = it->find("installMode"); mode != it->end() && !mode->is_null()) {
        // A non-string installMode, such as 5, is treated like an unknown mode name and gets the
        // same error.
        auto parsed =
            mode->is_string() ? parse_install_mode(mode->get<std::string>()) : std::nullopt;
        if (!parsed)
            return fail("updater setting \"installMode\" must be basicUi, quiet or passive");
        out.install_mode = *parsed;
    }
    if (auto args = it->find("installerArgs"); args != it->end() && !args->is_null()) {
        auto list = read_strings(*args, "installerArgs");
        if (!list) return std::unexpected(list.error());
        out.installer_args = std::move(*list);
    }
    return out;
}

}  // namespace

Result<UpdaterSettings> updater_settings_from_json(const nlohmann::json& settings) {
    if (!settings.is_object()) return fail("the updater settings must be an object");
    UpdaterSettings out;
    auto insecure = read_flag(settings, "dangerousInsecureTransportProtocol");
    auto invalid_certs = read_flag(settings, "dangerousAcceptInvalidCerts");
    auto invalid_hosts = read_flag(settings, "dangerousAcceptInvalidHostnames");
    // All three flags are read before any error is returned, but the first failure in this order
    // is the one reported.
    for (const auto* flag : {&insecure, &invalid_certs, &invalid_hosts}) {
        if (!*flag) return std::unexpected(flag->error());
    }
    out.insecure_transport_allowed = *insecure;
    // Each dangerous flag turns off one TLS check: dangerousAcceptInvalidCerts switches off peer
    // verification, and dangerousAcceptInvalidHostnames switches off host verification.
    out.tls = {*invalid_certs ? PeerCheck::Off : PeerCheck::On,
               *invalid_hosts ? HostCheck::Off : HostCheck::On};
    auto endpoints = read_endpoints(settings, out.insecure_transport_allowed);
    if (!endpoints) return std::unexpected(endpoints.error());
    out.endpoints = std::move(*endpoints);
    auto pubkey = settings.find("pubkey");
    // pubkey has no default: a missing, null or non-string value fails the whole read.
    if (pubkey == settings.end() || !pubkey->is_string()) {
        return fail("updater setting \"pubkey\" must be a string");
    }
    out.pubkey = pubkey->get<std::string>();
    auto windows = read_windows(settings);
    if (!windows) return std::unexpected(windows.error());
    out.windows = std::move(*windows);
    return out;
}
