// Which facility commands each page may invoke: the facilities' permission manifests and the
// grants resolved from them at build time. Built once with the application context and only
// read afterwards, by the framework's command access check.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "error.h"
#include "glob_pattern.h"

// Allow and deny lists of scope values (JSON) that narrow what a command may touch.
struct PermissionScope {
    std::optional<std::vector<nlohmann::json>> allow;
    std::optional<std::vector<nlohmann::json>> deny;
};

struct CommandPermission {
    std::string identifier;
    std::vector<std::string> allow;  // command names
    std::vector<std::string> deny;
    PermissionScope scope;
    std::optional<std::string> description;
    std::optional<std::vector<std::string>> platforms;
    std::optional<std::uint64_t> version;
};

struct PermissionBundle {
    std::string identifier;
    std::string description;
    std::vector<std::string> members;  // in stored order, not sorted
};

struct PermissionManifest {
    std::optional<PermissionBundle> default_set;
    std::optional<nlohmann::json> global_scope_schema;
    std::map<std::string, CommandPermission, std::less<>> permissions;
    std::map<std::string, PermissionBundle, std::less<>> sets;
};

// Which pages a grant is for: local pages, or remote pages whose address matches the pattern.
struct LocalGrant {};
struct RemoteGrant {
    GlobPattern url;
};
using GrantOrigin = std::variant<LocalGrant, RemoteGrant>;

struct CommandGrant {
    GrantOrigin origin;
    std::vector<GlobPattern> windows;
    std::vector<GlobPattern> webviews;
    std::optional<std::uint64_t> scope_id;
};

struct ResolvedScope {
    std::vector<nlohmann::json> allow;
    std::vector<nlohmann::json> deny;
};

using ScopeStateStore = std::map<std::string, nlohmann::json, std::less<>>;

// Every map orders its keys by bytes, ascending (std::string's comparison).
struct PermissionTable {
    std::map<std::string, PermissionManifest, std::less<>> manifests;
    std::map<std::string, std::vector<CommandGrant>, std::less<>> allowed;
    std::map<std::string, std::vector<CommandGrant>, std::less<>> denied;
    std::map<std::uint64_t, ResolvedScope> command_scopes;
    std::map<std::string, ResolvedScope, std::less<>> global_scopes;
    std::map<std::uint64_t, ScopeStateStore> scope_states;
    ScopeStateStore global_scope_state;
};

// The table of this build: the facilities' manifests, and one grant for every command of the
// core groups' default sets, for local pages in the window "main". Fails only if a window
// pattern did not compile.
Result<PermissionTable> build_permission_table();
