#include <windows.h>
// shellapi.h needs the types of windows.h first.
#include <shellapi.h>

#include <cstdlib>
#include <string>

#include "install.h"

namespace {

std::wstring wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

// Called after the package is on disk. Hides the windows, asks the shell to start the installer
// and, once it has started, ends the process with status 0 through the exit hook. When it does
// not start, the windows come back and the error is returned; the program keeps running.
Result<void> start_installer(const InstallerCommand& command, const InstallHooks& hooks) {
    std::wstring program = command.program.wstring();
    std::wstring parameters = wide(command.parameters);
    if (hooks.before_exit) hooks.before_exit();
    auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", program.c_str(), parameters.c_str(), nullptr, SW_SHOW));
    if (result <= 32) {
        if (hooks.windows_back) hooks.windows_back();
        return fail("the installer did not start (ShellExecuteW: " + std::to_string(result) + ")");
    }
    if (!hooks.exit_process) std::exit(0);
    hooks.exit_process(0);
    return {};
}

}  // namespace

Result<std::filesystem::path> msiexec_path() {
    wchar_t buffer[MAX_PATH];
    UINT n = GetSystemDirectoryW(buffer, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return fail("cannot find the system folder");
    return std::filesystem::path(std::wstring(buffer, n)) / L"msiexec.exe";
}

Result<void> install_package(std::string_view package, const InstallRequest& request) {
    auto format = recognise_package(package);
    if (!format) return std::unexpected(format.error());
    auto folder = create_update_folder(request.temp_root, request.product_name, request.version,
                                       request.draw_suffix);
    if (!folder) return std::unexpected(folder.error());
    auto installer = unpack_installer(package, *format, *folder, request);
    if (!installer) return std::unexpected(installer.error());
    std::filesystem::path msiexec;
    if (installer->kind == InstallerKind::Msi) {
        auto found = msiexec_path();
        if (!found) return std::unexpected(found.error());
        msiexec = *found;
    }
    return start_installer(installer_command(*installer, request, msiexec), request.hooks);
}
