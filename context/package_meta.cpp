/*
 * Builds the package metadata from fixed text and the build's version, which must parse as a
 * semantic version. A parse failure's message is given a prefix.
 */
#include "package_meta.h"

Result<PackageMeta> make_package_meta(std::string_view version_text) {
    auto version = parse_semver(version_text);
    if (!version) return fail("package version: " + version.error().message);
    return PackageMeta{
        .name = "The Corvel",
        .version = std::move(*version),
        .authors = "hvorlik",
        .description = "The Corvel. - desktop shell",
        .package_name = "vizuvoziv-desktop",
    };
}
