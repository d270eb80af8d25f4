/*
 * Builds the permission table from the constant manifest specs: each spec becomes a manifest of
 * allow- and deny- permissions, the scope-only permission joins its manifest, and then every
 * command allowed by a core group's default set gets one grant for local pages in the window main.
 */
#include "permission_table.h"

#include <set>

#include "permission_manifests.h"

namespace {

std::string allow_identifier(std::string_view command) {
    return "allow-" + std::string(command);
}

std::string deny_identifier(std::string_view command) {
    return "deny-" + std::string(command);
}

// A permission with no description, no platform limit and no version, as all of them are.
void insert_permission(PermissionManifest& manifest, std::string identifier,
                       std::vector<std::string> allow, std::vector<std::string> deny,
                       PermissionScope scope = {}) {
    CommandPermission permission;
    // Copied, not moved, because identifier is still needed as the map key below.
    permission.identifier = identifier;
    permission.allow = std::move(allow);
    permission.deny = std::move(deny);
    permission.scope = std::move(scope);
    // emplace keeps an existing entry, so a repeated identifier leaves the first permission in
    // place.
    manifest.permissions.emplace(std::move(identifier), std::move(permission));
}

PermissionManifest build_manifest(const ManifestSpec& spec) {
    PermissionManifest manifest;
    manifest.default_set = PermissionBundle{
        .identifier = "default",
        .description = "",
        .members = {spec.default_members.begin(), spec.default_members.end()},
    };
    for (auto command : spec.commands) {
        // Allow permissions for all commands come first, then deny ones; the map orders them by
        // identifier either way.
        insert_permission(manifest, allow_identifier(command), {std::string(command)}, {});
    }
    for (auto command : spec.commands) {
        insert_permission(manifest, deny_identifier(command), {}, {std::string(command)});
    }
    return manifest;
}

void add_scope_only_permission(PermissionManifest& manifest, const ScopeOnlySpec& spec) {
    std::vector<nlohmann::json> urls;
    for (auto url : spec.allowed_urls) urls.push_back({{"url", std::string(url)}});
    insert_permission(manifest, std::string(spec.identifier), {}, {},
                      {.allow = std::move(urls), .deny = std::nullopt});
}

// The grant rule, resolved here: every command that a member of a core group's default set
// allows. Keys come back in ascending order.
std::set<std::string> granted_command_keys(const PermissionTable& table) {
    std::set<std::string> keys;
    for (const auto& spec : permission_manifest_specs()) {
        if (!spec.core_group) continue;
        // Present because build_permission_table inserts every spec's manifest before calling
        // this.
        const auto& manifest = table.manifests.at(std::string(spec.key));
        // Each member must name a permission of the same manifest, or at throws std::out_of_range;
        // for example window's allow-title allows title, giving the key window.title.
        for (const auto& member : manifest.default_set->members) {
            for (const auto& command : manifest.permissions.at(member).allow) {
                keys.insert(std::string(spec.group) + "." + command);
            }
        }
    }
    return keys;
}

Result<std::vector<CommandGrant>> grant_for_main_window() {
    auto pattern = compile_glob(GRANTED_WINDOW_PATTERN);
    if (!pattern) return std::unexpected(pattern.error());
    return std::vector<CommandGrant>{{
        .origin = LocalGrant{},
        .windows = {std::move(*pattern)},
        .webviews = {},
        .scope_id = std::nullopt,
    }};
}

}  // namespace

Result<PermissionTable> build_permission_table() {
    PermissionTable table;
    for (const auto& spec : permission_manifest_specs()) {
        auto manifest = build_manifest(spec);
        // Only the manifest whose key matches the scope-only spec's manifest name gets that extra
        // permission.
        if (spec.key == scope_only_permission_spec().manifest) {
            add_scope_only_permission(manifest, scope_only_permission_spec());
        }
        table.manifests.emplace(std::string(spec.key), std::move(manifest));
    }
    // Runs only after every manifest is in the table, since granted_command_keys looks them up;
    // each key gets its own freshly compiled grant.
    for (auto& key : granted_command_keys(table)) {
        auto grants = grant_for_main_window();
        if (!grants) return std::unexpected(grants.error());
        table.allowed.emplace(key, std::move(*grants));
    }
    return table;
}
