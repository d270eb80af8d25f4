// From a verified package to a started installer (Windows) or a replaced program (Linux).
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "error.h"
#include "installer_params.h"
#include "package_format.h"
#include "package_kind.h"
#include "proxy_env.h"
#include "update_folder.h"

// Callbacks into the windowing side, which the updater itself knows nothing about.
struct InstallHooks {
    std::function<void()> before_exit;      // hides every window before the installer starts
    std::function<void()> windows_back;     // shows them again when the installer did not start
    std::function<void(int)> exit_process;  // the runtime's orderly exit; std::exit when unset
};

struct InstallRequest {
    std::string product_name;
    std::string version;              // canonical text of the new version
    std::filesystem::path temp_root;  // the system's folder for temporary files
    InstallMode install_mode = InstallMode::Passive;
    std::vector<std::string> installer_args;
    std::vector<std::string> process_args;  // program path first
    PackageKind running_kind = PackageKind::Unknown;
    std::filesystem::path executable_path;  // the running program's file (/proc/self/exe)
    EnvMap environment;
    InstallHooks hooks;
    SuffixSource draw_suffix = random_folder_suffix;
};

enum class InstallerKind { Nsis, Msi };

struct InstallerFile {
    InstallerKind kind;
    std::filesystem::path path;
};

// "<product>-<version>-installer.exe" or ".msi".
std::string direct_installer_name(std::string_view product, std::string_view version,
                                  InstallerKind kind);

// The first top-level file, in byte order of names, whose extension is exactly "exe" or "msi".
[[nodiscard]] Result<InstallerFile> find_installer(const std::filesystem::path& folder);

// Writes a direct installer, or extracts a ZIP package, into `folder`.
[[nodiscard]] Result<InstallerFile> unpack_installer(std::string_view package, PackageFormat format,
                                                     const std::filesystem::path& folder,
                                                     const InstallRequest& request);

struct InstallerCommand {
    std::filesystem::path program;
    std::string parameters;
};

// The installer itself for NSIS; `msiexec` with the package for MSI.
InstallerCommand installer_command(const InstallerFile& installer, const InstallRequest& request,
                                   const std::filesystem::path& msiexec);

#ifdef _WIN32
// The Windows Installer of this system: msiexec.exe in GetSystemDirectoryW, never found through
// SYSTEMROOT or a search of the path.
[[nodiscard]] Result<std::filesystem::path> msiexec_path();
#endif

// The platform's installation of a verified package. Windows: starts the installer and ends the
// process through the exit hook, or returns the error with the windows shown again. Linux:
// replaces the running AppImage and returns normally. The program runs as one only when it was
// packaged as an AppImage, APPDIR is set, the executable lies inside APPDIR and APPIMAGE names
// a regular file; any other installation or package is an error and nothing is written.
[[nodiscard]] Result<void> install_package(std::string_view package, const InstallRequest& request);
