// Semantic Versioning 2.0.0 versions: parsing, canonical text and ordering.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "error.h"

struct SemVer {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre_release;
    std::vector<std::string> build;
};

// Strict SemVer 2.0.0: no leading "v", no leading zeros in numeric core or pre-release parts.
[[nodiscard]] Result<SemVer> parse_semver(std::string_view text);

// "major.minor.patch[-pre][+build]".
std::string semver_text(const SemVer& version);

// semver.org precedence: build metadata is ignored.
std::strong_ordering semver_precedence(const SemVer& a, const SemVer& b);

// Precedence, then build metadata as the last tie-break (none below any; numeric parts by value,
// more leading zeros higher at equal value). Total order used to decide whether an update is newer.
std::strong_ordering semver_compare(const SemVer& a, const SemVer& b);
