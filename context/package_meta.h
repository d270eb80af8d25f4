// The package information the update facility compares versions with.
#pragma once

#include <string>
#include <string_view>

#include "error.h"
#include "semver.h"

struct PackageMeta {
    std::string name;
    SemVer version;
    std::string_view authors;
    std::string_view description;
    std::string_view package_name;
};

// Fails only if the build's version text were not a semantic version.
Result<PackageMeta> make_package_meta(std::string_view version_text);
