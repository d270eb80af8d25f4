/*
 * Maps the three-letter code in the executable's own marker to a package kind, and a kind to its
 * lower-case name, through one table. The marker is a 27-byte array with no terminating NUL: the
 * 24-byte prefix and the build's code. It is spelled out character by character so that it is an
 * array stored in the executable rather than a pointer to a literal. running_package_kind reads
 * the bytes at run time and hands them to package_kind_from_marker.
 */
#include "package_kind.h"

#include <array>
#include <string>

#ifndef CORVEL_PACKAGE_KIND_CODE
#error "CORVEL_PACKAGE_KIND_CODE must be defined by the build"
#endif

namespace {

struct KindCode {
    std::string_view code;
    PackageKind kind;
    std::string_view name;
};

// Each code is three characters, so that prefix plus code fills PACKAGE_KIND_MARKER_SIZE exactly.
constexpr std::array<KindCode, 5> KIND_CODES{{
    {"DEB", PackageKind::Deb, "deb"},
    {"RPM", PackageKind::Rpm, "rpm"},
    {"APP", PackageKind::AppImage, "appimage"},
    {"MSI", PackageKind::Msi, "msi"},
    {"NSS", PackageKind::Nsis, "nsis"},
}};

}  // namespace

// Volatile so that the compiler neither folds the value nor drops the bytes the packager patches.
extern "C" [[gnu::used]] const volatile char PACKAGE_KIND_MARKER[PACKAGE_KIND_MARKER_SIZE] = {
#define MARKER_TEXT "__CORVEL_PACKAGE_KIND__:" CORVEL_PACKAGE_KIND_CODE
    MARKER_TEXT[0],  MARKER_TEXT[1],  MARKER_TEXT[2],  MARKER_TEXT[3],  MARKER_TEXT[4],
    MARKER_TEXT[5],  MARKER_TEXT[6],  MARKER_TEXT[7],  MARKER_TEXT[8],  MARKER_TEXT[9],
    MARKER_TEXT[10], MARKER_TEXT[11], MARKER_TEXT[12], MARKER_TEXT[13], MARKER_TEXT[14],
    MARKER_TEXT[15], MARKER_TEXT[16], MARKER_TEXT[17], MARKER_TEXT[18], MARKER_TEXT[19],
    MARKER_TEXT[20], MARKER_TEXT[21], MARKER_TEXT[22], MARKER_TEXT[23], MARKER_TEXT[24],
    MARKER_TEXT[25], MARKER_TEXT[26],
#undef MARKER_TEXT
};

PackageKind package_kind_from_marker(std::string_view marker) {
    // Length is checked first, so a longer text that merely starts with a valid code gives
    // Unknown.
    if (marker.size() != PACKAGE_KIND_MARKER_SIZE ||
        !marker.starts_with(PACKAGE_KIND_MARKER_PREFIX)) {
        return PackageKind::Unknown;
    }
    std::string_view code = marker.substr(PACKAGE_KIND_MARKER_PREFIX.size());
    for (const auto& entry : KIND_CODES) {
        if (entry.code == code) return entry.kind;
    }
    return PackageKind::Unknown;
}

PackageKind running_package_kind() {
    std::string copy(PACKAGE_KIND_MARKER_SIZE, '\0');
    // Each element is read through the volatile array, so the value comes from the bytes as
    // patched in the file, not from the build's code.
    for (std::size_t i = 0; i < copy.size(); ++i) copy[i] = PACKAGE_KIND_MARKER[i];
    return package_kind_from_marker(copy);
}

std::optional<std::string_view> package_kind_name(PackageKind kind) {
    // Unknown has no table entry, so it gives no name.
    for (const auto& entry : KIND_CODES) {
        if (entry.kind == kind) return entry.name;
    }
    return std::nullopt;
}
