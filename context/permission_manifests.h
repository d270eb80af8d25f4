// The stock permission manifests of the facilities this program contains, as constants.
#pragma once

#include <span>
#include <string_view>

// One manifest: every command gets an "allow-<name>" and a "deny-<name>" permission, and its
// command keys are "<group>.<name>".
struct ManifestSpec {
    std::string_view key;
    std::string_view group;  // empty for the core umbrella, which has no commands
    bool core_group = false;
    std::span<const std::string_view> commands;
    std::span<const std::string_view> default_members;  // in stored order
};

// A permission that allows no command and only carries allowed scope values.
struct ScopeOnlySpec {
    std::string_view manifest;
    std::string_view identifier;
    std::span<const std::string_view> allowed_urls;  // each becomes {"url": <value>}
};

// In ascending key order.
std::span<const ManifestSpec> permission_manifest_specs();
const ScopeOnlySpec& scope_only_permission_spec();

// The window every grant is for.
inline constexpr std::string_view GRANTED_WINDOW_PATTERN = "main";
