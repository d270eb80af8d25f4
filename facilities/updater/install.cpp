/*
 * Turns a package that has passed verification into an installer file on disk and the command that
 * starts it. unpack_installer either writes a direct NSIS or MSI package under the name from
 * direct_installer_name, or extracts a ZIP and lets find_installer pick one file from the folder.
 * installer_command then turns that InstallerFile into a program and its parameters.
 */
#include "install.h"

#include <algorithm>
#include <optional>

#include "zip_package.h"

namespace {

// Only the exact lower-case extensions match: "setup.exe" is NSIS, while "setup.EXE" is neither
// and is skipped.
std::optional<InstallerKind> installer_kind_of(const std::filesystem::path& path) {
    auto extension = path.extension().u8string();
    if (extension == u8".exe") return InstallerKind::Nsis;
    if (extension == u8".msi") return InstallerKind::Msi;
    return std::nullopt;
}

}  // namespace

std::string direct_installer_name(std::string_view product, std::string_view version,
                                  InstallerKind kind) {
    // For example, "App", "1.2.0" and Nsis give "App-1.2.0-installer.exe".
    return std::string(product) + "-" + std::string(version) + "-installer" +
           (kind == InstallerKind::Nsis ? ".exe" : ".msi");
}

Result<InstallerFile> find_installer(const std::filesystem::path& folder) {
    std::error_code ec;
    std::optional<InstallerFile> best;
    std::filesystem::directory_iterator it(folder, ec);
    // Errors go to ec instead of being thrown, so a listing that fails partway ends the loop, and
    // the check below then reports it even if a candidate was already found.
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        auto kind = installer_kind_of(it->path());
        std::error_code type_ec;
        // An entry whose type cannot be read counts as not a regular file and is skipped.
        if (!kind || !it->is_regular_file(type_ec)) continue;
        // Keeps the smallest name in byte order of UTF-8, so "a.msi" wins over "b.exe" whatever
        // order the directory yields them in.
        if (!best || it->path().filename().u8string() < best->path.filename().u8string()) {
            best = InstallerFile{*kind, it->path()};
        }
    }
    if (ec) return fail("cannot list " + folder.string() + ": " + ec.message());
    if (!best) return fail("no installer in the archive");
    return *best;
}

Result<InstallerFile> unpack_installer(std::string_view package, PackageFormat format,
                                       const std::filesystem::path& folder,
                                       const InstallRequest& request) {
    if (format == PackageFormat::Zip) {
        if (auto r = extract_stored_zip(package, folder); !r) return std::unexpected(r.error());
        return find_installer(folder);
    }
    if (format == PackageFormat::AppImage) return fail("an AppImage is not a Windows installer");
    // Any format other than Nsis that reaches this point is written as MSI.
    InstallerKind kind = format == PackageFormat::Nsis ? InstallerKind::Nsis : InstallerKind::Msi;
    auto path =
        folder / utf8_path(direct_installer_name(request.product_name, request.version, kind));
    if (auto r = write_new_file(path, package); !r) return std::unexpected(r.error());
    return InstallerFile{kind, path};
}

InstallerCommand installer_command(const InstallerFile& installer, const InstallRequest& request,
                                   const std::filesystem::path& msiexec) {
    // Both kinds of command carry the launch's arguments from index 1 on, with invalid UTF-8
    // replaced.
    auto args = current_arguments(request.process_args);
    if (installer.kind == InstallerKind::Nsis) {
        return {installer.path,
                nsis_parameters(request.install_mode, args, request.installer_args)};
    }
    // msiexec receives the package path as its UTF-8 bytes, viewed as char, with no conversion to
    // another encoding.
    auto package = installer.path.u8string();
    return {msiexec, msi_parameters(request.install_mode,
                                    std::string_view(reinterpret_cast<const char*>(package.data()),
                                                     package.size()),
                                    args, request.installer_args)};
}
