// The update facility's settings, read from the "updater" entry of the facility settings.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "error.h"
#include "http_client.h"
#include "installer_params.h"

struct WindowsInstallSettings {
    InstallMode install_mode = InstallMode::Passive;
    std::vector<std::string> installer_args;
};

struct UpdaterSettings {
    std::vector<std::string> endpoints;  // normalised URL texts, tried in order
    std::string pubkey;                  // base64 of a minisign public-key file
    WindowsInstallSettings windows;
    HttpHeaders headers;  // extra request headers; none by default
    TlsChecks tls;
    bool insecure_transport_allowed = false;
};

// {"endpoints": [...], "pubkey": "...", "windows": {"installMode", "installerArgs"},
//  "dangerousInsecureTransportProtocol", "dangerousAcceptInvalidCerts",
//  "dangerousAcceptInvalidHostnames"}. An endpoint that is not https, while insecure transport
// is not allowed, is an error.
[[nodiscard]] Result<UpdaterSettings> updater_settings_from_json(const nlohmann::json& settings);
