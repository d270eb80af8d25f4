/*
 * Checks how a marker text, the marker prefix followed by a three-letter code, maps to a
 * PackageKind and a name. It also checks that the test binary itself carries exactly one marker,
 * holding the neutral code "---". marker() builds the inputs from the real prefix, so no case
 * spells the prefix out.
 */
#include "package_kind.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string marker(const char* code) {
    return std::string(PACKAGE_KIND_MARKER_PREFIX) + code;
}

// Codes match exactly and case-sensitively. Lower-case, longer, shorter or unknown codes, a
// different leading text before a valid code, and the empty string all give Unknown, whose name is
// nullopt.
TEST(PackageKindMarker, MapsTheCodesAndNothingElse) {
    struct Case {
        std::string text;
        PackageKind kind;
        std::optional<std::string_view> name;
    };
    const std::vector<Case> cases = {
        {marker("DEB"), PackageKind::Deb, "deb"},
        {marker("RPM"), PackageKind::Rpm, "rpm"},
        {marker("APP"), PackageKind::AppImage, "appimage"},
        {marker("MSI"), PackageKind::Msi, "msi"},
        {marker("NSS"), PackageKind::Nsis, "nsis"},
        {marker("nss"), PackageKind::Unknown, std::nullopt},
        {marker("XYZ"), PackageKind::Unknown, std::nullopt},
        {marker("---"), PackageKind::Unknown, std::nullopt},
        {marker("NSSX"), PackageKind::Unknown, std::nullopt},
        {marker("NS"), PackageKind::Unknown, std::nullopt},
        {"__CORVEL_PACKAGE_KINX__:NSS", PackageKind::Unknown, std::nullopt},
        {"", PackageKind::Unknown, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(package_kind_from_marker(c.text), c.kind) << c.text;
        EXPECT_EQ(package_kind_name(package_kind_from_marker(c.text)), c.name) << c.text;
    }
}

// The packager patches the file, so the marker must sit in it as 27 plain bytes, once. A plain
// build carries the code of no kind, so nothing takes it for an AppImage.
TEST(PackageKindMarker, IsStoredInTheExecutableFileWithoutAKind) {
    // 24 prefix bytes plus a 3-byte code make up the 27 bytes that the packager overwrites.
    ASSERT_EQ(PACKAGE_KIND_MARKER_PREFIX.size(), 24u);
    std::ifstream in("/proc/self/exe", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> codes;
    // Finds every copy of the prefix in the executable, stepping one byte past each hit, and keeps
    // only those followed by "---" or a recognised code.
    for (std::size_t at = bytes.find(PACKAGE_KIND_MARKER_PREFIX); at != std::string::npos;
         at = bytes.find(PACKAGE_KIND_MARKER_PREFIX, at + 1)) {
        std::string code = bytes.substr(at + PACKAGE_KIND_MARKER_PREFIX.size(), 3);
        if (code == "---" || package_kind_from_marker(marker(code.c_str())) != PackageKind::Unknown)
            codes.push_back(code);
    }
    EXPECT_EQ(codes, std::vector<std::string>{"---"});
    EXPECT_EQ(running_package_kind(), PackageKind::Unknown);
}

}  // namespace
