/*
 * Decides whether a page may run a command, using tables of denied and allowed grants keyed by
 * command name. A grant's origin must fit the invoker's page: local, or remote with an address
 * matching a URL glob. An allowed grant also needs a webview or window glob that matches the
 * invoker's label.
 */
#include "command_access.h"

#include <algorithm>

namespace {

struct OriginMatches {
    const PageOrigin& page;
    // A local grant fits any local page; a remote grant fits only a remote page whose address
    // matches its URL glob.
    bool operator()(const LocalGrant&) const { return std::holds_alternative<LocalPage>(page); }
    bool operator()(const RemoteGrant& grant) const {
        const auto* remote = std::get_if<RemotePage>(&page);
        return remote && glob_matches(grant.url, remote->address);
    }
};

bool any_matches(const std::vector<GlobPattern>& patterns, std::string_view label) {
    return std::ranges::any_of(patterns,
                               [&](const GlobPattern& p) { return glob_matches(p, label); });
}

bool origin_applies(const CommandGrant& grant, const Invoker& invoker) {
    return std::visit(OriginMatches{invoker.origin}, grant.origin);
}

bool grant_applies(const CommandGrant& grant, const Invoker& invoker) {
    // Either a webview or a window pattern is enough; a grant with both lists empty never applies.
    return origin_applies(grant, invoker) && (any_matches(grant.webviews, invoker.webview) ||
                                              any_matches(grant.windows, invoker.window));
}

using GrantMap = std::map<std::string, std::vector<CommandGrant>, std::less<>>;

bool any_applies(const GrantMap& grants, std::string_view command, const Invoker& invoker,
                 bool (*applies)(const CommandGrant&, const Invoker&)) {
    auto found = grants.find(command);
    // A command absent from the map has no grants here, so it is neither denied nor allowed by
    // this table.
    if (found == grants.end()) return false;
    return std::ranges::any_of(found->second,
                               [&](const CommandGrant& g) { return applies(g, invoker); });
}

}  // namespace

// A denial needs only its origin to match: it outranks every grant, whatever the window.
Access check_command_access(const PermissionTable& table, std::string_view command,
                            const Invoker& invoker) {
    if (any_applies(table.denied, command, invoker, origin_applies)) return Access::Refuse;
    return any_applies(table.allowed, command, invoker, grant_applies) ? Access::Run
                                                                       : Access::Refuse;
}
