/*
 * Registers the app group's read-only queries and the resources.close command in a command table.
 * Most queries are built by constant_of, which wraps a reader of the app context into a handler
 * that ignores the call's arguments; the rest return fixed answers. Assigning by key replaces any
 * handler already registered under the same key.
 */
#include "app_commands.h"

#include <cstdlib>

#include "app_context.h"
#include "command_args.h"
#include "page_holdings.h"

namespace {

using json = nlohmann::json;

CommandHandler constant_of(std::function<json(const AppContext&)> read) {
    // The reader is moved into the handler, which owns it for as long as the table holds the
    // handler.
    return [read = std::move(read)](const CommandRequest& request) -> Result<json> {
        return read(app_context(request.app));
    };
}

// Linux builds ship as an AppImage; a program started otherwise has no bundle.
json bundle_type() {
    const char* appimage = std::getenv("APPIMAGE");
    // An unset APPIMAGE and an empty one both answer null.
    return appimage && *appimage ? json("appimage") : json(nullptr);
}

Result<json> close_resource(const CommandRequest& request) {
    auto id = unsigned_arg(request.args, "rid");
    if (!id) return std::unexpected(id.error());
    auto& holdings = page_holdings(request.app);
    // The lock covers both the lookup and the erase.
    std::lock_guard lock(holdings.mutex);
    auto found = holdings.resources.find(*id);
    // A handle held by another window gets the same answer as one that does not exist, so the
    // reply does not show whether another window holds that handle.
    if (found == holdings.resources.end() || found->second.window != request.receiver.window) {
        return fail("no resource " + std::to_string(*id));
    }
    holdings.resources.erase(found);
    return json(nullptr);
}

}  // namespace

void add_app_commands(CommandTable& commands) {
    commands["app.name"] = constant_of([](const AppContext& c) { return c.config.product_name; });
    commands["app.version"] = constant_of([](const AppContext& c) { return c.config.version; });
    commands["app.identifier"] =
        constant_of([](const AppContext& c) { return c.config.identifier; });
    commands["app.bundle-type"] = constant_of([](const AppContext&) { return bundle_type(); });
    commands["app.framework-version"] =
        constant_of([](const AppContext&) { return json(FRAMEWORK_VERSION); });
    commands["app.supports-multiple-windows"] = constant_of([](const AppContext&) { return true; });
    commands["resources.close"] = close_resource;
}
