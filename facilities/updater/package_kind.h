// Which kind of package installed this executable, as written into it by the packager.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

enum class PackageKind { Deb, Rpm, AppImage, Msi, Nsis, Unknown };

// The packager finds the marker by this prefix followed by one of the five codes or by "---",
// the code of a plain build, whose kind is Unknown (the prefix alone also appears in the
// program's constants), and overwrites the code.
inline constexpr std::string_view PACKAGE_KIND_MARKER_PREFIX = "__CORVEL_PACKAGE_KIND__:";
inline constexpr std::size_t PACKAGE_KIND_MARKER_SIZE = 27;

// "DEB", "RPM", "APP", "MSI", "NSS" after the prefix; any other text or length gives Unknown.
PackageKind package_kind_from_marker(std::string_view marker);

// The kind recorded in this executable's own marker.
PackageKind running_package_kind();

// "deb", "rpm", "appimage", "msi", "nsis"; none for Unknown.
std::optional<std::string_view> package_kind_name(PackageKind kind);
