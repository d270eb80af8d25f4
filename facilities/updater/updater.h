// The self-updater: check for a newer version, then download, verify and install it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "error.h"
#include "install.h"
#include "package_kind.h"
#include "proxy_env.h"
#include "semver.h"
#include "settings.h"
#include "updater_settings.h"

// What the updater knows of the running program. Every value is explicit: the updater reads
// nothing from the process itself (see updater_env_for_this_process for the usual values).
struct UpdaterEnv {
    SemVer current_version;
    std::string product_name;
    std::string os;  // "windows" or "linux", in platform keys and placeholders
    std::string arch = "x86_64";
    PackageKind package_kind = PackageKind::Unknown;
    std::vector<std::string> process_args;  // program path first
    EnvMap environment;                     // proxies, APPIMAGE
    std::filesystem::path executable_path;
    std::filesystem::path temp_root;
    std::uint64_t max_package_bytes = UPDATE_MAX_PACKAGE_BYTES;  // also bounds the manifest
    InstallHooks hooks;
    std::optional<std::string> ca_file_for_testing;  // an extra trusted CA for loopback servers
};

struct UpdateClient {
    UpdaterSettings settings;
    UpdaterEnv env;
};

struct UpdateOffer {
    std::string version;  // canonical text, without leading "v"s
    std::string download_url;
    std::string signature;
    std::optional<std::string> pub_date;
    std::optional<std::string> notes;
    std::string raw_manifest;  // as received
    UpdaterSettings settings;
    UpdaterEnv env;
};

// The product token sent as User-Agent.
inline constexpr std::string_view UPDATER_USER_AGENT = "corvel-updater/1.0";

// Fails when no endpoint is configured or the executable's path or folder is unknown.
// No network traffic.
[[nodiscard]] Result<UpdateClient> updater_get(UpdaterSettings settings, UpdaterEnv env);

// Blocking. None when the server has nothing newer than the running version.
[[nodiscard]] Result<std::optional<UpdateOffer>> updater_check(const UpdateClient& client);

using ChunkCallback = std::function<void(std::size_t length, std::optional<std::uint64_t> total)>;
using FinishedCallback = std::function<void()>;

// Blocking. Downloads and verifies the package, then installs it (install_package). On Windows
// a started installer ends the process through env.hooks.exit_process; a normal return means
// the update was installed without ending the process (a replaced AppImage).
[[nodiscard]] Result<void> updater_download_and_install(const UpdateOffer& offer,
                                                        const ChunkCallback& on_chunk,
                                                        const FinishedCallback& on_finished);

// The usual environment of this process: its variables, /proc/self/exe, the temporary folder,
// the package kind marker and "linux".
[[nodiscard]] Result<UpdaterEnv> updater_env_for_this_process(std::string product_name,
                                                              SemVer current_version,
                                                              std::vector<std::string> process_args,
                                                              InstallHooks hooks);
