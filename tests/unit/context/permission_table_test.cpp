/*
 * Checks the permission table built into the app context. It covers fourteen manifests in key
 * order with exact permission, default-set and grant counts, paired allow and deny permissions per
 * command, the default sets, and the one scoped opener permission. It also checks that every grant
 * targets local pages in the main window, with nothing denied and no scope resolved. The table is
 * built once and shared by every test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_context.h"
#include "page_table.h"

namespace {

// The function-local static builds the context on the first call and keeps it for the rest of the
// run. The dereference assumes the build succeeded.
const PermissionTable& table() {
    static const AppContext context = *build_app_context(embedded_page_table());
    return context.permissions;
}

// The manifests outside the core groups. No grant key may start with any of these names.
const std::vector<std::string> FACILITY_MANIFESTS = {"external-opener", "link-registry",
                                                     "placement-store", "update-client"};

struct ManifestCounts {
    std::string key;
    std::size_t permissions;
    std::size_t default_members;
    std::size_t granted;  // keys of `allowed` under the manifest's group
};

// The manifests in the order of their keys, with what each holds.
const std::vector<ManifestCounts> MANIFESTS = {
    {"core", 0, 9, 0},
    {"core:app", 30, 8, 8},
    {"core:event", 8, 4, 4},
    {"core:image", 10, 5, 5},
    {"core:menu", 44, 22, 22},
    {"core:path", 16, 8, 8},
    {"core:resources", 2, 1, 1},
    {"core:tray", 24, 12, 12},
    {"core:webview", 36, 4, 4},
    {"core:window", 156, 28, 28},
    {"external-opener", 7, 3, 0},
    {"link-registry", 8, 1, 0},
    {"placement-store", 6, 3, 0},
    {"update-client", 8, 4, 0},
};

// Strips the "core:" prefix, so "core:window" gives "window"; other keys stay as they are.
std::string group_of(const std::string& manifest_key) {
    return manifest_key.starts_with("core:") ? manifest_key.substr(5) : manifest_key;
}

std::size_t grants_in_group(const std::string& group) {
    std::size_t count = 0;
    // The dot after the group name keeps one group from counting keys of another group whose name
    // merely starts with the same letters.
    for (const auto& [key, grants] : table().allowed) count += key.starts_with(group + ".");
    return count;
}

TEST(PermissionTable, HoldsTheFourteenManifestsInKeyOrderWithTheirCounts) {
    std::vector<std::string> keys;
    for (const auto& [key, manifest] : table().manifests) keys.push_back(key);
    std::vector<std::string> expected;
    for (const auto& row : MANIFESTS) expected.push_back(row.key);
    EXPECT_EQ(keys, expected);

    std::size_t permissions = 0;
    for (const auto& row : MANIFESTS) {
        SCOPED_TRACE(row.key);
        const auto& manifest = table().manifests.at(row.key);
        EXPECT_EQ(manifest.permissions.size(), row.permissions);
        EXPECT_EQ(manifest.default_set->members.size(), row.default_members);
        // The core manifest has no group of its own in the grant keys, so its grant count is not
        // checked.
        if (row.key != "core") {
            EXPECT_EQ(grants_in_group(group_of(row.key)), row.granted);
        }
        permissions += manifest.permissions.size();
    }
    // 355 is the sum of the permissions column. The 92 grant keys equal the sum of the granted
    // column, which matches the default-member counts of the nine core groups.
    EXPECT_EQ(permissions, 355u);
    EXPECT_EQ(table().allowed.size(), 92u);
}

TEST(PermissionTable, EveryCommandHasOneAllowAndOneDenyPermissionNamedAfterIt) {
    for (const auto& [key, manifest] : table().manifests) {
        for (const auto& [id, permission] : manifest.permissions) {
            SCOPED_TRACE(key + " " + id);
            EXPECT_EQ(id, permission.identifier);
            EXPECT_FALSE(permission.description || permission.platforms || permission.version);
            // allow-default-urls grants by scope alone, with no command, so it is exempt from the
            // pairing rule.
            if (key == "external-opener" && id == "allow-default-urls") continue;
            EXPECT_FALSE(permission.scope.allow || permission.scope.deny);
            ASSERT_EQ(permission.allow.size() + permission.deny.size(), 1u);
            bool allows = permission.allow.size() == 1;
            const auto& command = allows ? permission.allow[0] : permission.deny[0];
            // For example, "allow-x" must allow exactly the command "x", and its twin "deny-x"
            // must deny exactly "x".
            EXPECT_EQ(id, (allows ? "allow-" : "deny-") + command);
            const auto& twin = manifest.permissions.at((allows ? "deny-" : "allow-") + command);
            EXPECT_EQ(allows ? twin.deny : twin.allow, std::vector<std::string>{command});
        }
    }
}

TEST(PermissionTable, DefaultSetsHoldNoDenyingMember) {
    for (const auto& [key, manifest] : table().manifests) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(manifest.default_set);
        EXPECT_EQ(manifest.default_set->identifier, "default");
        EXPECT_EQ(manifest.default_set->description, "");
        EXPECT_TRUE(manifest.sets.empty());
        EXPECT_FALSE(manifest.global_scope_schema);
        // The core set lists other manifests' default sets rather than its own permissions, so its
        // members are not looked up here.
        if (key == "core") continue;
        for (const auto& member : manifest.default_set->members) {
            const auto& permission = manifest.permissions.at(member);
            EXPECT_TRUE(permission.deny.empty()) << member;
            bool scope_only = key == "external-opener" && member == "allow-default-urls";
            EXPECT_EQ(permission.allow.size(), scope_only ? 0u : 1u) << member;
        }
    }
}

TEST(PermissionTable, CoreSetListsTheNineGroupsInItsOwnOrder) {
    // The members name the nine core groups' default sets in a fixed order that differs from the
    // key order of the manifests.
    EXPECT_EQ(table().manifests.at("core").default_set->members,
              (std::vector<std::string>{
                  "core:path:default", "core:event:default", "core:window:default",
                  "core:webview:default", "core:app:default", "core:image:default",
                  "core:resources:default", "core:menu:default", "core:tray:default"}));
}

TEST(PermissionTable, DefaultSetMembersKeepTheirStoredOrder) {
    // Members are compared by position, so the stored order is what must be kept, not a sorted
    // one.
    const auto& members = table().manifests.at("core:app").default_set->members;
    ASSERT_EQ(members.size(), 8u);
    EXPECT_EQ(members.front(), "allow-name");
    EXPECT_EQ(members.back(), "allow-supports-multiple-windows");
    EXPECT_EQ(table().manifests.at("external-opener").default_set->members,
              (std::vector<std::string>{"allow-open-url", "allow-reveal-item-in-dir",
                                        "allow-default-urls"}));
}

TEST(PermissionTable, TheOpenerScopeAllowsFourUrlKindsInOrder) {
    const auto& scope =
        table().manifests.at("external-opener").permissions.at("allow-default-urls").scope;
    ASSERT_TRUE(scope.allow);
    EXPECT_FALSE(scope.deny);
    // The scope entries are JSON objects compared in order: mailto, tel, http, https.
    std::vector<nlohmann::json> expected = {
        {{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}};
    EXPECT_EQ(*scope.allow, expected);
}

TEST(PermissionTable, EachGrantIsForLocalPagesInMainOnly) {
    for (const auto& [key, grants] : table().allowed) {
        SCOPED_TRACE(key);
        ASSERT_EQ(grants.size(), 1u);
        // Every grant key has a single grant, for local origins, limited to the window "main",
        // with no webview limit and no scope id.
        EXPECT_TRUE(std::holds_alternative<LocalGrant>(grants[0].origin));
        ASSERT_EQ(grants[0].windows.size(), 1u);
        EXPECT_EQ(grants[0].windows[0].source, "main");
        EXPECT_TRUE(grants[0].webviews.empty());
        EXPECT_FALSE(grants[0].scope_id);
        for (const auto& facility : FACILITY_MANIFESTS) EXPECT_FALSE(key.starts_with(facility));
    }
}

TEST(PermissionTable, GrantsFollowTheDefaultSetsOnly) {
    // Sampled permissions from the default sets are granted. Commands left out of them, including
    // those of non-core manifests, are not.
    for (const char* granted :
         {"window.title", "window.inner-size", "window.available-monitors",
          "webview.get-all-webviews", "app.version", "event.emit-to", "image.from-path",
          "resources.close", "path.join", "menu.popup", "tray.set-tooltip"}) {
        EXPECT_TRUE(table().allowed.contains(granted)) << granted;
    }
    for (const char* outside :
         {"window.set-size", "window.close", "window.show", "webview.set-webview-zoom", "app.hide",
          "app.default-window-icon", "external-opener.open-url", "link-registry.get-current"}) {
        EXPECT_FALSE(table().allowed.contains(outside)) << outside;
    }
}

TEST(PermissionTable, NothingIsDeniedAndNoScopeIsResolved) {
    // Only allow grants come from the default sets, so the denied map and every scope collection
    // must stay empty.
    EXPECT_TRUE(table().denied.empty());
    EXPECT_TRUE(table().command_scopes.empty());
    EXPECT_TRUE(table().global_scopes.empty());
    EXPECT_TRUE(table().scope_states.empty());
    EXPECT_TRUE(table().global_scope_state.empty());
}

}  // namespace
